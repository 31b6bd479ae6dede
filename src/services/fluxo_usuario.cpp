/*
 * Gives the desktop professionals who have a login a user in the document-flow aut_usuario and
 * points their web qor_profissional rows at it. For each such professional whose web person has a
 * document, it reuses the user of the person's flow id or of a namesake with the same document.
 * Otherwise it plans a new user with a login not taken in the database or in this run. Hashes of
 * the initial password can be made ahead by Antecipar and are drawn before the pool makes the
 * rest. Ids are reserved in one block once the new users are counted, then the user inserts and
 * the web updates run, and the new logins are listed in the details.
 */
#include "services/fluxo_usuario.h"

#include <unordered_set>
#include <variant>

#include <fmt/format.h>

#include "crypto/hash_pool.h"
#include "data/bloco_ids.h"
#include "data/dataset_factory.h"
#include "data/dataset_utils.h"
#include "data/master_detail.h"
#include "services/count_message.h"
#include "text/login_usuario.h"

namespace qor {
namespace {

// distinct makes a professional with several desktop users count once, both here and in
// Antecipar's count.
constexpr const char* kProfissionaisComLogin =
    "select distinct prf.id_profissional from profissionais prf inner join usuarios usu on usu.id_profissional = "
    "prf.id_profissional";
// Web persons without a document are left out, so their professionals are skipped; dskp_prf is the
// link key to the desktop professional.
constexpr const char* kPessoasProfissionais =
    "select pes.id_pes, pes.id_pes_flx, upper(pes.nome_pes) as nome_pes, pes.documento_pes, pes.dskp_prf, prf.id_prf "
    "from qor_profissional prf inner join qor_pessoa pes on pes.id_pes = prf.id_pes_prf where pes.documento_pes is "
    "not null";
// Opened twice below so that two independent detail cursors can filter it by different keys.
constexpr const char* kUsuariosFluxo =
    "select usr.id_usr, pes.id_pes, pes.documento_pes, usr.login_usr, upper(pes.nome_pes) as nome_pes from "
    "aut_usuario usr inner join doc_pessoa pes on pes.id_pes = usr.id_pes_usr";
constexpr const char* kLoginOcupado = "select usr.id_usr, usr.login_usr from aut_usuario usr where usr.login_usr = :login";
constexpr const char* kUsuarioInsert =
    "insert into aut_usuario (id_usr, login_usr, tipo_usr, id_pes_usr, senha_usr) values (:id_usr, :login_usr, "
    ":tipo_usr, :id_pes_usr, :senha_usr)";
// Updates every professional row of the person, not a single one.
constexpr const char* kVinculo = "update qor_profissional prf set prf.id_usr_prf = :id_usr_prf where prf.id_pes_prf = :id_pes_prf";

constexpr const char* kPlural = "[Fluxo] Usuarios";
// Every new user starts with this password and changes it at first login.
constexpr const char* kSenhaInicial = "KUW@580";
constexpr int kTipoUsuario = 0;

// nome is kept only for the detail report; id_pes_flx becomes id_pes_usr.
struct TNovoUsuario {
    std::string login;
    std::string nome;
    std::int64_t id_pes_flx;
};

// The user a web person's professional rows point at: an existing user's id,
// or the place of a new user among those of the run.
struct TVinculo {
    std::int64_t id_pes;
    // An int64 holds an existing user's id; a size_t is an index into the run's new users, turned
    // into an id only after the block is reserved.
    std::variant<std::int64_t, std::size_t> usuario;
    std::string ajuda;
    std::string profissional;  // the desktop professional's id
};

}  // namespace

// The hash pool is built with the initial password, so every hash it produces is of that password.
TFluxoUsuario::TFluxoUsuario(TProviderConnection& AProvider)
    : TServiceBase(AProvider, "Services.Fluxo.Usuario"), FHashesAntecipados(kSenhaInicial) {}

// Asks the pool to start hashing one password per desktop professional with a login; this is an
// upper bound, since some are later linked to existing users or skipped.
void TFluxoUsuario::Antecipar() {
    try {
        auto desktop = TDataSetFactory::GetInstance(&FProvider.ConDesktop);
        TQuery& contagem =
            desktop->OpenQuery(fmt::format("select count(*) as quantidade from ({})", kProfissionaisComLogin));
        FHashesAntecipados.Produzir(static_cast<std::size_t>(contagem.FieldByName("quantidade").AsLargeInt()));
    } catch (...) {
        // Converter then makes every hash, and meets whatever went wrong here.
    }
}

// Returns a zero count before touching the web or flow users when no desktop professional has a
// login.
TResultadoConversao TFluxoUsuario::Converter() {
    auto desktop = TDataSetFactory::GetInstance(&FProvider.ConDesktop);
    auto web = TDataSetFactory::GetInstance(&FProvider.ConWeb);
    auto fluxo = TDataSetFactory::GetInstance(&FProvider.ConPapyrant);
    TQuery& profissionais = desktop->OpenQuery(kProfissionaisComLogin);
    if (profissionais.IsEmpty()) return Inseridos(kPlural, 0);

    TQuery& pessoas = web->OpenQuery(kPessoasProfissionais);
    TQuery& usuarios_da_pessoa = fluxo->OpenQuery(kUsuariosFluxo);
    TQuery& usuarios_homonimos = fluxo->OpenQuery(kUsuariosFluxo);
    auto usuario_insert = fluxo->NewBatchQuery(kUsuarioInsert);
    auto vinculo_update = web->NewBatchQuery(kVinculo);
    // One prepared query, closed and reopened for each login probe.
    TQuery& ocupado = fluxo->NewQuery();
    ocupado.SetSQL(kLoginOcupado);
    auto link_pessoas = CreateMasterDetail(profissionais, pessoas, "id_profissional", "dskp_prf");
    // The user of the flow person the web person was linked to, however the
    // document-flow database writes its name or document; failing that, a
    // user whose person has the same upper-cased name and document.
    auto link_usuario = CreateMasterDetail(pessoas, usuarios_da_pessoa, "id_pes_flx", "id_pes");
    auto link_homonimos = CreateMasterDetail(pessoas, usuarios_homonimos, "nome_pes;documento_pes", "");

    const TField id_profissional = profissionais.FieldByName("id_profissional");
    const TField id_pes = pessoas.FieldByName("id_pes"), id_pes_flx = pessoas.FieldByName("id_pes_flx"),
                 nome = pessoas.FieldByName("nome_pes");
    const TField id_usr_da_pessoa = usuarios_da_pessoa.FieldByName("id_usr"),
                 id_usr_homonimo = usuarios_homonimos.FieldByName("id_usr");
    TParam p_login = ocupado.ParamByName("login");

    // A login is free when no user of the document-flow database holds it
    // and no new user of this run took it.
    std::unordered_set<std::string> da_execucao;
    // The in-run set is checked first, because new users of this run are not yet in aut_usuario.
    const auto livre = [&](const std::string& ALogin) {
        if (da_execucao.contains(ALogin)) return false;
        ocupado.Close();
        p_login.SetAsString(ALogin);
        ocupado.Open();
        return ocupado.IsEmpty();
    };

    std::vector<TNovoUsuario> novos;
    std::vector<TVinculo> vinculos;
    std::size_t sem_login = 0;
    const std::size_t total = profissionais.RecordCount();
    std::size_t feitos = 0;
    for (profissionais.First(); !profissionais.Eof(); profissionais.Next()) {
        ReportarProgresso(++feitos, total);
        if (pessoas.IsEmpty()) continue;  // no web person with a document
        std::string ajuda = fmt::format("desktop professional {}", id_profissional.AsString());
        // The user of the linked flow person wins; the namesake is used only when that detail is
        // empty.
        if (!usuarios_da_pessoa.IsEmpty() || !usuarios_homonimos.IsEmpty()) {
            const TField& usuario = usuarios_da_pessoa.IsEmpty() ? id_usr_homonimo : id_usr_da_pessoa;
            vinculos.push_back({id_pes.AsLargeInt(), usuario.AsLargeInt(), std::move(ajuda), id_profissional.AsString()});
            continue;
        }
        // A name that yields no login is counted in sem_login and gets neither a user nor a link.
        const std::string base = GerarLoginUsuario(nome.AsString());
        if (base.empty()) {
            ++sem_login;
            continue;
        }
        std::string login = base;
        // Tries suffixes from 2 up; e.g. a base "x" that is taken leads to "x2", then "x3", until
        // one is free.
        for (int n = 2; !livre(login); ++n) login = base + std::to_string(n);
        da_execucao.insert(login);
        // novos.size() before the push_back is the index the new user will have.
        vinculos.push_back({id_pes.AsLargeInt(), novos.size(), std::move(ajuda), id_profissional.AsString()});
        novos.push_back({std::move(login), nome.AsString(), id_pes_flx.AsLargeInt()});
    }

    // Those made ahead first, each used once; the pool makes the rest.
    std::vector<std::string> hashes = FHashesAntecipados.Retirar(novos.size());
    // antecipados counts what the pool handed over, so only novos.size() - antecipados hashes are
    // generated here.
    const std::size_t antecipados = hashes.size();
    for (std::string& hash : crypto::GerarHashes(kSenhaInicial, novos.size() - antecipados, FThreads,
                                                 [&](std::size_t AFeitos) {
                                                     ReportarProgresso(antecipados + AFeitos, novos.size());
                                                 }))
        hashes.push_back(std::move(hash));
    // One reservation for every new user, counted up in row order.
    const TBlocoIds ids(FProvider.ConPapyrant, "aut_usuario", "id_usr", static_cast<std::int64_t>(novos.size()));
    // The k-th new user gets Menor() + k; e.g. with Menor() at 500 the first three get 500, 501
    // and 502.
    const auto id_novo = [&](std::size_t AIndice) { return ids.Menor() + static_cast<std::int64_t>(AIndice); };

    TParam p_id = usuario_insert->ParamByName("id_usr"), p_login_usr = usuario_insert->ParamByName("login_usr"),
           p_tipo = usuario_insert->ParamByName("tipo_usr"), p_pessoa = usuario_insert->ParamByName("id_pes_usr"),
           p_senha = usuario_insert->ParamByName("senha_usr");
    // Rows follow the order of novos, so hashes[k] and id_novo(k) belong to the same user.
    for (std::size_t k = 0; k < novos.size(); ++k) {
        const std::size_t i = TDataSetUtils::IncArraySize(*usuario_insert, 1);
        p_id.SetAsInteger(i, id_novo(k));
        p_login_usr.SetAsString(i, novos[k].login);
        p_tipo.SetAsInteger(i, kTipoUsuario);
        p_pessoa.SetAsInteger(i, novos[k].id_pes_flx);
        p_senha.SetAsString(i, hashes[k]);
        usuario_insert->SetRowHelp(i, "login " + novos[k].login);
    }
    TParam p_usuario = vinculo_update->ParamByName("id_usr_prf"), p_vinculo_pessoa = vinculo_update->ParamByName("id_pes_prf");
    for (const TVinculo& v : vinculos) {
        const std::size_t i = TDataSetUtils::IncArraySize(*vinculo_update, 1);
        // A new user's index is turned into its reserved id; an existing id is used as is.
        const bool novo = std::holds_alternative<std::size_t>(v.usuario);
        const std::int64_t usuario =
            novo ? id_novo(std::get<std::size_t>(v.usuario)) : std::get<std::int64_t>(v.usuario);
        // Every link is registered under kUsuario; new users are also registered under
        // kUsuarioNovo.
        Mapa().Registrar(entidade::kUsuario, v.profissional, usuario);
        if (novo) Mapa().Registrar(entidade::kUsuarioNovo, v.profissional, usuario);
        p_usuario.SetAsInteger(i, usuario);
        p_vinculo_pessoa.SetAsInteger(i, v.id_pes);
        vinculo_update->SetRowHelp(i, v.ajuda);
    }

    // The users are inserted before the web rows that point at them are updated.
    TDataSetUtils::ExecutarArrayDML(*usuario_insert, "[Fluxo] Usuarios (aut_usuario):");
    TDataSetUtils::ExecutarArrayDML(*vinculo_update, "[Fluxo] Usuarios (qor_profissional.id_usr_prf):");

    // Lists every created login with its person's name, so the initial password can be handed out.
    if (!novos.empty()) {
        AdicionarDetalhe(fmt::format("{}: {} usuário(s) criado(s) com a senha inicial, que cada um deve trocar no "
                                     "primeiro acesso:",
                                     kPlural, novos.size()));
        for (const TNovoUsuario& u : novos) AdicionarDetalhe(fmt::format("{}: login {} - {}", kPlural, u.login, u.nome));
    }
    // The count is the users inserted, and the number of professionals left without a login is
    // appended when there are any.
    TResultadoConversao mensagem = Inseridos(kPlural, usuario_insert->RowsAffected());
    if (sem_login > 0)
        mensagem += fmt::format(" {} profissional(is) sem nome para o login: sem usuário.", sem_login);
    return mensagem;
}

// The only web column changed is qor_profissional.id_usr_prf.
std::vector<TWebTarget> TFluxoUsuario::WebTargets() const { return {{"qor_profissional", {"id_usr_prf"}}}; }

}  // namespace qor
