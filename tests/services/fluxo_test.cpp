/*
 * Runs the document-flow person and user services against the people fixture's web and desktop
 * databases, plus a temporary flow database attached to the provider. The person tests repeat
 * those of the flow fixture. The user tests cover how a desktop professional with at least one
 * login becomes a flow user. It is either linked to the user its matching flow person already
 * holds, or created under a login derived from its name, made unique with a number suffix and
 * given a bcrypt hash of the initial password. Further tests check that hashes made ahead are used
 * first, and that destroying the service stops hashing ahead promptly.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <set>
#include <thread>

#include "crypto/bcrypt.h"
#include "crypto/hash_pool.h"
#include "data/transacao_servico.h"
#include "people_fixture.h"
#include "services/fluxo_pessoa.h"
#include "services/fluxo_usuario.h"

namespace qor {
namespace {

using Rows = test::TextRows;
using test::RunService;

// The web and desktop databases of the people fixture, and a document-flow
// database whose identities stand past rows made elsewhere.
class Flow : public test::PeopleFixture {
protected:
    // The base setup runs first, so the provider exists before the flow database is attached to
    // its ConPapyrant connection.
    void SetUp() override {
        PeopleFixture::SetUp();
        flow_ = test::NewSchemaDatabase(SchemaKind::Papyrant, "flow");
        test::Attach(provider_.ConPapyrant, *flow_);
        // Identities are restarted so the rows the services generate begin at 601 and 901, as the
        // expectations assume, while hand-made rows use ids of their own choosing.
        FlowExec({"alter table doc_pessoa alter column id_pes restart with 600",
                  "alter table aut_usuario alter column id_usr restart with 900"});
    }
    // The provider outlives the document-flow database: let go of it before
    // it is dropped.
    void TearDown() override { provider_.ConPapyrant.Close(); }
    // Runs the statements in the order given on the flow connection, so a physical-data row can
    // follow its person row.
    void FlowExec(std::initializer_list<std::string> statements) {
        for (const auto& sql : statements) provider_.ConPapyrant.ExecSQL(sql);
    }
    // Reads through the flow connection; NULLs come back as empty texts, as the expectations below
    // show.
    Rows FlowRows(const std::string& sql) { return test::Rows(provider_.ConPapyrant, sql); }

    // A flow person as another product left it.
    void FlowPerson(int id, const std::string& nome, const std::string& documento, const std::string& nascimento) {
        // Values are spliced into the SQL as given: nascimento goes in unquoted, so callers pass a
        // quoted date or the word null.
        FlowExec({"insert into doc_pessoa (id_pes, tipo_pes, status_pes, documento_pes, nome_pes) values (" +
                      std::to_string(id) + ", 0, 0, '" + documento + "', '" + nome + "')",
                  "insert into doc_pessoa_fisica (id_pes_pfi, dtnasc_pfi) values (" + std::to_string(id) + ", " +
                      nascimento + ")"});
    }

    // Owns the temporary flow database. As a member, it is destroyed after TearDown has closed the
    // connection to it.
    std::unique_ptr<test::TempDatabase> flow_;
};

// The same check as the flow-fixture version, here over the people fixture's databases.
TEST_F(Flow, PersonsWithoutNaturalPersonsWriteNothing) {
    // A legal person: no physical data, so not a natural person.
    WebExec({"insert into qor_pessoa (id_pes, tipo_pes, nome_pes) values (2, 1, 'Associação Bairro Alto')"});
    EXPECT_EQ(RunService<TFluxoPessoa>(provider_), "[Fluxo] Pessoas: 0 - Registro(s) Inserido(s)!");
    EXPECT_TRUE(FlowRows("select * from doc_pessoa").empty());
    EXPECT_EQ(Web("select id_pes_flx from qor_pessoa"), (Rows{{""}}));
}

// The same cases as the flow-fixture version: 601 to 604 are made, person 3 is linked to 500, and
// legal person 5 is skipped.
TEST_F(Flow, PersonsCopiedOrLinkedWithTheirDataAndContacts) {
    WebExec({
        "insert into qor_tipo_contato values (3, 'Fax', 7)",  // no flow counterpart
        "insert into qor_pessoa (id_pes, tipo_pes, documento_pes, nome_pes, nome_fonetico_pes, status_pes) values "
        "(2, 0, '12345678909', 'Maria da Conceição', 'MARIA KONSEISAO', 1)",
        "insert into qor_pessoa_fisica (id_pes_pfi, rg_pfi, orgexprg_pfi, sexo_pfi, estadocivil_pfi, dtnasc_pfi, "
        "pisnit_pfi, inscreleitor_pfi, zonaeleitor_pfi, secaoeleitor_pfi, emissaoeleitor_pfi, nrocarteiratrab_pfi, "
        "seriecarteiratrab_pfi, ufcarteiratrab_pfi, escolaridade_pfi, cutis_pfi, nomemae_pfi, nacionalidade_pfi, "
        "naturalidade_pfi) values (2, '123456', 'SSP', 1, 3, '1980-05-17', '1701', '55', '12', '34', "
        "'2001-02-03 10:20:30', '9876', '001', 'SP', 4, 2, 'Ana', 35, 3506003)",
        "insert into qor_pessoa_contato (id_pes_pco, id_tco_pco, contato_pco) values (2, 1, '(14) 3232-1010')",
        "insert into qor_pessoa_contato (id_pes_pco, id_tco_pco, contato_pco) values (2, 2, 'maria@exemplo.com')",
        "insert into qor_pessoa_contato (id_pes_pco, id_tco_pco, contato_pco) values (2, 3, '1432321011')",
        "insert into qor_pessoa_contato (id_pes_pco, id_tco_pco, contato_pco) values (2, null, 'sem tipo')",
        // The flow database holds him already (its name upper-cased, same birth date).
        "insert into qor_pessoa (id_pes, tipo_pes, nome_pes) values (3, 0, 'José Souza')",
        "insert into qor_pessoa_fisica (id_pes_pfi, dtnasc_pfi) values (3, '1970-01-01')",
        "insert into qor_pessoa_contato (id_pes_pco, id_tco_pco, contato_pco) values (3, 1, '(14) 9999-0000')",
        // No birth date, as the persons service writes it: the flow namesake
        // without one is someone else.
        "insert into qor_pessoa (id_pes, tipo_pes, nome_pes) values (4, 0, 'Ana Lima')",
        "insert into qor_pessoa_fisica (id_pes_pfi, dtnasc_pfi) values (4, '1899-12-30')",
        "insert into qor_pessoa (id_pes, tipo_pes, nome_pes) values (5, 1, 'Associação Bairro Alto')",
        // Same name as person 3, another birth date.
        "insert into qor_pessoa (id_pes, tipo_pes, nome_pes) values (6, 0, 'José Souza')",
        "insert into qor_pessoa_fisica (id_pes_pfi, dtnasc_pfi) values (6, '1971-01-01')",
        "insert into qor_pessoa (id_pes, tipo_pes, nome_pes) values (7, 0, 'Sem Data')",
        "insert into qor_pessoa_fisica (id_pes_pfi) values (7)",
    });
    FlowPerson(500, "José Souza", "", "'1970-01-01'");
    FlowPerson(501, "ANA LIMA", "", "'1899-12-30'");
    FlowPerson(502, "SEM DATA", "", "null");

    EXPECT_EQ(RunService<TFluxoPessoa>(provider_), "[Fluxo] Pessoas: 4 - Registro(s) Inserido(s)!");
    EXPECT_EQ(Web("select id_pes, id_pes_flx from qor_pessoa order by id_pes"),
              (Rows{{"2", "601"}, {"3", "500"}, {"4", "602"}, {"5", ""}, {"6", "603"}, {"7", "604"}}));
    EXPECT_EQ(FlowRows("select id_pes, tipo_pes, status_pes, documento_pes, nome_pes, nome_fonetico_pes "
                       "from doc_pessoa where id_pes > 600 order by id_pes"),
              (Rows{{"601", "0", "1", "12345678909", "MARIA DA CONCEIÇÃO", "MARIA KONSEISAO"},
                    {"602", "0", "0", "", "ANA LIMA", ""},
                    {"603", "0", "0", "", "JOSÉ SOUZA", ""},
                    {"604", "0", "0", "", "SEM DATA", ""}}));
    // Names for the web's nationality and birthplace ids; NULLs copied as
    // empty texts, 0 and the zero date-time.
    EXPECT_EQ(FlowRows("select * from doc_pessoa_fisica where id_pes_pfi > 600 order by id_pes_pfi"),
              (Rows{{"601", "123456", "SSP", "1", "Brasil", "3", "1980-05-17 00:00:00", "Bauru", "1701", "",
                     "55", "12", "34", "2001-02-03 10:20:30", "", "9876", "001", "SP", "",
                     "1899-12-30 00:00:00", "", "4", "0", "", "2"},
                    {"602", "", "", "0", "", "0", "1899-12-30 00:00:00", "", "", "", "", "", "",
                     "1899-12-30 00:00:00", "", "", "", "", "", "1899-12-30 00:00:00", "", "0", "0", "",
                     "0"},
                    {"603", "", "", "0", "", "0", "1971-01-01 00:00:00", "", "", "", "", "", "",
                     "1899-12-30 00:00:00", "", "", "", "", "", "1899-12-30 00:00:00", "", "0", "0", "",
                     "0"},
                    {"604", "", "", "0", "", "0", "1899-12-30 00:00:00", "", "", "", "", "", "",
                     "1899-12-30 00:00:00", "", "", "", "", "", "1899-12-30 00:00:00", "", "0", "0", "",
                     "0"}}));
    // The fax and the contact without a type have no counterpart there.
    EXPECT_EQ(FlowRows("select id_pes_pco, id_tco_pco, contato_pco from doc_pessoa_contato order by id_tco_pco"),
              (Rows{{"601", "1", "(14) 3232-1010"}, {"601", "2", "maria@exemplo.com"}}));
}

// Professional 10 has no row in usuarios, so it has no login and gets no flow user.
TEST_F(Flow, UsersWithoutProfessionalsWithALoginWriteNothing) {
    Desktop({"insert into profissionais (id_profissional, nome, cpf) values (10, 'Maria Silva', '1')"});
    EXPECT_EQ(RunService<TFluxoUsuario>(provider_), "[Fluxo] Usuarios: 0 - Registro(s) Inserido(s)!");
    EXPECT_TRUE(FlowRows("select * from aut_usuario").empty());
}

// Eight professionals cover login collisions, existing users, a missing document, a blank name and
// a missing login. Each one gets a web person and a web professional.
TEST_F(Flow, UsersCreatedWithFreeLoginsOrLinkedToTheirExistingUser) {
    struct Professional {
        int id;
        const char* nome;
        const char* documento;  // nullptr: none
        bool login;
    };
    // Only these eight professionals exist on the desktop.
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
    // Web person and professional ids run from 2 to 9 in array order, which is why id_prf 2 to 9
    // appear in the expectations.
    int id_pes = 2;
    for (const Professional& p : professionals) {
        const std::string pes = std::to_string(id_pes++), prf = std::to_string(p.id);
        Desktop({"insert into profissionais (id_profissional, nome) values (" + prf + ", '" + p.nome + "')"});
        // Desktop user ids are the professional id followed by 1 or 2, e.g. 101 and 102, with
        // logins u101 and u102.
        if (p.login)
            for (int n : {1, 2})  // two logins on the desktop: one user
                Desktop({"insert into usuarios (id_usuario, id_profissional, usuario) values (" + prf +
                         std::to_string(n) + ", " + prf + ", 'u" + prf + std::to_string(n) + "')"});
        // The web person points at flow person id + 600 (610 to 617) and, through dskp_prf, at the
        // desktop professional. Its document is NULL for professional 14.
        WebExec({"insert into qor_pessoa (id_pes, tipo_pes, nome_pes, documento_pes, id_pes_flx, dskp_prf) values (" +
                     pes + ", 0, '" + p.nome + "', " + (p.documento ? fmt::format("'{}'", p.documento) : "null") +
                     ", " + std::to_string(p.id + 600) + ", " + prf + ")",
                 "insert into qor_profissional (id_prf, id_pes_prf) values (" + pes + ", " + pes + ")"});
    }
    // Mariana Silva's user holds maria.silva, the login that Maria da Silva's name gives, so the
    // new user has to take a suffix.
    FlowPerson(700, "Mariana Silva", "999", "null");
    // These flow persons share name, ignoring case, and document with professionals 12 and 17, and
    // hold users 812 and 817, which those professionals are linked to instead of getting new
    // users.
    FlowPerson(712, "JOSÉ DOS SANTOS", "333", "null");
    FlowPerson(717, "Pedro Alves", "777", "null");
    FlowExec({"insert into aut_usuario (id_usr, login_usr, tipo_usr, id_pes_usr) values (800, 'maria.silva', 0, 700)",
              "insert into aut_usuario (id_usr, login_usr, tipo_usr, id_pes_usr) values (812, 'josé.santos', 0, 712)",
              "insert into aut_usuario (id_usr, login_usr, tipo_usr, id_pes_usr) values (817, 'pedro', 0, 717)"});

    // The service is driven by hand, not through RunService, to set threads, keep the service for
    // its details and confirm the transaction.
    TFluxoUsuario service(provider_);
    // Even with two threads, ids and logins are expected in professional order.
    service.SetThreads(2);
    TTransacaoServico transacao(provider_);
    const std::string message = service.Converter().mensagem;
    // The service's writes are confirmed before the flow rows are read back.
    transacao.Confirmar();

    // Three new users are made, for professionals 10, 11 and 13. Professional 15's blank name
    // gives no login, so it is reported but not counted.
    EXPECT_EQ(message, "[Fluxo] Usuarios: 3 - Registro(s) Inserido(s)! 1 profissional(is) sem nome para o login: "
                       "sem usuário.");
    // Professional 11's name gives the same login as 10's, so it takes suffix 3 after the run's
    // own maria.silva2. The one-word name comes out upper-cased. id_pes_usr is the web person's
    // id_pes_flx.
    EXPECT_EQ(FlowRows("select id_usr, login_usr, tipo_usr, id_pes_usr from aut_usuario where id_usr > 900 "
                       "order by id_usr"),
              (Rows{{"901", "maria.silva2", "0", "610"}, {"902", "maria.silva3", "0", "611"},
                    {"903", "ANTONIO", "0", "613"}}));
    // Distinct hashes are collected to show that each user got its own salt.
    std::set<std::string> hashes;
    for (const auto& row : FlowRows("select senha_usr from aut_usuario where id_usr > 900")) {
        // A bcrypt hash is 60 characters long; the $2b$12$ prefix gives the variant and a cost of
        // 12.
        EXPECT_EQ(row[0].size(), 60u);
        EXPECT_EQ(row[0].substr(0, 7), "$2b$12$");
        EXPECT_TRUE(crypto::TBCrypt::CompareHash("KUW@580", row[0]));
        hashes.insert(row[0]);
    }
    EXPECT_EQ(hashes.size(), 3u) << "a fresh salt for every user";
    // Professionals 4 and 9 are linked to the existing users 812 and 817. Professionals 6, 7 and 8
    // (no document, blank name, no login) stay NULL.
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

// A hash stored ahead of the run goes to the first user before the service makes any itself.
TEST_F(Flow, UsersTakeThePasswordHashesMadeAheadFirst) {
    for (const auto& [id, nome] : {std::pair{10, "Maria Silva"}, std::pair{11, "Joao Souza"}}) {
        // Web person ids are 2 and 3, and each professional's own id serves as its document, so
        // both qualify for a user.
        const std::string prf = std::to_string(id), pes = std::to_string(id - 8);
        Desktop({"insert into profissionais (id_profissional, nome) values (" + prf + ", '" + nome + "')",
                 "insert into usuarios (id_usuario, id_profissional, usuario) values (" + prf + ", " + prf + ", 'u')"});
        WebExec({"insert into qor_pessoa (id_pes, tipo_pes, nome_pes, documento_pes, id_pes_flx, dskp_prf) values (" +
                     pes + ", 0, '" + nome + "', '" + prf + "', " + std::to_string(id + 600) + ", " + prf + ")",
                 "insert into qor_profissional (id_prf, id_pes_prf) values (" + pes + ", " + pes + ")"});
    }
    // One bcrypt hash of the initial password, made outside the service.
    const std::string ahead = crypto::GerarHashes("KUW@580", 1).at(0);

    TFluxoUsuario service(provider_);
    // It is stored in the service's pool before Converter runs, so it is ready when the first user
    // is written.
    service.HashesAntecipados().Guardar(ahead);
    TTransacaoServico transacao(provider_);
    EXPECT_EQ(service.Converter().mensagem, "[Fluxo] Usuarios: 2 - Registro(s) Inserido(s)!");
    transacao.Confirmar();

    // The one made ahead, and one the service made: both fresh and valid.
    const Rows hashes = FlowRows("select senha_usr from aut_usuario order by id_usr");
    ASSERT_EQ(hashes.size(), 2u);
    // The first user by id takes the stored hash unchanged; the second gets one the service made.
    EXPECT_EQ(hashes[0][0], ahead);
    EXPECT_NE(hashes[1][0], ahead);
    EXPECT_EQ(hashes[1][0].substr(0, 7), "$2b$12$");
    EXPECT_TRUE(crypto::TBCrypt::CompareHash("KUW@580", hashes[1][0]));
    // The pool is left empty: a stored hash serves one user only.
    EXPECT_EQ(service.HashesAntecipados().Prontos(), 0u) << "used once";
}

// Destroying the service while Antecipar is still hashing must not wait for the whole backlog.
TEST_F(Flow, UsersServiceDestroyedWhileHashingAheadLetsGoPromptly) {
    // A thousand professionals with a login: minutes of hashing ahead.
    Desktop({"execute block as declare n integer = 1; begin while (n <= 1000) do begin "
             "insert into profissionais (id_profissional, nome) values (:n, 'P' || :n); "
             "insert into usuarios (id_usuario, id_profissional, usuario) values (:n, :n, 'u' || :n); "
             "n = n + 1; end end"});
    // Held in a unique_ptr so the test decides, and times, when it is destroyed.
    auto service = std::make_unique<TFluxoUsuario>(provider_);
    // Starts hashing ahead; no transaction or Converter call follows.
    service->Antecipar();
    // Waits up to two minutes, polling every 20 ms, until at least one hash is ready, which shows
    // hashing is under way.
    const auto under_way = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (service->HashesAntecipados().Prontos() == 0 && std::chrono::steady_clock::now() < under_way)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GT(service->HashesAntecipados().Prontos(), 0u);

    const auto start = std::chrono::steady_clock::now();
    // The destructor has to stop the pending work; with a thousand hashes to make, waiting for all
    // of them would take minutes.
    service.reset();
    // The hash under way, a fraction of a second; generous for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

}  // namespace
}  // namespace qor
