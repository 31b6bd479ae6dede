/*
 * Runs the converter program named by QOR_CONVERSOR as a child process, with a configuration over
 * five temporary databases. Each test checks the exit code, standard output and error, the record
 * folders left behind and the rows in the databases. The Commands fixture gives each test its own
 * working folder beside the web database and writes a TOML configuration naming all five
 * databases. It runs the program through the shell with output sent to files, which it reads and
 * deletes. Tests cover run, check, recover, resume, reconcile, diagnose and help, with faults
 * planted by changing schemas, the configuration, the run's record, or an environment variable
 * that ends the program inside a commit. Every password written is collected so any output can be
 * searched for it.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "data/web_catalog.h"
#include "db/limbo.h"
#include "db/statement.h"
#include "reconciliation/mapa_lido.h"
#include "run/carriers.h"
#include "run/mapa_sqlite.h"
#include "support/five_databases.h"

namespace qor {
namespace {

namespace fs = std::filesystem;

// code is the program's exit status, or -1 when the shell did not exit normally.
struct Outcome {
    int code;
    std::string out, err;
};

// Reads the whole file into one string in a single stream insertion.
std::string Read(const fs::path& file) {
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

// The text of every run record under a folder.
std::string ReadRecords(const fs::path& folder) {
    // Joins the text of every file directly inside each "conversao-" folder, so tests can search a
    // run's record without knowing the folder's full name.
    std::string text;
    for (const auto& record : fs::directory_iterator(folder))
        if (record.is_directory() && record.path().filename().string().starts_with("conversao-"))
            for (const auto& file : fs::directory_iterator(record)) text += Read(file.path());
    return text;
}

// The command line, run for real in its own working folder.
class Commands : public ::testing::Test {
protected:
    // The folder is named after the web database's file stem and sits beside it, so each fixture's
    // folder follows its own databases.
    void SetUp() override {
        dir_ = fs::path(dbs_.web->Path()).parent_path() / ("cmd-" + fs::path(dbs_.web->Path()).stem().string());
        fs::create_directories(dir_);
    }
    // Removes the working folder with every run record, diagnose folder and config file written in
    // it.
    void TearDown() override { fs::remove_all(dir_); }

    // A configuration naming the five test databases, plus extra lines; with
    // APasswordEnv, each password is named by an environment variable of
    // that prefix instead of written in the file.
    fs::path Config(const std::string& municipio = "municipio = \"São Paulo - SP\"\n", const std::string& extra = "",
                    const std::string& APasswordEnv = "") {
        // The municipality line comes first; passing "" leaves it out entirely. The sections
        // follow in a fixed order, with papyrant last, which the port test relies on.
        std::string text = municipio;
        const std::pair<const char*, const test::TempDatabase*> sections[] = {
            {"desktop", dbs_.desktop.get()},       {"fotos", dbs_.fotos.get()},       {"web", dbs_.web.get()},
            {"fileserver", dbs_.fileserver.get()}, {"papyrant", dbs_.papyrant.get()},
        };
        for (const auto& [name, database] : sections) {
            const auto params = database->Params();
            // With APasswordEnv "QOR_TESTE_SENHA_" the web section reads password_env =
            // "QOR_TESTE_SENHA_web". The variable is set in this process so the child program
            // inherits it.
            const std::string password = APasswordEnv.empty() ? "password = \"" + *params.Get("Password") + "\""
                                                              : "password_env = \"" + APasswordEnv + name + "\"";
            if (!APasswordEnv.empty()) ::setenv((APasswordEnv + name).c_str(), params.Get("Password")->c_str(), 1);
            text += std::string("\n[") + name + "]\npath = \"" + database->Path() + "\"\nuser = \"" +
                    *params.Get("User_Name") + "\"\n" + password + "\nport = " + *params.Get("Port") + "\n";
            // Collected in both modes, and accumulated across calls within a test, so
            // ExpectNoPassword covers every password any config of the test used.
            passwords_.push_back(*params.Get("Password"));
        }
        const fs::path file = dir_ / "conversao.toml";
        std::ofstream(file) << text << extra;
        // Owner-only permissions keep the program from warning that the file holding passwords is
        // readable by others; the environment test adds group and other read to trigger that
        // warning.
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        return file;
    }

    Outcome Run(const std::string& command, const fs::path& config) {
        // The config path is single-quoted so the shell takes it as one argument.
        return RunArgs(command + " --config '" + config.string() + "'");
    }

    Outcome RunArgs(const std::string& args) {
        // QOR_CONVERSOR is a string literal joined to its neighbours at compile time. The program
        // runs in dir_, where its records land, with stdout and stderr sent to files.
        const std::string line = "cd '" + dir_.string() + "' && '" QOR_CONVERSOR "' " + args + " > out.txt 2> err.txt";
        const int status = std::system(line.c_str());
        // std::system returns a wait status; WEXITSTATUS gives the code only when the shell exited
        // normally.
        Outcome result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Read(dir_ / "out.txt"), Read(dir_ / "err.txt")};
        // Deleted so the next command in the same test starts from fresh output files, and so
        // ReadRecords never sees them.
        fs::remove(dir_ / "out.txt");
        fs::remove(dir_ / "err.txt");
        return result;
    }

    void ExpectNoPassword(const std::string& text) {
        // Each collected password must be absent from the given text.
        for (const auto& password : passwords_) EXPECT_EQ(text.find(password), std::string::npos);
    }

    // Runs one statement on the web database, used to plant schema and row changes before a
    // command.
    void Web(const std::string& sql) { dbs_.web->Exec({sql}); }

    // A fresh set of five databases for each test, because gtest builds a new fixture object per
    // test.
    test::FiveDatabases dbs_{"commands"};
    fs::path dir_;
    std::vector<std::string> passwords_;
};

TEST_F(Commands, CleanRunExitsZeroWithTheLogOnStdoutAndLeavesItsRecord) {
    // An empty desktop database still converts: a clean run exits 0, writes its log on stdout and
    // prints its record path on stderr.
    const Outcome run = Run("run", Config());
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("] - Conversão Iniciada\n"), 9u) << run.out;
    EXPECT_NE(run.out.find("] - Conversão Finalizada\n"), std::string::npos);
    EXPECT_TRUE(run.out.ends_with("\nConversão finalizada com sucesso!\n")) << run.out;
    EXPECT_NE(run.err.find("Registro da conversão: "), std::string::npos);

    const std::string record = ReadRecords(dir_);
    // The record's report must say the run succeeded, and neither it nor the output may hold a
    // password.
    EXPECT_NE(record.find("\"resultado\": \"sucesso\""), std::string::npos) << record;
    ExpectNoPassword(run.out + run.err + record);
}

// reconcile, run where the run left its record, compares each converted
// record with its desktop source through the run's map: it passes on the
// clean run, and a name changed in the web fails it naming the person on
// both sides, in the report and in the record's CSV; where no record of the
// web database is, it says so.
TEST_F(Commands, ReconcileComparesEachRecordThroughTheRunsMap) {
    // One desktop person, so the reconciliation has exactly one person to compare.
    dbs_.desktop->Exec({"insert into pessoa (id_pessoa, nome, id_familia) values (1, 'MARIA DA SILVA', 0)"});
    const fs::path config = Config();
    ASSERT_EQ(Run("run", config).code, 0);

    // Run in the same working folder, where the run left its record.
    const Outcome limpa = Run("reconcile", config);
    EXPECT_EQ(limpa.code, 0) << limpa.out << limpa.err;
    EXPECT_NE(limpa.out.find("[ok]    Pessoas (nome, nascimento, documento, sexo, família, rendas): 1 registro(s)"),
              std::string::npos)
        << limpa.out;

    // Changes the converted name in the web; reconcile must exit 6 and quote both values, with
    // desktop key 1 and web key 2.
    Web("update qor_pessoa set nome_pes = 'MARIA DA SILVA SOUZA' where nome_pes = 'MARIA DA SILVA'");
    const Outcome divergente = Run("reconcile", config);
    EXPECT_EQ(divergente.code, 6) << divergente.out << divergente.err;
    EXPECT_NE(divergente.out.find("pessoa desktop 1, web 2, nome: desktop \"MARIA DA SILVA\", web \"MARIA DA SILVA "
                                  "SOUZA\""),
              std::string::npos)
        << divergente.out;
    std::string csv;
    // The record folder's full name is not known, so every entry is searched for the CSV of the
    // pessoas check.
    for (const auto& pasta : fs::directory_iterator(dir_))
        if (fs::exists(pasta.path() / "conciliacao" / "divergencias-pessoas.csv"))
            csv = Read(pasta.path() / "conciliacao" / "divergencias-pessoas.csv");
    EXPECT_NE(csv.find("\"pessoa\";\"1\";\"2\";\"nome\";\"MARIA DA SILVA\";\"MARIA DA SILVA SOUZA\""),
              std::string::npos)
        << csv;

    // Removes every record folder so reconcile finds no record of this web database; it then exits
    // 1 and says so on stderr.
    for (const auto& pasta : fs::directory_iterator(dir_))
        if (pasta.is_directory()) fs::remove_all(pasta.path());
    const Outcome semRegistro = Run("reconcile", config);
    EXPECT_EQ(semRegistro.code, 1);
    EXPECT_NE(semRegistro.err.find("Nenhum registro de conversão da base web"), std::string::npos) << semRegistro.err;
}

// Everything converted and committed, but a file of the file server does
// not match its MD5: the run says the data is in and where to look.
TEST_F(Commands, RunWhoseReconciliationFailsSaysItConvertedAndExitsSix) {
    // A file row written straight into the file server before the run, so the conversion itself
    // succeeds but the reconciliation that follows does not.
    dbs_.fileserver->Exec(
        {"insert into gr_arquivos (nome_arq, tamanho_arq, hash_arq, conteudo_arq) values "
         "('alheio', 1, '00000000000000000000000000000000', x'00')"});
    const Outcome run = Run("run", Config());
    // Exit 6: every service committed, and the closing message points to the record's
    // conciliacao.txt.
    EXPECT_EQ(run.code, 6) << run.out << run.err;
    EXPECT_NE(run.out.find("\nConversão finalizada: todos os serviços gravaram seus registros, mas a conciliação "
                           "encontrou diferenças sem explicação ou condições violadas. Veja " +
                           dir_.string() + "/conversao-"),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(run.out.ends_with("/conciliacao.txt antes de liberar a base.\n")) << run.out;

    const std::string record = ReadRecords(dir_);
    // The record still says the run succeeded, and it names the failed check.
    EXPECT_NE(record.find("\"resultado\": \"sucesso\""), std::string::npos) << record;
    EXPECT_NE(record.find("[FALHA] todo arquivo está numa pasta existente"), std::string::npos) << record;
}

TEST_F(Commands, StartWithoutMunicipalityIsRefused) {
    // Config("") writes no municipality line, and the run is refused with exit 2 and only that
    // message on stdout.
    const Outcome run = Run("run", Config(""));
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "Informe um município para iniciar a conversão\n");
}

TEST_F(Commands, FailedServiceExitsThreeAndNamesTheService) {
    // The web neighbourhood name column is cut to 3 characters, so 'Centro' (6) cannot be written
    // and the Bairro service fails with exit 3.
    dbs_.desktop->Exec({"insert into bairro (id_bairro, descricao) values (1, 'Centro')"});
    Web("alter table qor_bairro drop descricao_bai, add descricao_bai varchar(3)");
    const Outcome run = Run("run", Config());
    EXPECT_EQ(run.code, 3) << run.out << run.err;
    EXPECT_NE(run.out.find("\nConvertendo: Bairro\n"), std::string::npos) << run.out;
    EXPECT_TRUE(run.out.ends_with("\nConversão finalizada com erro no serviço Bairro. Veja o log da conversão.\n"))
        << run.out;
}

TEST_F(Commands, LeftoverCarrierFailsCheckAndRunUntilRecovered) {
    // Adds a temporary carrier column as an interrupted run would leave it.
    Web("alter table qor_pessoa add id_dskp integer");
    const fs::path config = Config();

    // check exits 5 and still reports its other lines; only the leftover column fails.
    const Outcome check = Run("check", config);
    EXPECT_EQ(check.code, 5);
    EXPECT_NE(check.out.find("[ok]    conexão desktop"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("[ok]    base web em branco"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("[FALHA] A base do QOR Web ainda tem colunas temporárias de uma conversão "
                             "interrompida: qor_pessoa.id_dskp."),
              std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find("[ok]    município 3550308: São Paulo - SP"), std::string::npos) << check.out;

    // run refuses with exit 2 before converting anything.
    const Outcome run = Run("run", config);
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.out.find("interrompida: qor_pessoa.id_dskp. Nenhuma tabela"), std::string::npos) << run.out;

    // recover drops the column and says the web database is blank again; a second check then
    // passes with no failed line.
    const Outcome recover = Run("recover", config);
    EXPECT_EQ(recover.code, 0) << recover.err;
    EXPECT_EQ(recover.out,
              "Removida: qor_pessoa.id_dskp\nA base do QOR Web está em branco: a conversão pode ser iniciada "
              "novamente.\n");

    const Outcome again = Run("check", config);
    EXPECT_EQ(again.code, 0) << again.out;
    EXPECT_EQ(again.out.find("[FALHA]"), std::string::npos);
}

// A run that fails at a middle service leaves the earlier services' rows:
// check and a new run refuse, naming the table (check says the run may be
// resumed); recover, which abandons it, drops the carriers, names from the
// run's record the tables holding rows, and deletes nothing.
TEST_F(Commands, RunFailedMidwayIsRefusedUntilTheBlankDatabaseIsRestored) {
    // Two neighbourhoods and one unit: Bairro commits its 2 rows before Unidade runs.
    dbs_.desktop->Exec({"insert into bairro (id_bairro, descricao) values (1, 'Centro')",
                        "insert into bairro (id_bairro, descricao) values (2, 'Vila Nova')",
                        "insert into unidade (id_unidade, nome, tipo) values (1, 'Centro de Referência', 'CRAS')"});
    // 'Centro de Referência' is longer than 5 characters, so the Unidade service fails after the
    // neighbourhoods committed.
    Web("alter table qor_unidades drop nome_uni, add nome_uni varchar(5)");
    const fs::path config = Config();

    const Outcome failed = Run("run", config);
    EXPECT_EQ(failed.code, 3) << failed.out << failed.err;
    EXPECT_NE(failed.out.find("erro no serviço Unidade"), std::string::npos) << failed.out;

    // check must name the table that already holds converted rows, the leftover carriers, and the
    // service the run may resume from.
    const Outcome check = Run("check", config);
    EXPECT_EQ(check.code, 5);
    EXPECT_NE(check.out.find("[FALHA] base web não está em branco: A tabela qor_bairro tem 2 registro(s) "
                             "convertido(s): uma nova conversão gravaria os mesmos registros outra vez. Restaure a "
                             "base do QOR Web em branco a partir da sua cópia de segurança"),
              std::string::npos)
        << check.out;
    // The failed run kept its carriers, and may be resumed instead.
    EXPECT_NE(check.out.find("[FALHA] A base do QOR Web ainda tem colunas temporárias de uma conversão "
                             "interrompida: qor_familia.id_dskp, "),
              std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find(") parou e pode ser retomada a partir do serviço Unidade"), std::string::npos)
        << check.out;

    // recover exits 2. It drops every carrier, names from the run's record the tables holding
    // rows, and deletes none of them.
    const Outcome recover = Run("recover", config);
    EXPECT_EQ(recover.code, 2) << recover.out << recover.err;
    std::string removed;
    // Built from TemporaryCarriers, so recover must list every carrier, one per line, in that
    // order.
    for (const auto& carrier : TemporaryCarriers()) removed += "Removida: " + carrier.Name() + "\n";
    EXPECT_EQ(recover.out, removed);
    EXPECT_NE(recover.err.find(") gravou registros antes de falhar no serviço Unidade:\n"
                               "  qor_bairro tem 2 registro(s) convertido(s) (Bairro)\n"),
              std::string::npos)
        << recover.err;
    EXPECT_NE(recover.err.find("Nenhum registro convertido foi apagado. Restaure a base do QOR Web em branco"),
              std::string::npos)
        << recover.err;
    // Both neighbourhood rows remain after recover.
    EXPECT_EQ(test::Rows(*dbs_.web->Connect(), "select count(*) from qor_bairro"),
              (std::vector<std::vector<std::string>>{{"2"}}));

    // A new run is refused with exit 2 and writes nothing; the count stays at 2.
    const Outcome again = Run("run", config);
    EXPECT_EQ(again.code, 2) << again.out;
    EXPECT_NE(again.out.find("A tabela qor_bairro tem 2 registro(s) convertido(s)"), std::string::npos) << again.out;
    EXPECT_EQ(test::Rows(*dbs_.web->Connect(), "select count(*) from qor_bairro"),
              (std::vector<std::vector<std::string>>{{"2"}}));
}

// After a finished run the database is simply converted: check does not
// take the columns the run keeps for leftovers, and recover refuses.
TEST_F(Commands, FinishedRunIsConvertedNotInterrupted) {
    // One neighbourhood, converted by a run that finishes clean.
    dbs_.desktop->Exec({"insert into bairro (id_bairro, descricao) values (1, 'Centro')"});
    const fs::path config = Config();
    ASSERT_EQ(Run("run", config).code, 0);

    // check fails only because the database now holds rows; it must not call the run interrupted.
    const Outcome check = Run("check", config);
    EXPECT_EQ(check.code, 5);
    EXPECT_NE(check.out.find("[FALHA] base web não está em branco: A tabela qor_bairro tem 1 registro(s)"),
              std::string::npos)
        << check.out;
    EXPECT_EQ(check.out.find("interrompida"), std::string::npos) << check.out;

    // recover refuses a finished run with exit 2, and the column checked below is still in the web
    // schema afterwards.
    const Outcome recover = Run("recover", config);
    EXPECT_EQ(recover.code, 2);
    EXPECT_NE(recover.err.find("terminou com sucesso"), std::string::npos) << recover.err;
    EXPECT_TRUE(TWebCatalog::Read(*dbs_.web->Connect()).HasColumn("qor_agenda", "id_cnv"));
}

// The run's services counted "before today" with the day the run started;
// reconcile, on whatever later day, takes that day from the run's record.
TEST_F(Commands, ReconcileCountsWithTheRunsDayFromItsRecord) {
    // A PAIF participation at a reference centre that started yesterday.
    dbs_.desktop->Exec({"insert into unidade (id_unidade, nome, tipo) values (1, 'CRAS NORTE', 'CRAS')",
                        "insert into familia (id_familia, dt_cadastro) values (1, '2020-01-01')",
                        "insert into pessoa (id_pessoa, nome, id_familia, data_nascimento, flag_responsavel) values "
                        "(1, 'ANA LIMA', 1, '1980-01-01', 'S')",
                        "insert into projeto (id_projeto, projeto, tipo_suas) values (1, 'PAIF', 1)",
                        "insert into projeto_familia_pessoa (id_projeto, id_pessoa, dt_inicio, id_unidade) values "
                        "(1, 1, current_date - 1, 1)"});
    // The participation began the day before the run, so the clean run's reconciliation passes.
    const fs::path config = Config();
    const Outcome run = Run("run", config);
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    const Outcome reconcile = Run("reconcile", config);
    EXPECT_EQ(reconcile.code, 0) << reconcile.out << reconcile.err;

    // Had the run started the day before, that participation would not have
    // started before its day: the record's day, not the clock's, decides.
    fs::path report;
    for (const auto& entry : fs::directory_iterator(dir_))
        if (entry.path().filename().string().starts_with("conversao-")) report = entry.path() / "relatorio.json";
    // Rewrites the record's inicio to the last second of the previous day, with the local offset.
    // The participation's start then falls on the run's day instead of before it, and the
    // monthly-report check fails with exit 6.
    nlohmann::json record = nlohmann::json::parse(Read(report));
    const std::time_t ontem = std::time(nullptr) - 24 * 3600;
    std::tm local{};
    localtime_r(&ontem, &local);
    char inicio[32];
    std::strftime(inicio, sizeof inicio, "%Y-%m-%dT23:59:59%z", &local);
    record["inicio"] = inicio;
    std::ofstream(report) << record.dump(2);
    const Outcome dayBefore = Run("reconcile", config);
    EXPECT_EQ(dayBefore.code, 6) << dayBefore.out << dayBefore.err;
    EXPECT_NE(dayBefore.out.find("[FALHA] Acompanhamentos do RMA"), std::string::npos) << dayBefore.out;

    // Without the record there is no day to count with.
    fs::remove_all(report.parent_path());
    const Outcome noRecord = Run("reconcile", config);
    EXPECT_EQ(noRecord.code, 1);
    EXPECT_TRUE(noRecord.err.starts_with("Nenhum registro de conversão da base web " + dbs_.web->Path() + " em "))
        << noRecord.err;
    EXPECT_NE(noRecord.err.find(" diz o dia da conversão: rode o reconcile na pasta em que a conversão deixou o seu "
                                "registro"),
              std::string::npos)
        << noRecord.err;
}

TEST_F(Commands, CheckNamesAMissingWebColumn) {
    // A column the run needs, dropped from the web schema: check exits 5 and names it as
    // table.column.
    Web("alter table qor_familia drop renda_percapta");
    const Outcome check = Run("check", Config());
    EXPECT_EQ(check.code, 5);
    EXPECT_NE(check.out.find("[FALHA] faltam na base web: qor_familia.renda_percapta\n"), std::string::npos)
        << check.out;
}

// Each side database is checked for what the run uses in it, and run
// refuses a database of another kind before writing anything.
TEST_F(Commands, CheckAndRunNameWhatASideDatabaseLacks) {
    // A column dropped from the desktop schema: check names it, while the photos, file-server and
    // document-flow checks still pass.
    dbs_.desktop->Exec({"alter table pessoa drop nis"});
    const fs::path config = Config();
    const Outcome check = Run("check", config);
    EXPECT_EQ(check.code, 5);
    EXPECT_NE(check.out.find("[FALHA] faltam na base desktop: pessoa.nis\n"), std::string::npos) << check.out;
    for (const char* base : {"fotos", "file server", "fluxo de documentos"})
        EXPECT_NE(check.out.find(std::string("[ok]    a base ") + base +
                                 " tem as tabelas e colunas que a conversão usa nela\n"),
                  std::string::npos)
            << check.out;

    // run refuses with exit 2 and the exact message on stdout, and it leaves no carrier column in
    // the web database.
    const Outcome run = Run("run", config);
    EXPECT_EQ(run.code, 2) << run.out << run.err;
    EXPECT_EQ(run.out, "O banco informado como QOR Desktop (" + dbs_.desktop->Path() +
                           ") não é um banco do QOR Desktop: faltam nele pessoa.nis, que a conversão usa.\n"
                           "Verifique se o caminho aponta para o banco do QOR Desktop.\n");
    EXPECT_TRUE(LeftoverCarriers(TWebCatalog::Read(*dbs_.web->Connect())).empty());
}

TEST_F(Commands, BadConfigurationNamesTheLineAndNeverShowsThePassword) {
    const struct {
        std::string municipio, extra, message;
    } cases[] = {
        {"municipio = \"São Paulo - SP\"\n", "[extra]\n", "conversao.toml:32: chave desconhecida \"extra\""},
        {"municipio = 3550308\npasword = \"x\"\n", "", "conversao.toml:2: chave desconhecida \"pasword\""},
        {"municipio = 1\n", "", "O município 1 não está na lista de municípios do QOR Web"},
        {"municipio = \"São Paulo - SP\"\n[desktop]\npassword = \"s3gr3d0\n", "", "conversao.toml:3:"},
    };
    for (const auto& c : cases) {
        const Outcome run = Run("run", Config(c.municipio, c.extra));
        EXPECT_EQ(run.code, 1) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("s3gr3d0"), std::string::npos) << run.err;
        ExpectNoPassword(run.out + run.err);
    }
}

TEST_F(Commands, HelpIsPortugueseWithAnExampleAndTheExitCodes) {
    // Top-level help exits 0 and must not list the probe subcommand.
    const Outcome help = RunArgs("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("Uso: "), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("Subcomandos:"), std::string::npos) << help.out;
    EXPECT_EQ(help.out.find("probe"), std::string::npos) << help.out;  // for the development scripts only
    // Each subcommand's help has a usage example and the exit codes, and none of the listed
    // English words.
    for (const char* command : {"run", "check", "recover", "phonetic"}) {
        const Outcome sub = RunArgs(std::string(command) + " --help");
        EXPECT_EQ(sub.code, 0) << command;
        EXPECT_NE(sub.out.find(std::string("Exemplo:\n  qor-conversor ") + command), std::string::npos) << sub.out;
        EXPECT_NE(sub.out.find("Códigos de saída:\n  0  "), std::string::npos) << sub.out;
        for (const char* english : {"Usage", "Options", "Print this help", "REQUIRED"})
            EXPECT_EQ(sub.out.find(english), std::string::npos) << english << " in\n" << sub.out;
    }
    // Bad command lines exit 1 with exactly the given message on stderr.
    const struct {
        std::string args, message;
    } wrong[] = {
        {"run", "Falta a opção obrigatória --config. Use --help para ver as opções.\n"},
        {"run --config", "A opção --config precisa de um valor (e de um só). Use --help para ver as opções.\n"},
        {"converter", "Argumento não esperado: converter. Use --help para ver as opções.\n"},
    };
    for (const auto& w : wrong) {
        const Outcome run = RunArgs(w.args);
        EXPECT_EQ(run.code, 1) << w.args;
        EXPECT_EQ(run.err, w.message);
    }
}

TEST_F(Commands, AConnectionThatFailsIsNamedWithItsServerPortAndPath) {
    fs::path config = Config();
    std::string text = Read(config);
    // Every section may share one server port, so rfind picks the last "port = …" line, which
    // belongs to papyrant, the last section Config writes.
    const std::string port = "port = " + *dbs_.papyrant->Params().Get("Port");
    text.replace(text.rfind(port), port.size(), "port = 1");  // the last section: [papyrant]
    std::ofstream(config) << text;
    const Outcome run = Run("run", config);
    EXPECT_EQ(run.code, 1);
    // The message must start stderr (offset 0) and name the role, server, port 1 and path of that
    // connection.
    EXPECT_EQ(run.err.find("Não foi possível conectar ao banco fluxo de documentos (servidor 127.0.0.1, porta 1, "
                           "caminho " + dbs_.papyrant->Path() + ").\nNenhum servidor Firebird respondeu nesse endereço e porta: o nome do servidor é desconhecido, ele está parado ou a porta é outra.\nVerifique se o servidor Firebird está em "
                           "execução nesse endereço e se a porta está correta.\n\nDetalhe do servidor: "),
              0u)
        << run.err;
    ExpectNoPassword(run.out + run.err);
}

// A wrong password on any of the five connections: check fails that
// connection's line and run stops before writing anything, both naming the
// connection and what to check, neither showing a password.
TEST_F(Commands, AWrongPasswordIsNamedByCheckAndRunForEachConnection) {
    // The good config, read once. Each case breaks one section's password in a copy of it.
    const std::string good = Read(Config());
    const std::string wrong = "senha-errada-7431";
    const struct {
        const char* section;
        const char* role;
    } cases[] = {{"desktop", "desktop"},
                 {"fotos", "fotos"},
                 {"web", "web"},
                 {"fileserver", "file server"},
                 {"papyrant", "fluxo de documentos"}};
    for (const auto& c : cases) {
        std::string text = good;
        // Finds the section's header, then the first `password = "` after it; 12 is the length of
        // `password = "`, so from is the first character of the value.
        const auto from = text.find("password = \"", text.find(std::string("[") + c.section + "]")) + 12;
        text.replace(from, text.find('"', from) - from, wrong);
        const fs::path config = dir_ / "senha-errada.toml";
        std::ofstream(config) << text;
        // Owner-only permissions, as in Config, so no readability warning changes check's output.
        fs::permissions(config, fs::perms::owner_read | fs::perms::owner_write);
        const std::string failure = std::string("Não foi possível conectar ao banco ") + c.role + " (servidor ";
        const std::string what =
            ").\nO servidor Firebird não aceitou o usuário e a senha informados.\nVerifique o usuário e a senha.\n";

        // check exits 5 with that connection's failed line and the reason after it, while its
        // other checks, such as the writable record folder, still pass.
        const Outcome check = Run("check", config);
        EXPECT_EQ(check.code, 5) << c.section;
        const auto line = check.out.find("[FALHA] " + failure);
        EXPECT_NE(line, std::string::npos) << check.out;
        EXPECT_NE(check.out.find(what, line), std::string::npos) << check.out;
        EXPECT_NE(check.out.find("[ok]    pasta do registro da conversão " + dir_.string() + ": pode ser gravada\n"),
                  std::string::npos)
            << check.out;

        // run exits 1 with stderr starting with the same failure and nothing on stdout.
        const Outcome run = Run("run", config);
        EXPECT_EQ(run.code, 1) << c.section;
        EXPECT_EQ(run.err.find(failure), 0u) << run.err;
        EXPECT_NE(run.err.find(what), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");

        ExpectNoPassword(check.out + check.err + run.out + run.err);
        EXPECT_EQ((check.out + check.err + run.out + run.err).find(wrong), std::string::npos);
    }
    // No case left a carrier column in the web database.
    EXPECT_TRUE(LeftoverCarriers(TWebCatalog::Read(*dbs_.web->Connect())).empty());
}

}  // namespace
}  // namespace qor

namespace qor {
namespace {

// Passwords kept out of the file, and a file holding them that others can read.
TEST_F(Commands, PasswordsComeFromTheEnvironmentAndAReadableFileHoldingThemIsWarnedOf) {
    // Every password comes from QOR_TESTE_SENHA_<section>: check passes with exit 0 and no
    // warning.
    const Outcome fromEnvironment = Run("check", Config("municipio = \"São Paulo - SP\"\n", "", "QOR_TESTE_SENHA_"));
    EXPECT_EQ(fromEnvironment.code, 0) << fromEnvironment.out << fromEnvironment.err;
    EXPECT_EQ(fromEnvironment.out.find("[aviso]"), std::string::npos) << fromEnvironment.out;

    ::unsetenv("QOR_TESTE_SENHA_fotos");
    // Reuses the file just written with the fotos variable unset; check exits 1 and names the
    // section and the variable.
    const Outcome missing = Run("check", dir_ / "conversao.toml");
    EXPECT_EQ(missing.code, 1) << missing.out << missing.err;
    EXPECT_NE(missing.err.find("[fotos] password_env: a variável de ambiente QOR_TESTE_SENHA_fotos não está definida"),
              std::string::npos)
        << missing.err;

    // Rewrites conversao.toml with the passwords in it, then lets group and others read it: check
    // still exits 0 but warns about the file.
    const fs::path readable = Config();
    fs::permissions(readable, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
    const Outcome check = Run("check", readable);
    EXPECT_EQ(check.code, 0) << check.out;
    EXPECT_NE(check.out.find("[aviso]  Aviso: o arquivo de configuração " + readable.string() +
                             " guarda senhas e pode ser lido por outros usuários"),
              std::string::npos)
        << check.out;
    ExpectNoPassword(check.out + check.err);
}

}  // namespace
}  // namespace qor

namespace qor {
namespace {

// A run whose program ends between the two phases of a service's commit: at
// the decision, or once 0, 1 or 2 of the web, file-server and document-flow
// databases committed. recover settles every part as the run decided, so the
// three databases agree: the service is wholly there, or wholly absent.
class CommitFaults : public Commands, public ::testing::WithParamInterface<const char*> {};

// One desktop person with one attachment, whose bytes are in the photos database, so the Pessoa
// service writes to both the web and the file server.
TEST_P(CommitFaults, RecoverLeavesNoLimboAndTheDatabasesAgree) {
    dbs_.desktop->Exec({"insert into pessoa (id_pessoa, nome, id_familia) values (1, 'MARIA DA SILVA', 0)",
                        "insert into documento_anexo (id_anexo, id_pessoa, observacao, extensao) "
                        "values (1, 1, 'RG', '.jpg')"});
    dbs_.fotos->Exec({"insert into anexos (id_anexo, anexo) values (1, x'FFD8FFE0')"});
    // Passed to the child through QOR_TESTE_FIM_NO_COMMIT: the Pessoa service, then where in its
    // commit the program ends. The variable is unset right after, so later commands run normally.
    const std::string point = std::string("Pessoa:") + GetParam();
    const fs::path config = Config();
    ::setenv("QOR_TESTE_FIM_NO_COMMIT", point.c_str(), 1);
    const Outcome run = Run("run", config);
    ::unsetenv("QOR_TESTE_FIM_NO_COMMIT");
    // 97 is the exit code this test expects when the program ends at that point.
    ASSERT_EQ(run.code, 97) << run.out << run.err;
    // The program died before writing its record; the log it kept as it went is there.
    const std::string records = ReadRecords(dir_);
    // The log written as the run went is in the record, but the report with its resultado was
    // never written.
    EXPECT_NE(records.find("Pessoas: 2 - Registro(s) Convertido(s)!"), std::string::npos) << records;
    EXPECT_EQ(records.find("\"resultado\""), std::string::npos) << records;

    const Outcome recover = Run("recover", config);
    EXPECT_NE(recover.out.find("Transação em limbo resolvida"), std::string::npos) << recover.out << recover.err;
    // Only the "decisao" point ends before the decision, so its parts are undone; after the
    // decision they are confirmed, however many databases had committed.
    const bool decided = point != "Pessoa:decisao";
    EXPECT_NE(recover.out.find(decided ? " confirmada, como a conversão" : " desfeita, como a conversão"),
              std::string::npos)
        << recover.out;
    // No transaction may stay in limbo in any of the three databases.
    for (const test::TempDatabase* db : {dbs_.web.get(), dbs_.fileserver.get(), dbs_.papyrant.get()}) {
        auto connection = db->Connect();
        EXPECT_TRUE(db::ListLimbo(*connection).empty()) << db->Path();
    }
    const auto count = [](const test::TempDatabase& db, const char* sql) {
        return db::Select(*db.Connect(), db::ParseNamedParams(sql), {}).rows[0][0].AsInt64();
    };
    // The web person and the file-server file are both present or both absent.
    const std::int64_t persons = count(*dbs_.web, "select count(*) from qor_pessoa where nome_pes = 'MARIA DA SILVA'");
    const std::int64_t files = count(*dbs_.fileserver, "select count(*) from gr_arquivos");
    EXPECT_EQ(persons, decided ? 1 : 0);
    EXPECT_EQ(files, decided ? 1 : 0);

    // The service's part of the conversion map agrees with the databases.
    EXPECT_NE(recover.out.find(std::string("parte de Pessoa: ") + (decided ? "confirmada" : "descartada")),
              std::string::npos)
        << recover.out;
    // Each record folder holding a map must have no part left pending, and its person and file
    // entries agree with the databases.
    for (const auto& pasta : fs::directory_iterator(dir_)) {
        const fs::path arquivo = pasta.path() / TMapaSqlite::kArquivo;
        if (!fs::exists(arquivo)) continue;
        EXPECT_TRUE(TMapaSqlite::Abrir(arquivo)->PartesGravadas().empty());
        const TMapaLido mapa(arquivo);
        EXPECT_EQ(mapa.Entradas(entidade::kPessoa).size(), decided ? 1u : 0u);
        EXPECT_EQ(mapa.Entradas(entidade::kArquivo).size(), decided ? 1u : 0u);
    }
}

// Test names must be identifiers: "decisao" becomes BeforeTheDecision, and "0", "1", "2" become
// AfterCommitting0, AfterCommitting1 and AfterCommitting2.
INSTANTIATE_TEST_SUITE_P(Points, CommitFaults, ::testing::Values("decisao", "0", "1", "2"), [](const auto& info) {
    return std::string(info.param) == "decisao" ? "BeforeTheDecision" : std::string("AfterCommitting") + info.param;
});

}  // namespace
}  // namespace qor

namespace qor {
namespace {

// Two runs started together on one web database: exactly one converts.
TEST_F(Commands, TwoRunsStartedAtOnceOnlyOneProceeds) {
    const fs::path config = Config();
    const std::string run = "'" QOR_CONVERSOR "' run --config '" + config.string() + "'";
    // Starts both runs in background subshells, each writing its exit code to its own file; wait
    // returns once both have ended.
    const std::string line = "cd '" + dir_.string() + "' && { (" + run + " > a.txt 2>&1; echo $? > a.code) & (" + run +
                             " > b.txt 2>&1; echo $? > b.code); wait; }";
    ASSERT_EQ(std::system(line.c_str()), 0);
    // A multiset, since either run may be the one that converts: one must exit 0 and the other 2.
    std::multiset<std::string> codes{Read(dir_ / "a.code"), Read(dir_ / "b.code")};
    EXPECT_EQ(codes, (std::multiset<std::string>{"0\n", "2\n"})) << Read(dir_ / "a.txt") << Read(dir_ / "b.txt");
}

}  // namespace
}  // namespace qor

namespace qor {
namespace {

// Every user table's rows, the columns of every table and every
// generator's value: what a command that writes nothing leaves as it was.
std::string Conteudo(const test::TempDatabase& ABase) {
    // Snapshots a database as text: every column definition, every row of each user table that is
    // not a view (ordered by the first column), and each user generator's value. gen_id with step
    // 0 reads a generator without advancing it.
    db::Connection conexao("conteudo");
    test::Attach(conexao, ABase);
    std::string texto;
    // Appends each value followed by "|", and each row followed by a newline.
    const auto juntar = [&texto](const test::TextRows& ALinhas) {
        for (const auto& linha : ALinhas) {
            for (const auto& valor : linha) texto += valor + "|";
            texto += "\n";
        }
    };
    juntar(test::Rows(conexao, "select rdb$relation_name, rdb$field_name, rdb$field_source from rdb$relation_fields "
                               "order by 1, 2"));
    for (const auto& tabela : test::Rows(conexao, "select trim(rdb$relation_name) from rdb$relations where "
                                                  "rdb$system_flag = 0 and rdb$view_blr is null order by 1"))
        juntar(test::Rows(conexao, "select * from " + tabela[0] + " order by 1"));
    for (const auto& gerador :
         test::Rows(conexao, "select trim(rdb$generator_name) from rdb$generators where rdb$system_flag = 0 order by 1"))
        juntar(test::Rows(conexao, "select gen_id(" + gerador[0] + ", 0) from rdb$database"));
    return texto;
}

// diagnose reads the desktop and photos only: the five databases keep
// every row, column and generator; a fault that would stop the run gives
// exit 7 and is named with its record.
TEST_F(Commands, DiagnoseChangesNothingAndNamesWhatWouldStopTheRun) {
    // An attendance whose id is 1000000, the value from which diagnose reports that the run would
    // stop.
    dbs_.desktop->Exec({"insert into pessoa (id_pessoa, nome, id_familia) values (1, 'MARIA DA SILVA', 0)",
                        "insert into atendimento (id_unidade, id_atendimento) values (3, 1000000)"});
    const fs::path config = Config();
    const test::TempDatabase* bases[] = {dbs_.desktop.get(), dbs_.fotos.get(), dbs_.web.get(), dbs_.fileserver.get(),
                                         dbs_.papyrant.get()};
    std::vector<std::string> antes;
    for (const auto* base : bases) antes.push_back(Conteudo(*base));

    // diagnose exits 7, names the fault with its count and its folder, and shows no password.
    const Outcome diagnose = Run("diagnose", config);
    EXPECT_EQ(diagnose.code, 7) << diagnose.out << diagnose.err;
    EXPECT_NE(diagnose.out.find("[impede a conversão] Atendimento: atendimento com código a partir de 1000000 — 1 "
                                "registro(s)."),
              std::string::npos)
        << diagnose.out;
    EXPECT_NE(diagnose.out.find("Pasta do diagnóstico: " + dir_.string() + "/diagnostico-"), std::string::npos)
        << diagnose.out;
    ExpectNoPassword(diagnose.out + diagnose.err);
    // Every database's snapshot must match the one taken before diagnose.
    for (std::size_t i = 0; i < std::size(bases); ++i) EXPECT_EQ(Conteudo(*bases[i]), antes[i]) << bases[i]->Path();

    // Without the attendance, diagnose exits 0, and check's output names the diagnose command.
    dbs_.desktop->Exec({"delete from atendimento"});
    EXPECT_EQ(Run("diagnose", config).code, 0);
    EXPECT_NE(Run("check", config).out.find("qor-conversor diagnose --config"), std::string::npos);
}

}  // namespace
}  // namespace qor

namespace qor {
namespace {

// A run that failed at the units because of a unit's name in the desktop
// database longer than the web takes, after the neighbourhoods committed;
// then, by case, what happens before "resume".
class Resumes : public Commands, public ::testing::WithParamInterface<const char*> {
protected:
    // Replaces the unit's name in the desktop database with one the web column takes.
    void CorrectTheUnit() { dbs_.desktop->Exec({"update unidade set nome = 'Centro de Referência'"}); }
};

// The desktop unit name column is widened to 300 and filled with 200 characters, which the web
// column does not take; the run stops at Unidade with exit 3 after Bairro committed its 2 rows.
TEST_P(Resumes, GoOnFromTheFailedServiceOrAreRefusedNamingWhatDiffers) {
    dbs_.desktop->Exec({"insert into bairro (id_bairro, descricao) values (1, 'Centro')",
                        "insert into bairro (id_bairro, descricao) values (2, 'Vila Nova')",
                        "alter table unidade alter nome type varchar(300)",
                        "insert into unidade (id_unidade, nome, tipo) values (1, lpad('', 200, 'x'), 'CRAS')"});
    fs::path config = Config();
    const Outcome failed = Run("run", config);
    ASSERT_EQ(failed.code, 3) << failed.out << failed.err;
    EXPECT_NE(failed.err.find("continue-a com \"qor-conversor resume --config "), std::string::npos) << failed.err;

    const std::string c = GetParam();
    std::string expected;
    // Declared outside the branch so the other file-server database lives until resume has run.
    std::unique_ptr<test::TempDatabase> other;
    // Fixed unit, so check offers resume and resume goes on from Unidade.
    if (c == "corrected") {
        CorrectTheUnit();
        const Outcome check = Run("check", config);
        EXPECT_NE(check.out.find(") parou e pode ser retomada a partir do serviço Unidade: corrija o que a fez "
                                 "parar e execute \"qor-conversor resume --config <arquivo>\""),
                  std::string::npos)
            << check.out;
        expected = "Conversão retomada: continua a de conversao-";
    } else if (c == "another database") {
        // The config now names another file-server database, and resume refuses, naming both
        // paths.
        other = test::NewSchemaDatabase(SchemaKind::FileServer, "commands-outro");
        std::string text = Read(config);
        text.replace(text.find(dbs_.fileserver->Path()), dbs_.fileserver->Path().size(), other->Path());
        std::ofstream(config) << text;
        expected = "base file server: o registro diz " + dbs_.fileserver->Path() + ", a configuração diz " +
                   other->Path() + ". Use a configuração daquela conversão";
    } else if (c == "row added") {
        // A third neighbourhood row, against the 2 the committed Bairro left: resume refuses
        // rather than run that service again.
        Web("insert into qor_bairro (descricao_bai) values ('Jardim')");
        expected =
            "qor_bairro tem 3 registro(s), e o serviço Bairro a deixou com 2. Um serviço confirmado não roda "
            "de novo";
    } else if (c == "finished") {
        // A resume that finishes the run first, so the second resume has nothing to resume.
        CorrectTheUnit();
        ASSERT_EQ(Run("resume", config).code, 0);
        expected = " terminou: não há o que retomar.";
    } else if (c == "recovered") {
        // recover drops the carriers, and resume then refuses because they are missing.
        ASSERT_EQ(Run("recover", config).code, 2);
        expected = "faltam na base web colunas temporárias que a preparação acrescentou: qor_familia.id_dskp, ";
    }
    const Outcome resume = Run("resume", config);
    // Only the corrected case resumes with exit 0; every other case is refused with 2.
    EXPECT_EQ(resume.code, c == "corrected" ? 0 : 2) << resume.out << resume.err;
    EXPECT_NE(resume.out.find(expected), std::string::npos) << resume.out << resume.err;
    // Neighbourhoods stay at 2, or 3 where one was added; a unit exists only where the run went
    // on.
    EXPECT_EQ(test::Rows(*dbs_.web->Connect(), "select count(*) from qor_bairro"),
              (test::TextRows{{c == "row added" ? "3" : "2"}}));
    EXPECT_EQ(test::Rows(*dbs_.web->Connect(), "select count(*) from qor_unidades"),
              (test::TextRows{{c == "corrected" || c == "finished" ? "1" : "0"}}));
}

INSTANTIATE_TEST_SUITE_P(Cases, Resumes,
                         ::testing::Values("corrected", "another database", "row added", "finished", "recovered"),
                         [](const auto& info) {
                             // Spaces become underscores, since test names must be identifiers.
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

}  // namespace
}  // namespace qor

namespace qor {
namespace {

// A program that died in the middle of a service's commit (after the
// decision, with one of the three databases committed) left no report and
// parts in limbo: resume settles them as the run decided and goes on from
// the next service.
TEST_F(Commands, ARunWhoseProgramDiedInACommitIsResumedAfterItsLimboIsSettled) {
    dbs_.desktop->Exec({"insert into bairro (id_bairro, descricao) values (1, 'Centro')",
                        "insert into unidade (id_unidade, nome, tipo) values (1, 'Centro de Referência', 'CRAS')"});
    // Ends the program inside the Unidade commit, after the decision, with one of the three
    // databases committed.
    const fs::path config = Config();
    ::setenv("QOR_TESTE_FIM_NO_COMMIT", "Unidade:1", 1);
    const Outcome died = Run("run", config);
    ::unsetenv("QOR_TESTE_FIM_NO_COMMIT");
    ASSERT_EQ(died.code, 97) << died.out << died.err;

    // resume settles the limbo as decided, does not repeat the preparation, and goes on from the
    // Locais service.
    const Outcome resume = Run("resume", config);
    EXPECT_EQ(resume.code, 0) << resume.out << resume.err;
    EXPECT_NE(resume.out.find("Transação em limbo resolvida: "), std::string::npos) << resume.out;
    EXPECT_NE(resume.out.find(", sem repetir a preparação, a partir do serviço Locais."), std::string::npos)
        << resume.out;
    // No limbo remains in any of the three databases.
    for (const test::TempDatabase* db : {dbs_.web.get(), dbs_.fileserver.get(), dbs_.papyrant.get()})
        EXPECT_TRUE(db::ListLimbo(*db->Connect()).empty()) << db->Path();
    // One unit and one neighbourhood: the unit's commit was settled, and neither service ran
    // again.
    EXPECT_EQ(test::Rows(*dbs_.web->Connect(), "select count(*) from qor_unidades"), (test::TextRows{{"1"}}));
    EXPECT_EQ(test::Rows(*dbs_.web->Connect(), "select count(*) from qor_bairro"), (test::TextRows{{"1"}}));
}

}  // namespace
}  // namespace qor
