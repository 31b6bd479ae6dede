// Files: each stored file against the desktop content it came from. The
// stored hash must be the MD5 of that content exactly as the file server
// keeps hashes (32 upper-case hexadecimal digits) and the stored size its
// size. Both sides' contents are read and hashed at once, each on a thread
// of its own with its own connection, a page at a time, so that a city's
// files never sit in memory together.

#include <openssl/evp.h>

#include <exception>
#include <functional>
#include <thread>

#include "db/named_params.h"
#include "db/statement.h"
#include "reconciliation/comparacao_linhas.h"

namespace qor {
namespace {

struct TConteudo {
    std::string md5;
    std::int64_t tamanho = 0;
};

std::string Md5(std::string_view ABytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    EVP_Digest(ABytes.data(), ABytes.size(), digest, &tamanho, EVP_md5(), nullptr);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string texto;
    for (unsigned int i = 0; i < tamanho; ++i) {
        texto += kHex[digest[i] >> 4];
        texto += kHex[digest[i] & 15];
    }
    return texto;
}

// A short content comes inside the row, sparing a blob read each; a long
// one as a blob.
std::string Conteudo(const char* AColuna) {
    const std::string coluna = AColuna;
    return "iif(octet_length(" + coluna + ") <= 32000, cast(" + coluna +
           " as varchar(32000) character set octets), null), iif(octet_length(" + coluna + ") > 32000, " + coluna +
           ", null)";
}

// Reads ATabela's rows a page at a time in the order of its integer key
// columns AChaves (one or two), with AColunas and the content AConteudo;
// calls AFazer with the row (keys, then columns) and the content's bytes
// (empty for NULL).
void LerPaginas(db::Connection& AConnection, const std::vector<std::string>& AChaves, const std::string& AColunas,
                const char* AConteudo, const std::string& ATabela,
                const std::function<void(const std::vector<db::Value>&, std::string_view)>& AFazer) {
    std::string chaves, depois, ordem;
    for (std::size_t k = 0; k < AChaves.size(); ++k) {
        chaves += AChaves[k] + ", ";
        ordem += (k ? ", " : "") + AChaves[k];
    }
    depois = AChaves.size() == 1
                 ? AChaves[0] + " > :k0"
                 : "(" + AChaves[0] + " > :k0 or (" + AChaves[0] + " = :k0 and " + AChaves[1] + " > :k1))";
    const auto pagina =
        db::ParseNamedParams("select first 100 " + chaves + AColunas + (AColunas.empty() ? "" : ", ") +
                             Conteudo(AConteudo) + " from " + ATabela + " where " + depois + " order by " + ordem);
    std::vector<db::Value> ultima(AChaves.size(), db::Value::Int(std::numeric_limits<std::int32_t>::min()));
    for (;;) {
        const auto rs = db::Select(AConnection, pagina, ultima);
        if (rs.rows.empty()) return;
        for (const auto& row : rs.rows) {
            for (std::size_t k = 0; k < AChaves.size(); ++k) ultima[k] = row[k];
            const db::Value& curto = row[row.size() - 2];
            const db::Value& longo = row[row.size() - 1];
            AFazer(row, !curto.IsNull()   ? std::string_view(curto.RawBytes())
                        : !longo.IsNull() ? std::string_view(longo.RawBytes())
                                          : std::string_view());
        }
    }
}

// The desktop contents, by the key the map gives their files.
std::unordered_map<std::string, TConteudo> ConteudosDesktop(TProviderConnection& AProvider) {
    std::unordered_map<std::string, TConteudo> conteudos;
    const auto guardar = [&](std::string AChave, std::string_view ABytes) {
        conteudos.try_emplace(std::move(AChave), TConteudo{Md5(ABytes), static_cast<std::int64_t>(ABytes.size())});
    };
    LerPaginas(AProvider.ConFotos, {"ane.id_anexo"}, "", "ane.anexo", "anexos ane",
               [&](const auto& ARow, std::string_view ABytes) { guardar("anexos/" + ARow[0].AsString(), ABytes); });
    LerPaginas(AProvider.ConFotos, {"ft.id_pessoa"}, "", "ft.foto1", "fotos ft",
               [&](const auto& ARow, std::string_view ABytes) { guardar("fotos/" + ARow[0].AsString(), ABytes); });
    LerPaginas(AProvider.ConDesktop, {"atg.id_unidade", "atg.id_atendimento_grupo"}, "", "atg.foto1",
               "atendimento_grupo atg", [&](const auto& ARow, std::string_view ABytes) {
                   guardar("atendimento_grupo/" + ARow[1].AsString() + "/" + ARow[0].AsString(), ABytes);
               });
    return conteudos;
}

struct TArquivoServidor {
    std::string hash;          // as stored
    std::int64_t tamanho = 0;  // as stored
    TConteudo conteudo;        // of the stored content
};

std::unordered_map<std::int64_t, TArquivoServidor> ArquivosServidor(db::Connection& AFileServer) {
    std::unordered_map<std::int64_t, TArquivoServidor> arquivos;
    LerPaginas(AFileServer, {"arq.cod_arq"}, "arq.tamanho_arq, arq.hash_arq", "arq.conteudo_arq", "gr_arquivos arq",
               [&](const auto& ARow, std::string_view ABytes) {
                   arquivos.emplace(ARow[0].AsInt64(),
                                    TArquivoServidor{ARow[2].IsNull() ? "" : ARow[2].AsString(),
                                                     ARow[1].IsNull() ? -1 : ARow[1].AsInt64(),
                                                     {Md5(ABytes), static_cast<std::int64_t>(ABytes.size())}});
               });
    return arquivos;
}

}  // namespace

TComparacaoLinhas CompararArquivos(TContextoLinhas& AContexto, TArquivosServidor& AServidor) {
    TComparacaoLinhas c{"Arquivos (hash e tamanho do conteúdo do desktop)", "arquivos", 0, {}};
    std::unordered_map<std::string, TConteudo> desktop;
    std::exception_ptr falhaDesktop;
    std::thread leitor([&] {
        try {
            desktop = ConteudosDesktop(AContexto.provider);
        } catch (...) {
            falhaDesktop = std::current_exception();
        }
    });
    std::unordered_map<std::int64_t, TArquivoServidor> servidor;
    try {
        servidor = ArquivosServidor(AContexto.provider.ConFileServer);
    } catch (...) {
        leitor.join();
        throw;
    }
    leitor.join();
    if (falhaDesktop) std::rethrow_exception(falhaDesktop);

    // Every stored file holds the content its hash and size describe.
    for (const auto& [cod, arquivo] : servidor) {
        if (arquivo.hash == arquivo.conteudo.md5 && arquivo.tamanho == arquivo.conteudo.tamanho) continue;
        ++AServidor.divergentes;
        if (AServidor.primeiro.empty() || cod < AServidor.primeiroCodigo) {
            AServidor.primeiroCodigo = cod;
            AServidor.primeiro = "cod_arq " + std::to_string(cod);
        }
    }

    const std::string_view e = entidade::kArquivo;
    for (const auto& [origem, cod] : AContexto.mapa.Entradas(e)) {
        ++c.comparados;
        const std::string chave = std::to_string(cod);
        const auto fonte = desktop.find(origem);
        const auto arquivo = servidor.find(cod);
        if (fonte == desktop.end() || arquivo == servidor.end()) {
            c.Divergir(e, origem, chave, "registro", fonte == desktop.end() ? "sem conteúdo no desktop" : "conteúdo",
                       arquivo == servidor.end() ? "sem arquivo no servidor" : "arquivo");
            continue;
        }
        c.Comparar(e, origem, chave, "hash", fonte->second.md5, arquivo->second.hash);
        c.Comparar(e, origem, chave, "tamanho", std::to_string(fonte->second.tamanho),
                   std::to_string(arquivo->second.tamanho));
    }
    return c;
}

}  // namespace qor
