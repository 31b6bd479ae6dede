// Persons' contacts, civil certificates and bank accounts: the rows each
// desktop person's columns call for against the rows of its web person.

#include "reconciliation/comparacao_linhas.h"

namespace qor {
namespace {

constexpr const char* kPessoasDesktop =
    "select p.id_pessoa, p.celular, p.telefone, p.email, p.folha, p.livro, p.termo, p.ncertidao, p.flag_tipo, "
    "p.certidao_obito, cast(p.data_emissao as date), cast(p.data_obito as date), p.nome_cartorio, p.banco, "
    "p.agencia, p.conta from pessoa p";
// Positions after the key column, in the select's order: kCelular is 0 and kConta is 14.
enum {
    kCelular,
    kTelefone,
    kEmail,
    kFolha,
    kLivro,
    kTermo,
    kNCertidao,
    kFlagTipo,
    kCertidaoObito,
    kEmissao,
    kObito,
    kCartorio,
    kBanco,
    kAgencia,
    kConta
};

// Each contact reads as "type:contact", the form Contatos builds.
constexpr const char* kContatosWeb =
    "select pco.id_pes_pco, pco.id_tco_pco || ':' || pco.contato_pco from "
    "qor_pessoa_contato pco";
// Eight fields joined by '|', with NULLs as "": kind, model, page, book, term, registration, issue
// date and office name. Certidoes builds the same form.
constexpr const char* kCertidoesWeb =
    "select pce.id_pes_pce, coalesce(pce.tipo_pce, '') || '|' || pce.modelo_pce || '|' || coalesce(pce.folha_pce, "
    "'') || '|' || coalesce(pce.livro_pce, '') || '|' || coalesce(pce.termo_pce, '') || '|' || "
    "coalesce(pce.matricula_unica_pce, '') || '|' || coalesce(cast(pce.dta_emissao_pce as date), '') || '|' || "
    "coalesce(car.cartorio_car, '') from qor_pessoa_certidao pce left join qor_cartorios car on car.id_car = "
    "pce.id_car_pce";
// Bank id, branch, account, type and observation joined by '|', the form Contas builds.
constexpr const char* kContasWeb =
    "select pcn.id_pes_pcn, pcn.id_ban_pcn || '|' || coalesce(pcn.agencia_pcn, '') || '|' || coalesce(pcn.conta_pcn, "
    "'') || '|' || pcn.tipo_pcn || '|' || coalesce(pcn.observacao_pcn, '') from qor_pessoa_conta pcn";
// With only the name column, the names become keys with empty rows, so membership is a key lookup.
constexpr const char* kCartoriosWeb = "select distinct car.cartorio_car from qor_cartorios car";

// The certificate kinds, each numbered by its place in the list; any other
// text has no kind.
std::string TipoCertidao(const std::string& AFlagTipo) {
    static constexpr const char* kTipos[] = {"Certidão de Nascimento",
                                             "Certidão de Casamento",
                                             "Certidão de Divórcio",
                                             "Certidão de Separação Judicial",
                                             "Certidão de Óbito",
                                             "RANI",
                                             ""};
    // The empty text matches the last entry and gets kind "6"; only a text outside the list gives
    // "".
    for (std::size_t i = 0; i < std::size(kTipos); ++i)
        if (AFlagTipo == kTipos[i]) return std::to_string(i);
    return "";
}

// The first three characters of a UTF-8 text.
std::string TresPrimeiros(const std::string& ATexto) {
    std::size_t fim = 0;
    // After each step forward, UTF-8 continuation bytes (10xxxxxx) are skipped. "ÁB1" takes four
    // bytes, since Á takes two.
    for (int n = 0; n < 3 && fim < ATexto.size(); ++n) do
            ++fim;
        while (fim < ATexto.size() && (static_cast<unsigned char>(ATexto[fim]) & 0xC0) == 0x80);
    return ATexto.substr(0, fim);
}

std::vector<std::string> Contatos(const std::vector<std::string>& AD) {
    std::vector<std::string> contatos;
    // Both phone columns are type 1 and keep only digits; a column without digits adds nothing.
    for (const int coluna : {kCelular, kTelefone})
        if (const std::string digitos = Digitos(AD[coluna]); !digitos.empty()) contatos.push_back("1:" + digitos);
    if (!AD[kEmail].empty()) contatos.push_back("2:" + AD[kEmail]);
    return contatos;
}

// Old model (book, page, term) unless the single registration number
// already spells them; single registration; death certificate.
std::vector<std::string> Certidoes(const std::vector<std::string>& AD, const std::string& ACartorio) {
    std::vector<std::string> certidoes;
    const auto certidao = [&](const std::string& ATipo, const char* AModelo, const std::string& AFolha,
                              const std::string& ALivro, const std::string& ATermo, const std::string& AMatricula,
                              const std::string& AEmissao) {
        certidoes.push_back(ATipo + "|" + AModelo + "|" + AFolha + "|" + ALivro + "|" + ATermo + "|" + AMatricula +
                            "|" + AEmissao + "|" + ACartorio);
    };
    const std::string tipo = TipoCertidao(AD[kFlagTipo]);
    const std::string& folha = AD[kFolha];
    const std::string& livro = AD[kLivro];
    const std::string& termo = AD[kTermo];
    // The old model is kept only when all three parts exist and the registration number does not
    // contain book+page+term. Book "12", page "34" and term "567" look for "1234567". The page is
    // tested in full but stored as its first three characters.
    if (!folha.empty() && !livro.empty() && !termo.empty() &&
        AD[kNCertidao].find(livro + folha + termo) == std::string::npos)
        certidao(tipo, "0", TresPrimeiros(folha), livro, termo, "", AD[kEmissao]);
    if (!AD[kNCertidao].empty()) certidao(tipo, "1", "", "", "", AD[kNCertidao], AD[kEmissao]);
    // A death certificate is always kind "4" and model "1", dated by the death date and not the
    // issue date.
    if (!AD[kCertidaoObito].empty()) certidao("4", "1", "", "", "", AD[kCertidaoObito], AD[kObito]);
    return certidoes;
}

std::vector<std::string> Contas(const std::vector<std::string>& AD) {
    if (AD[kBanco].empty()) return {};
    // A bank text gives one row: bank id 1, branch and account as digits, type 2, and the desktop
    // bank text in the observation field.
    return {"1|" + Digitos(AD[kAgencia]) + "|" + Digitos(AD[kConta]) + "|2|" + AD[kBanco]};
}

}  // namespace

TComparacaoLinhas CompararPessoasDetalhes(TContextoLinhas& AContexto) {
    TComparacaoLinhas c{"Contatos, certidões e contas das pessoas", "pessoas_detalhes", 0, {}};
    TProviderConnection& provider = AContexto.provider;
    const TLinhasPorChave desktop = LerPorChave(provider.ConDesktop, kPessoasDesktop);
    const TLinhasPorChave contatos = LerPorChave(provider.ConWeb, kContatosWeb);
    const TLinhasPorChave certidoes = LerPorChave(provider.ConWeb, kCertidoesWeb);
    const TLinhasPorChave contas = LerPorChave(provider.ConWeb, kContasWeb);
    const TLinhasPorChave cartorios = LerPorChave(provider.ConWeb, kCartoriosWeb);
    const std::string_view e = entidade::kPessoa;
    for (const auto& [id, linhas] : desktop) {
        const auto idWeb = AContexto.mapa.Web(e, id);
        // Unmapped persons are left uncounted here.
        if (!idWeb) continue;  // the persons' check reports it
        ++c.comparados;
        const std::vector<std::string>& d = linhas.front();
        const std::string chave = std::to_string(*idWeb);
        // The office is the web one of the same name, when there is one.
        const std::string cartorio = cartorios.contains(d[kCartorio]) ? d[kCartorio] : "";
        // Both sides are sorted and joined, so order and duplicates within a set count, but the
        // order of reading does not.
        c.Comparar(e, id, chave, "contatos", JuntarOrdenados(Contatos(d)), JuntarOrdenados(Coluna(contatos, chave)));
        c.Comparar(e, id, chave, "certidões", JuntarOrdenados(Certidoes(d, cartorio)),
                   JuntarOrdenados(Coluna(certidoes, chave)));
        c.Comparar(e, id, chave, "contas", JuntarOrdenados(Contas(d)), JuntarOrdenados(Coluna(contas, chave)));
    }
    return c;
}

}  // namespace qor
