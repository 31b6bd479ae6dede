#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "crypto/bcrypt.h"
#include "run/conversion_driver.h"
#include "services/count_message.h"
#include "services/service_list.h"
#include "support/rows.h"
#include "support/sample_run.h"
#include "support/silent_run_log.h"
#include "text/login_usuario.h"

namespace qor {
namespace {

std::int64_t Count(db::Connection& connection, const std::string& sql) {
    return std::stoll(test::Rows(connection, sql).at(0).at(0));
}

std::set<std::string> Column(db::Connection& connection, const std::string& sql) {
    std::set<std::string> values;
    for (const auto& row : test::Rows(connection, sql)) values.insert(row.at(0));
    return values;
}

// Persons and professionals over the small sample, then the two document-flow
// services: the sample's flow persons and users are linked, the others made,
// and the run's report names every new user.
TEST(FluxoUsuarioRun, SmallSampleThroughFlowUsers) {
    test::SampleRun run(QOR_SAMPLE, "small", "flow-run");
    TProviderConnection& provider = run.Provider();

    db::Connection& desk = provider.ConDesktop;
    db::Connection& flow = provider.ConPapyrant;
    const std::int64_t flow_persons = Count(flow, "select max(id_pes) from doc_pessoa");
    const std::int64_t flow_users = Count(flow, "select max(id_usr) from aut_usuario");
    const std::int64_t with_login = Count(
        desk, "select count(*) from profissionais p where trim(coalesce(p.cpf, p.cnpj)) <> '' and exists "
              "(select 1 from usuarios u where u.id_profissional = p.id_profissional)");
    // The sample's flow user that holds exactly the login its name gives.
    std::string own_login;
    for (const auto& row : test::Rows(flow, "select usr.login_usr, upper(pes.nome_pes) from aut_usuario usr join "
                                            "doc_pessoa pes on pes.id_pes = usr.id_pes_usr"))
        if (row[0] == GerarLoginUsuario(row[1])) own_login = row[0];
    ASSERT_FALSE(own_login.empty());
    const std::string taken = test::Rows(flow, "select usr.login_usr from aut_usuario usr join doc_pessoa pes on "
                                               "pes.id_pes = usr.id_pes_usr where pes.nome_pes = "
                                               "'OUTRO USUARIO DO FLUXO'")
                                  .at(0)
                                  .at(0);

    // Everything up to professionals, which the flow services read, and those two.
    std::vector<TServiceFactory> services;
    bool before_professionals = true;
    for (TServiceFactory make : ServiceList()) {
        const std::string nome = make(provider)->GetNome();
        if (before_professionals || nome.starts_with("Fluxo")) services.push_back(make);
        if (nome == "Profissional") before_professionals = false;
    }
    test::SilentRunLog log;
    const auto records = std::filesystem::temp_directory_path() / ("flow-run-" + std::to_string(::getpid()));
    TConversionDriver driver(provider, log, services, records);
    ASSERT_EQ(driver.Start(), TStartResult::Started);
    const TRunReport report = driver.Wait();
    const auto json = nlohmann::json::parse(std::ifstream(report.registro / "relatorio.json"));
    std::filesystem::remove_all(records);
    EXPECT_EQ(report.resultado, TRunOutcome::Clean) << report.mensagemFinal;
    ASSERT_EQ(report.servicos.size(), 13u);

    // Every web natural person points at a flow person: a new one, or one the
    // flow database held (the undated namesake excepted).
    EXPECT_EQ(Count(provider.ConWeb, "select count(*) from qor_pessoa pes join qor_pessoa_fisica pfi on "
                                     "pfi.id_pes_pfi = pes.id_pes where pes.id_pes_flx is null"),
              0);
    const std::int64_t new_persons = Count(flow, "select count(*) from doc_pessoa where id_pes > " +
                                                     std::to_string(flow_persons));
    EXPECT_EQ(report.servicos[11].mensagem, MensagemInseridos("[Fluxo] Pessoas", new_persons));
    EXPECT_GT(Count(provider.ConWeb, "select count(*) from qor_pessoa where id_pes_flx <= " +
                                         std::to_string(flow_persons)),
              0);
    EXPECT_EQ(Count(provider.ConWeb, "select count(*) from qor_pessoa pes join qor_pessoa_fisica pfi on "
                                     "pfi.id_pes_pfi = pes.id_pes where pfi.dtnasc_pfi = '1899-12-30' and "
                                     "pes.id_pes_flx <= " + std::to_string(flow_persons)),
              0);

    // Every professional with a login and a document has a user: the
    // sample's own, or a new one under a login no one else holds.
    const auto new_logins = Column(flow, "select login_usr from aut_usuario where id_usr > " +
                                             std::to_string(flow_users));
    EXPECT_EQ(report.servicos[12].mensagem, MensagemInseridos("[Fluxo] Usuarios", new_logins.size()));
    EXPECT_EQ(Count(provider.ConWeb, "select count(*) from qor_profissional where id_usr_prf is not null"),
              with_login);
    EXPECT_EQ(Count(flow, "select count(distinct login_usr) from aut_usuario"),
              Count(flow, "select count(*) from aut_usuario"));
    const std::string own_user =
        test::Rows(flow, "select id_usr from aut_usuario where login_usr = '" + own_login + "'").at(0).at(0);
    EXPECT_EQ(Count(provider.ConWeb, "select count(*) from qor_profissional where id_usr_prf = " + own_user), 1);
    EXPECT_TRUE(new_logins.count(taken + "2")) << taken;
    // The sample's professionals 4 and 6: a one-word name, a name ending in blanks.
    const auto one_word = test::Rows(desk, "select upper(nome) from profissionais where id_profissional = 4").at(0);
    EXPECT_TRUE(new_logins.count(one_word[0])) << one_word[0];
    // The name ending in blanks gives a clean login, which someone else holds.
    const auto blanks = test::Rows(desk, "select upper(nome) from profissionais where id_profissional = 6").at(0);
    EXPECT_EQ(GerarLoginUsuario(blanks[0]), taken);
    const auto hashes = Column(flow, "select senha_usr from aut_usuario where id_usr > " + std::to_string(flow_users));
    EXPECT_EQ(hashes.size(), new_logins.size());
    // Made ahead while the earlier services ran, or by the service: each valid.
    for (const std::string& hash : hashes) EXPECT_TRUE(crypto::TBCrypt::CompareHash("KUW@580", hash));

    // The report and the log name the new users and what they must do.
    const auto& detalhes = json["servicos"][12]["detalhes"];
    ASSERT_EQ(detalhes.size(), new_logins.size() + 1);
    EXPECT_NE(detalhes[0].get<std::string>().find("senha inicial"), std::string::npos);
    std::set<std::string> reported;
    const std::string prefix = "[Fluxo] Usuarios: login ";
    for (std::size_t i = 1; i < detalhes.size(); ++i) {
        const std::string line = detalhes[i];
        ASSERT_TRUE(line.starts_with(prefix)) << line;
        reported.insert(line.substr(prefix.size(), line.find(" - ") - prefix.size()));
        EXPECT_EQ(std::count_if(report.linhas.begin(), report.linhas.end(),
                                [&](const std::string& logged) { return logged.ends_with("] - " + line); }),
                  1)
            << line;
    }
    EXPECT_EQ(reported, new_logins);
}

}  // namespace
}  // namespace qor
