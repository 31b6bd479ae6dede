/*
 * Loads, once per reconciliation context, the key sets and file counts that the reconciliation
 * checks compare across separate databases. IdsConciliacao turns a query's first column into a
 * hash set. PessoasDesktop and AnexosComConteudo cache such sets in optionals on their first call,
 * and AnexosSemConteudo reads desktop ids against the cached photo-database set. ArquivosWeb
 * chains three steps: PastasDaWeb maps each folder the web rows name to its owner kind,
 * ManterPastasDoDono keeps only folders whose file-server registration matches that kind, and the
 * file-server files are then tallied by their folder's owner.
 */
#include "reconciliation/contexto_conciliacao.h"

#include <string_view>
#include <unordered_map>

#include "db/named_params.h"
#include "db/statement.h"

namespace qor {
namespace {

// Who owns a folder of the file-server database, as the web says.
enum class TDono { Pessoa, Familia, AtendimentoIndividual, AtendimentoColetivo };

// Maps an owner kind to the table name that gr_cadastro.tabela_cad must hold for its folders. Both
// attendance kinds share QOR_ATENDIMENTOS, so individual and group folders are told apart only by
// metodo_ate.
std::string_view TabelaDoDono(TDono ADono) {
    switch (ADono) {
        case TDono::Pessoa: return "QOR_PESSOAS";
        case TDono::Familia: return "QOR_FAMILIAS";
        case TDono::AtendimentoIndividual:
        case TDono::AtendimentoColetivo: return "QOR_ATENDIMENTOS";
    }
    // Gives an empty view, which no row of the QOR_-filtered registration query can equal.
    return {};
}

// Runs ASql with no bound parameters and returns its rows column by column.
db::ColumnSet Ler(db::Connection& AConnection, const std::string& ASql) {
    return db::SelectColumns(AConnection, db::ParseNamedParams(ASql), {});
}

// Every (folder, owner) pair the web's rows point at.
std::unordered_map<std::int64_t, TDono> PastasDaWeb(db::Connection& AWeb) {
    std::unordered_map<std::int64_t, TDono> pastas;
    // ADono decides each row's owner kind from that row. emplace keeps the first owner read for a
    // folder, so a folder named by both a person and a family stays with the person, since persons
    // are read first.
    const auto ler = [&](const char* ASql, auto ADono) {
        const db::ColumnSet rs = Ler(AWeb, ASql);
        for (std::size_t r = 0; r < rs.rows; ++r) pastas.emplace(rs.columns[0].RawInt(r), ADono(rs, r));
    };
    ler("select id_arq_pes from qor_pessoa where id_arq_pes is not null",
        [](const db::ColumnSet&, std::size_t) { return TDono::Pessoa; });
    ler("select id_arq_fam from qor_familia where id_arq_fam is not null",
        [](const db::ColumnSet&, std::size_t) { return TDono::Familia; });
    ler("select id_arq_ate, metodo_ate from qor_atendimentos where id_arq_ate is not null",
        [](const db::ColumnSet& ARs, std::size_t ARow) {
            // Method 'G' marks a group attendance; any other value counts as individual.
            return ARs.columns[1].Bytes(ARow) == "G" ? TDono::AtendimentoColetivo : TDono::AtendimentoIndividual;
        });
    return pastas;
}

// Drops the folders whose registration is not of their owner's kind: their
// files do not count for that owner.
void ManterPastasDoDono(db::Connection& AFileServer, std::unordered_map<std::int64_t, TDono>& APastas) {
    // The 'starting with' filter limits the rows to registrations of QOR_ tables, the only names
    // TabelaDoDono yields.
    const db::ColumnSet rs = Ler(AFileServer,
                                 "select pas.cod_pas, cad.tabela_cad from gr_pastas pas join gr_cadastro cad on "
                                 "cad.cod_cad = pas.cod_cad_pas where cad.tabela_cad starting with 'QOR_'");
    std::unordered_map<std::int64_t, TDono> registradas;
    for (std::size_t r = 0; r < rs.rows; ++r) {
        const auto pasta = APastas.find(rs.columns[0].RawInt(r));
        // A folder the web does not name is skipped. A folder registered under another kind's
        // table, such as a family folder registered for QOR_PESSOAS, is not kept.
        if (pasta != APastas.end() && rs.columns[1].Bytes(r) == TabelaDoDono(pasta->second))
            registradas.insert(*pasta);
    }
    // Replacing the map keeps only folders with a matching registration row, so a web folder with
    // no gr_pastas row is dropped as well.
    APastas = std::move(registradas);
}

}  // namespace

TIdsConciliacao IdsConciliacao(db::Connection& AConnection, const std::string& ASql) {
    const db::ColumnSet rs = Ler(AConnection, ASql);
    TIdsConciliacao ids;
    ids.reserve(rs.rows);
    for (std::size_t r = 0; r < rs.rows; ++r)
        if (!rs.columns[0].IsNull(r)) ids.insert(rs.columns[0].RawInt(r));
    return ids;
}

const TIdsConciliacao& TContextoConciliacao::PessoasDesktop() {
    // Filled on the first call and reused afterwards, so every check that needs the desktop
    // persons shares one read.
    if (!FPessoasDesktop) FPessoasDesktop = IdsConciliacao(provider.ConDesktop, "select id_pessoa from pessoa");
    return *FPessoasDesktop;
}

const TIdsConciliacao& TContextoConciliacao::AnexosComConteudo() {
    if (!FAnexosComConteudo) FAnexosComConteudo = IdsConciliacao(provider.ConFotos, "select id_anexo from anexos");
    return *FAnexosComConteudo;
}

std::int64_t TContextoConciliacao::AnexosSemConteudo(const char* ASql) {
    const TIdsConciliacao& comConteudo = AnexosComConteudo();
    const db::ColumnSet rs = Ler(provider.ConDesktop, ASql);
    std::int64_t n = 0;
    // Each row read counts, so an id that ASql returns twice counts twice when its content is
    // missing.
    for (std::size_t r = 0; r < rs.rows; ++r) n += comConteudo.contains(rs.columns[0].RawInt(r)) ? 0 : 1;
    return n;
}

const TArquivosWeb& TContextoConciliacao::ArquivosWeb() {
    // Built on the first call; later calls return the cached counts without touching any database.
    if (FArquivosWeb) return *FArquivosWeb;
    auto pastas = PastasDaWeb(provider.ConWeb);
    ManterPastasDoDono(provider.ConFileServer, pastas);
    // Profile photo ids let person files be split into photos and other attachments below.
    const TIdsConciliacao fotos =
        IdsConciliacao(provider.ConWeb, "select id_arqfoto_pes from qor_pessoa where id_arqfoto_pes is not null");

    TArquivosWeb arquivos;
    const db::ColumnSet rs = Ler(provider.ConFileServer, "select cod_arq, cod_pas_arq from gr_arquivos");
    for (std::size_t r = 0; r < rs.rows; ++r) {
        // Files outside any folder, or in a folder that has no owner after the filtering above,
        // count for no owner.
        if (rs.columns[1].IsNull(r)) continue;
        const auto pasta = pastas.find(rs.columns[1].RawInt(r));
        if (pasta == pastas.end()) continue;
        switch (pasta->second) {
            case TDono::Pessoa:
                // The conditional picks the counter to increment: a file in a person's folder that
                // is some person's profile photo goes to fotosPessoas, and any other file goes to
                // anexosPessoas.
                ++(fotos.contains(rs.columns[0].RawInt(r)) ? arquivos.fotosPessoas : arquivos.anexosPessoas);
                break;
            case TDono::Familia: ++arquivos.anexosFamilias; break;
            case TDono::AtendimentoIndividual: ++arquivos.anexosAtendimentosIndividuais; break;
            case TDono::AtendimentoColetivo: ++arquivos.fotosAtendimentosColetivos; break;
        }
    }
    // Cached only after every row is tallied, so an exception while reading leaves the cache empty
    // for a later call.
    FArquivosWeb = arquivos;
    return *FArquivosWeb;
}

}  // namespace qor
