/*
 * Tests TFluxoUsuario, which gives web professionals flow users (aut_usuario rows) and links each
 * qor_profissional to its user. Each test fills the desktop, web and flow databases through the
 * FlowFixture helpers, runs the service and reads the rows back. The tests cover which
 * professionals get a new user, how a login is made from the name, and when an existing user is
 * reused. They also cover the bcrypt hashes of the initial password, whether taken from the
 * HashesAntecipados store (filled by Guardar or by Antecipar) or made during the run. The last
 * test checks that destroying the service stops hashing ahead promptly.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <set>
#include <thread>

#include "crypto/bcrypt.h"
#include "crypto/hash_pool.h"
#include "flow_fixture.h"
#include "services/fluxo_usuario.h"

namespace qor {
namespace {

using Rows = test::TextRows;
using test::RunService;

// Adds nothing to FlowFixture; it exists so these tests share one fixture name.
class FluxoUsuario : public test::FlowFixture {};

TEST_F(FluxoUsuario, UsersWithoutProfessionalsWithALoginWriteNothing) {
    // The professional has no row in usuarios, so it has no desktop login.
    Desktop({"insert into profissionais (id_profissional, nome, cpf) values (10, 'Maria Silva', '1')"});
    EXPECT_EQ(RunService<TFluxoUsuario>(provider_), "[Fluxo] Usuarios: 0 - Registro(s) Inserido(s)!");
    EXPECT_TRUE(FlowRows("select * from aut_usuario").empty());
}

// One professional per case in the table below, each with its own web person; some cases have flow
// persons and users made beforehand, so a new login must avoid logins already taken.
TEST_F(FluxoUsuario, UsersCreatedWithFreeLoginsOrLinkedToTheirExistingUser) {
    struct Professional {
        int id;
        const char* nome;
        // Chosen per case so the flow person's document can be written as SQL null.
        const char* documento;  // nullptr: none
        bool login;
    };
    const Professional professionals[] = {
        {10, "Maria da Silva", "111", true},   // maria.silva is an unrelated user's
        {11, "MARIA SILVA  ", "222", true},    // maria.silva2 is the run's
        {12, "José dos Santos", "333", true},  // has a user, holding the very login the name gives
        {13, "Antonio", "444", true},          // one word: unchanged
        {14, "Sem Documento", nullptr, true},
        {15, "   ", "555", true},              // no login can be made
        {16, "Sem Login", "666", false},
        {17, "Pedro Alves", "777", true},      // has a user under another login
    };
    // Web person ids run from 2 beside professional ids from 10, so each web person id is the
    // professional id minus 8; the expected qor_profissional rows below use these ids.
    int id_pes = 2;
    for (const Professional& p : professionals) {
        const std::string pes = std::to_string(id_pes++), prf = std::to_string(p.id);
        Desktop({"insert into profissionais (id_profissional, nome) values (" + prf + ", '" + p.nome + "')"});
        // Two desktop logins per professional, yet at most one flow user is expected for each: the
        // number of desktop logins does not set the number of users.
        if (p.login)
            for (int n : {1, 2})  // two logins on the desktop: one user
                Desktop({"insert into usuarios (id_usuario, id_profissional, usuario) values (" + prf +
                         std::to_string(n) + ", " + prf + ", 'u" + prf + std::to_string(n) + "')"});
        // id_pes_flx ties the web person to flow person id + 600, and those are the id_pes_usr
        // values the new users carry below (610, 611, 613).
        WebExec({"insert into qor_pessoa (id_pes, tipo_pes, nome_pes, documento_pes, id_pes_flx, dskp_prf) values (" +
                     pes + ", 0, '" + p.nome + "', " + (p.documento ? fmt::format("'{}'", p.documento) : "null") +
                     ", " + std::to_string(p.id + 600) + ", " + prf + ")",
                 "insert into qor_profissional (id_prf, id_pes_prf) values (" + pes + ", " + pes + ")"});
    }
    // Holds maria.silva, so the run must number the login for professional 10 and then for 11.
    FlowPerson(700, "Mariana Silva", "999", "null");
    // Same document as professional 12 but a differently written name; its user 812 is the one
    // that professional ends up linked to.
    FlowPerson(712, "JOSÉ DOS SANTOS", "333", "null");
    FlowPerson(717, "Pedro Alves", "777", "null");
    FlowExec({"insert into aut_usuario (id_usr, login_usr, tipo_usr, id_pes_usr) values (800, 'maria.silva', 0, 700)",
              "insert into aut_usuario (id_usr, login_usr, tipo_usr, id_pes_usr) values (812, 'josé.santos', 0, 712)",
              "insert into aut_usuario (id_usr, login_usr, tipo_usr, id_pes_usr) values (817, 'pedro', 0, 717)"});

    TFluxoUsuario service(provider_);
    // Two threads, so the logins and link rows below must come out the same when users are made in
    // parallel.
    service.SetThreads(2);
    const std::string message = RunService(service, provider_);

    // Three users: professionals 10, 11 and 13. Professional 15's blank name gives no login and is
    // counted in the message; 14 (no document) and 16 (no desktop login) get no user and are not
    // counted.
    EXPECT_EQ(message, "[Fluxo] Usuarios: 3 - Registro(s) Inserido(s)! 1 profissional(is) sem nome para o login: "
                       "sem usuário.");
    // New users start at 901 in professional order. maria.silva2 and maria.silva3 show both names
    // reducing to one login, numbered past every login already taken, including those taken
    // earlier in the same run.
    EXPECT_EQ(FlowRows("select id_usr, login_usr, tipo_usr, id_pes_usr from aut_usuario where id_usr > 900 "
                       "order by id_usr"),
              (Rows{{"901", "maria.silva2", "0", "610"}, {"902", "maria.silva3", "0", "611"},
                    {"903", "ANTONIO", "0", "613"}}));
    std::set<std::string> hashes;
    for (const auto& row : FlowRows("select senha_usr from aut_usuario where id_usr > 900")) {
        // A bcrypt hash in the $2b$ form is 60 characters; the prefix also fixes the cost factor
        // at 12.
        EXPECT_EQ(row[0].size(), 60u);
        EXPECT_EQ(row[0].substr(0, 7), "$2b$12$");
        EXPECT_TRUE(crypto::TBCrypt::CompareHash("KUW@580", row[0]));
        hashes.insert(row[0]);
    }
    // Equal passwords with distinct hashes show each user got its own salt.
    EXPECT_EQ(hashes.size(), 3u) << "a fresh salt for every user";
    // Web persons 2, 3 and 5 take the new users; 4 and 9 are linked to the existing users 812 and
    // 817; 6, 7 and 8 stay without a user.
    EXPECT_EQ(Web("select id_prf, id_usr_prf from qor_profissional order by id_prf"),
              (Rows{{"2", "901"}, {"3", "902"}, {"4", "812"}, {"5", "903"}, {"6", ""}, {"7", ""}, {"8", ""},
                    {"9", "817"}}));
    // The run's report names the new users, never the password.
    EXPECT_EQ(service.Detalhes(),
              (std::vector<std::string>{"[Fluxo] Usuarios: 3 usuário(s) criado(s) com a senha inicial, que cada um "
                                        "deve trocar no primeiro acesso:",
                                        "[Fluxo] Usuarios: login maria.silva2 - MARIA DA SILVA",
                                        "[Fluxo] Usuarios: login maria.silva3 - MARIA SILVA  ",
                                        "[Fluxo] Usuarios: login ANTONIO - ANTONIO"}));
}

// The flow persons service links a web person to a flow person by name and
// birth date, whatever the flow person's document or accents say; a user
// that flow person has is the professional's, not a second account.
TEST_F(FluxoUsuario, UsersOfTheLinkedFlowPersonAreKeptHoweverTheFlowWritesThePerson) {
    // One desktop professional per case, linked to a flow person whose name and document are
    // written differently from the web person's.
    struct Case {
        int id;  // desktop professional; its web person is id - 8, flow person id + 700, user id + 800
        const char* nome;
        const char* documento;
        const char* nome_fluxo;
        const char* documento_fluxo;
    };
    // The first two cases differ from the web person in document punctuation or in accents and
    // case; the third matches exactly but has a namesake flow person with its own user.
    const Case cases[] = {
        {10, "Maria da Silva", "12345678909", "Maria da Silva", "123.456.789-09"},
        {11, "JOSE DOS SANTOS", "98765432100", "José dos Santos", "98765432100"},
        {12, "Ana Lima", "11122233344", "Ana Lima", "11122233344"},  // a namesake with a user too
    };
    for (const Case& c : cases) {
        const std::string prf = std::to_string(c.id), pes = std::to_string(c.id - 8), flx = std::to_string(c.id + 700),
                          usr = std::to_string(c.id + 800);
        // One desktop login is enough for the service to want a user for the professional.
        Desktop({"insert into profissionais (id_profissional, nome) values (" + prf + ", '" + c.nome + "')",
                 "insert into usuarios (id_usuario, id_profissional, usuario) values (" + prf + ", " + prf + ", 'u')"});
        WebExec({"insert into qor_pessoa (id_pes, tipo_pes, nome_pes, documento_pes, id_pes_flx, dskp_prf) values (" +
                     pes + ", 0, '" + c.nome + "', '" + c.documento + "', " + flx + ", " + prf + ")",
                 "insert into qor_profissional (id_prf, id_pes_prf) values (" + pes + ", " + pes + ")"});
        FlowPerson(c.id + 700, c.nome_fluxo, c.documento_fluxo, "null");
        // The linked flow person already has a user, with a login that the service would never
        // make from the name.
        FlowExec({"insert into aut_usuario (id_usr, login_usr, tipo_usr, id_pes_usr) values (" + usr + ", 'antigo" +
                  prf + "', 0, " + flx + ")"});
    }
    // Same name and document as professional 12's flow person, but not linked to it; its user must
    // not be picked.
    FlowPerson(799, "Ana Lima", "11122233344", "null");
    FlowExec({"insert into aut_usuario (id_usr, login_usr, tipo_usr, id_pes_usr) values (799, 'ana.lima', 0, 799)"});

    // No user is created, so the service found each professional's existing user.
    EXPECT_EQ(RunService<TFluxoUsuario>(provider_), "[Fluxo] Usuarios: 0 - Registro(s) Inserido(s)!");
    // Three existing users plus ana.lima: nothing was added.
    EXPECT_EQ(FlowRows("select count(*) from aut_usuario"), (Rows{{"4"}}));
    // Each professional takes the user of its own flow person (id + 800), never 799.
    EXPECT_EQ(Web("select id_prf, id_usr_prf from qor_profissional order by id_prf"),
              (Rows{{"2", "810"}, {"3", "811"}, {"4", "812"}}));
}

TEST_F(FluxoUsuario, UsersTakeThePasswordHashesMadeAheadFirst) {
    // Two professionals with a login and a document, so the run needs two hashes.
    for (const auto& [id, nome] : {std::pair{10, "Maria Silva"}, std::pair{11, "Joao Souza"}}) {
        const std::string prf = std::to_string(id), pes = std::to_string(id - 8);
        Desktop({"insert into profissionais (id_profissional, nome) values (" + prf + ", '" + nome + "')",
                 "insert into usuarios (id_usuario, id_profissional, usuario) values (" + prf + ", " + prf + ", 'u')"});
        WebExec({"insert into qor_pessoa (id_pes, tipo_pes, nome_pes, documento_pes, id_pes_flx, dskp_prf) values (" +
                     pes + ", 0, '" + nome + "', '" + prf + "', " + std::to_string(id + 600) + ", " + prf + ")",
                 "insert into qor_profissional (id_prf, id_pes_prf) values (" + pes + ", " + pes + ")"});
    }
    // One hash made outside the service for the same initial password, so the test can tell it
    // apart from one the service makes.
    const std::string ahead = crypto::GerarHashes("KUW@580", 1).at(0);

    TFluxoUsuario service(provider_);
    // Put into the store before the run, so the service takes it in place of hashing.
    service.HashesAntecipados().Guardar(ahead);
    EXPECT_EQ(RunService(service, provider_), "[Fluxo] Usuarios: 2 - Registro(s) Inserido(s)!");

    // The one made ahead, and one the service made: both fresh and valid.
    const Rows hashes = FlowRows("select senha_usr from aut_usuario order by id_usr");
    ASSERT_EQ(hashes.size(), 2u);
    // The first user created takes the stored hash.
    EXPECT_EQ(hashes[0][0], ahead);
    // The second finds the store empty and gets a hash the service made during the run.
    EXPECT_NE(hashes[1][0], ahead);
    EXPECT_EQ(hashes[1][0].substr(0, 7), "$2b$12$");
    EXPECT_TRUE(crypto::TBCrypt::CompareHash("KUW@580", hashes[1][0]));
    EXPECT_EQ(service.HashesAntecipados().Prontos(), 0u) << "used once";
}

// Destroying the service while it is still hashing ahead must not wait for every pending hash.
TEST_F(FluxoUsuario, UsersServiceDestroyedWhileHashingAheadLetsGoPromptly) {
    // A thousand professionals with a login: minutes of hashing ahead.
    Desktop({"execute block as declare n integer = 1; begin while (n <= 1000) do begin "
             "insert into profissionais (id_profissional, nome) values (:n, 'P' || :n); "
             "insert into usuarios (id_usuario, id_profissional, usuario) values (:n, :n, 'u' || :n); "
             "n = n + 1; end end"});
    // Held by unique_ptr so the test can time its destruction with reset.
    auto service = std::make_unique<TFluxoUsuario>(provider_);
    // Starts hashing ahead in the background, with no run of the service.
    service->Antecipar();
    const auto under_way = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // Waits up to two minutes for the first hash, so the destruction below happens while hashing
    // is surely under way.
    while (service->HashesAntecipados().Prontos() == 0 && std::chrono::steady_clock::now() < under_way)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GT(service->HashesAntecipados().Prontos(), 0u);

    const auto start = std::chrono::steady_clock::now();
    // The destructor must return after at most the hash in progress, not after all the remaining
    // ones.
    service.reset();
    // The hash under way, a fraction of a second; generous for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

}  // namespace
}  // namespace qor
