/*
 * Settles the limbo transactions of a run's databases by the decisions its record folders kept.
 * LerDecisoes reads the decision file of each conversao-* folder into two lookups: prepared parts
 * keyed by database address and transaction id, and decided commits keyed by folder and part
 * number. ResolverLimbo lists the limbo ids of each open connection and reads the decisions only
 * when there are any. It then commits or rolls back each part a run named, and sorts the rest into
 * foreign transactions or failures, which Texto turns into lines.
 */
#include "run/resolucao_limbo.h"

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "db/limbo.h"
#include "run/decisoes_commit.h"

namespace qor {
namespace {

// The folder, part number and service of one "prepara" line, shared by every database that line
// names.
struct TParteDecidida {
    std::string registro;
    int numero = 0;
    std::string servico;
};

// What the decisions under APasta say: each prepared part by its database
// and number, and the commits decided (folder and number).
struct TDecisoes {
    // When a later line names the same address and id, it overwrites the earlier entry.
    std::map<std::pair<std::string, std::int64_t>, TParteDecidida> partes;
    std::set<std::pair<std::string, int>> confirmadas;
};

// Splits on tabs and keeps empty fields between tabs: "a\t\tb" gives "a", "", "b".
std::vector<std::string> Campos(const std::string& ALinha) {
    std::vector<std::string> campos;
    std::stringstream in(ALinha);
    for (std::string campo; std::getline(in, campo, '\t');) campos.push_back(campo);
    return campos;
}

TDecisoes LerDecisoes(const std::filesystem::path& APasta) {
    TDecisoes decisoes;
    // With the error_code overload, a missing or unreadable folder yields no entries instead of
    // raising, so no decisions are read.
    std::error_code erro;
    for (const auto& entrada : std::filesystem::directory_iterator(APasta, erro)) {
        const std::filesystem::path arquivo = entrada.path() / TDecisoesCommit::kArquivo;
        // Only entries whose name starts with "conversao-" and that hold a decision file are read;
        // rfind at position 0 tests the prefix.
        if (entrada.path().filename().string().rfind("conversao-", 0) != 0 || !std::filesystem::exists(arquivo))
            continue;
        const std::string registro = entrada.path().filename().string();
        std::ifstream in(arquivo);
        for (std::string linha; std::getline(in, linha);) {
            const auto campos = Campos(linha);
            if (campos.size() >= 2 && campos[0] == "confirma") {
                decisoes.confirmadas.insert({registro, std::stoi(campos[1])});
            } else if (campos.size() >= 3 && campos[0] == "prepara") {
                const TParteDecidida parte{registro, std::stoi(campos[1]), campos[2]};
                // After the number and the service, the fields come in threes, and the last two of
                // each three are address and id. So "prepara\t2\tPessoa\tx\tE\t17" maps (E, 17) to
                // part 2. An incomplete three at the end is skipped.
                for (std::size_t i = 3; i + 2 < campos.size(); i += 3)
                    decisoes.partes[{campos[i + 1], std::stoll(campos[i + 2])}] = parte;
            }
        }
    }
    return decisoes;
}

std::string Parte(const TParteEmLimbo& AParte) {
    return "transação " + std::to_string(AParte.id) + " na base " + AParte.base + " (" + AParte.endereco + ")";
}

}  // namespace

// Resolved parts come first, then failures, then foreign transactions, each on a line ending in a
// newline; the text is empty when nothing was found.
std::string TResolucaoLimbo::Texto() const {
    std::string texto;
    for (const auto& r : resolvidas)
        texto += "Transação em limbo resolvida: " + Parte(r.parte) + (r.confirmada ? " confirmada" : " desfeita") +
                 ", como a conversão " + r.registro + " decidiu para o serviço " + r.servico + ".\n";
    for (const auto& falha : falhas) texto += falha + "\n";
    for (const auto& a : alheias)
        texto += "Transação em limbo de outro programa: " + Parte(a) +
                 ". Ela não foi tocada; descubra de quem é antes de resolvê-la (gfix -list, -commit ou -rollback), "
                 "pois ela bloqueia os registros que alterou.\n";
    return texto;
}

TResolucaoLimbo ResolverLimbo(const std::vector<db::Connection*>& AConexoes,
                              const std::filesystem::path& APastaRegistros) {
    TResolucaoLimbo resolucao;
    // The limbo is gathered first so that the decisions are read only when some open connection
    // holds any.
    std::vector<std::pair<db::Connection*, TParteEmLimbo>> emLimbo;
    for (db::Connection* conexao : AConexoes) {
        if (!conexao->IsOpen()) continue;
        for (const std::int64_t id : db::ListLimbo(*conexao))
            emLimbo.push_back({conexao, {conexao->Role(), EnderecoDaBase(*conexao), id}});
    }
    if (emLimbo.empty()) return resolucao;

    const TDecisoes decisoes = LerDecisoes(APastaRegistros);
    for (const auto& [conexao, parte] : emLimbo) {
        // A transaction whose address and id no decision names is left untouched and reported as
        // foreign.
        const auto decidida = decisoes.partes.find({parte.endereco, parte.id});
        if (decidida == decisoes.partes.end()) {
            resolucao.alheias.push_back(parte);
            continue;
        }
        const TParteDecidida& origem = decidida->second;
        // A part is committed only if its folder recorded "confirma" for its number; a prepared
        // part without that is rolled back.
        const bool confirmar = decisoes.confirmadas.count({origem.registro, origem.numero}) > 0;
        // A failure on one transaction is recorded and the loop goes on, so Resolvida turns false
        // while the other parts still get settled.
        try {
            db::ResolveLimbo(*conexao, parte.id, confirmar);
            resolucao.resolvidas.push_back({parte, origem.servico, origem.registro, confirmar});
        } catch (const std::exception& e) {
            resolucao.falhas.push_back("Não foi possível " + std::string(confirmar ? "confirmar" : "desfazer") +
                                       " a " + Parte(parte) + " do serviço " + origem.servico + " da conversão " +
                                       origem.registro + ": " + e.what());
        }
    }
    return resolucao;
}

}  // namespace qor
