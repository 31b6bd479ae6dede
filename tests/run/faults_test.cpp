#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <firebird/Interface.h>
#include <ibase.h>
#include <nlohmann/json.hpp>

#include "data/web_catalog.h"
#include "run/carriers.h"
#include "run/conversion_driver.h"
#include "services/service_list.h"
#include "support/fake_run_log.h"
#include "support/fake_services.h"
#include "support/five_databases.h"
#include "support/rows.h"
#include "support/sample_run.h"

namespace qor {
namespace {

namespace fs = std::filesystem;
using test::FakeRunLog;
using test::Make;
using test::TGravaBairro;

std::string Read(const fs::path& file) {
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

std::atomic<bool> g_trabalhando{false};

// Where a service works long: in one statement the server cancels when asked,
// in one it does not (its attachment refuses cancels), or on its own side
// reporting progress.
enum class TOnde { Comando, ComandoSemCancelamento, Progresso };

// Writes on the web and the side databases, then works long.
template <TOnde Onde>
class TDemorado final : public TServiceBase {
public:
    explicit TDemorado(TProviderConnection& p) : TServiceBase(p, "Services.Teste.Demorado") {}
    TResultadoConversao Converter() override {
        FProvider.ConWeb.ExecSQL("insert into qor_bairro (descricao_bai) values ('Desfeito')");
        FProvider.ConFileServer.ExecSQL("insert into gr_arquivos (nome_arq) values ('desfeito.pdf')");
        FProvider.ConPapyrant.ExecSQL("insert into doc_pessoa (nome_pes) values ('DESFEITA')");
        if (Onde == TOnde::ComandoSemCancelamento) {
            Firebird::CheckStatusWrapper status(Firebird::fb_get_master_interface()->getStatus());
            FProvider.ConWeb.Attachment()->cancelOperation(&status, fb_cancel_disable);
            status.dispose();
        }
        g_trabalhando = true;
        if (Onde == TOnde::Progresso) {
            for (std::size_t i = 0; i < 60000; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ReportarProgresso(i, 60000);
            }
        } else {
            // Far longer than the test waits, should the stop never come.
            FProvider.ConWeb.ExecSQL(
                "execute block as declare i bigint = 0; begin while (i < 30000000000) do i = i + 1; end");
        }
        return Convertidos("Demorados", 1);
    }
};

// The operator's stop, while a service runs a long statement or works long
// without one: the service is rolled back on the three databases, the
// finishing scripts are skipped, and the run ends as interrupted, saying so.
// A statement the server goes on with despite the cancel loses its
// attachment, and the server rolls back what it held.
TEST(Interrupt, StopsAServiceInAStatementOrBetweenStatements) {
    const test::FiveDatabases dbs("interromper");
    const fs::path records = fs::path(dbs.web->Path()).parent_path() / "records-interromper";
    const struct {
        const char* where;
        TServiceFactory service;
        bool forcada;
    } cases[] = {{"statement", &Make<TDemorado<TOnde::Comando>>, false},
                 {"statement ignoring the cancel", &Make<TDemorado<TOnde::ComandoSemCancelamento>>, true},
                 {"progress", &Make<TDemorado<TOnde::Progresso>>, false}};
    for (const auto& c : cases) {
        TProviderConnection provider;
        dbs.AttachTo(provider);
        provider.SetMunicipio(3550308);
        FakeRunLog log;
        g_trabalhando = false;
        TConversionDriver driver(provider, log, {&Make<TGravaBairro>, c.service, &Make<TGravaBairro>}, records);
        ASSERT_EQ(driver.Start(), TStartResult::Started) << c.where;
        while (!g_trabalhando) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // As the command line does: again and again until the run ends.
        std::atomic<bool> ended{false};
        std::thread stop([&] {
            while (!ended) {
                driver.Interromper();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        const auto asked = std::chrono::steady_clock::now();
        const TRunReport report = driver.Wait();
        ended = true;
        stop.join();
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(10)) << c.where;

        EXPECT_EQ(report.resultado, TRunOutcome::Interrupted) << c.where;
        ASSERT_EQ(report.servicos.size(), 2u) << c.where;
        EXPECT_EQ(report.servicos[1].falha, "Conversão interrompida pelo operador durante o serviço Teste Demorado.");
        EXPECT_EQ(report.scripts.size(), 1u) << "the finishing scripts are not run";
        EXPECT_EQ(report.mensagemFinal,
                  "Conversão interrompida pelo operador no serviço Teste Demorado. O serviço foi desfeito e os "
                  "seguintes não rodaram. Veja o log da conversão.");
        EXPECT_EQ(log.Messages().back(), report.mensagemFinal);
        const auto lines = log.Lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            "Conversão interrompida pelo operador durante o serviço Teste Demorado. O serviço foi "
                            "desfeito."),
                  lines.end())
            << ::testing::PrintToString(lines);
        EXPECT_EQ(std::find(lines.begin(), lines.end(),
                            "O servidor não atendeu à parada em 5 s: a conexão em que o serviço esperava foi "
                            "encerrada, e o servidor desfaz o que ela fez.") != lines.end(),
                  c.forcada)
            << c.where << ::testing::PrintToString(lines);
        const auto json = nlohmann::json::parse(std::ifstream(report.registro / "relatorio.json"));
        EXPECT_EQ(json["resultado"], "interrompida");
        EXPECT_EQ(json["etapa"], "servicos");

        TProviderConnection depois;
        dbs.AttachTo(depois);
        EXPECT_EQ(test::Rows(depois.ConWeb, "select descricao_bai from qor_bairro"), (test::TextRows{{"Centro"}}))
            << c.where;
        EXPECT_TRUE(test::Rows(depois.ConFileServer, "select 1 from gr_arquivos").empty());
        EXPECT_TRUE(test::Rows(depois.ConPapyrant, "select 1 from doc_pessoa").empty());
        EXPECT_FALSE(LeftoverCarriers(TWebCatalog::Read(depois.ConWeb)).empty()) << "the carriers stay for recover";
        DropCarriers(depois.ConWeb, LeftoverCarriers(TWebCatalog::Read(depois.ConWeb)));
        depois.ConWeb.ExecSQL("delete from qor_bairro");
    }
    fs::remove_all(records);
}

fs::path g_pastaDoRegistro;

// Converts, then takes the record's folder away, as a disk that fills
// during the run would.
class TTiraAPasta final : public TServiceBase {
public:
    explicit TTiraAPasta(TProviderConnection& p) : TServiceBase(p, "Services.Teste.TiraAPasta") {}
    TResultadoConversao Converter() override {
        FProvider.ConWeb.ExecSQL("insert into qor_bairro (descricao_bai) values ('Convertido')");
        fs::remove_all(g_pastaDoRegistro);
        std::ofstream(g_pastaDoRegistro) << "não é uma pasta";
        return Convertidos("Bairros", 1);
    }
};

// A record that still cannot be written at the end leaves the conversion
// done and says where it was to go and why.
// The record folder, made when the run starts, holds each commit's decision:
// a folder that is gone by the time a service commits stops that service
// before any database commits it, and the run says where and why.
TEST(RecordFolder, ThatVanishesDuringTheRunStopsTheServiceBeforeItCommits) {
    const test::FiveDatabases dbs("registro-fim");
    TProviderConnection provider;
    dbs.AttachTo(provider);
    provider.SetMunicipio(3550308);
    g_pastaDoRegistro = fs::path(dbs.web->Path()).parent_path() / ("registro-fim-" + std::to_string(::getpid()));
    FakeRunLog log;
    TConversionDriver driver(provider, log, {&Make<TTiraAPasta>}, g_pastaDoRegistro);
    ASSERT_EQ(driver.Start(), TStartResult::Started);
    const TRunReport report = driver.Wait();
    fs::remove(g_pastaDoRegistro);

    EXPECT_EQ(report.resultado, TRunOutcome::ServiceFailed);
    ASSERT_EQ(report.servicos.size(), 1u);
    EXPECT_EQ(report.servicos[0].falha.value_or("").rfind("A decisão do commit não pôde ser gravada em " +
                                                             g_pastaDoRegistro.string(), 0),
              0u)
        << report.servicos[0].falha.value_or("");
    EXPECT_TRUE(report.registro.empty());
    EXPECT_NE(report.falhaRegistro.value_or("").find(g_pastaDoRegistro.string()), std::string::npos)
        << report.falhaRegistro.value_or("");
    EXPECT_TRUE(test::Rows(provider.ConWeb, "select descricao_bai from qor_bairro").empty());
}

// A folder where the run's record cannot be written refuses the run before
// anything is converted, naming the folder and why.
TEST(RecordFolder, ThatCannotBeWrittenRefusesTheRunBeforeConverting) {
    const test::FiveDatabases dbs("registro");
    TProviderConnection provider;
    dbs.AttachTo(provider);
    provider.SetMunicipio(3550308);
    const fs::path base = fs::path(dbs.web->Path()).parent_path() / ("registro-" + std::to_string(::getpid()));
    fs::create_directories(base);
    std::ofstream(base / "arquivo") << "não é uma pasta";
    std::vector<std::pair<fs::path, std::string>> cases = {
        {base / "arquivo" / "registros", "uma parte do caminho é um arquivo, não uma pasta"}};
    // A folder without write permission stops no one running as root.
    const fs::path readOnly = base / "somente-leitura";
    fs::create_directories(readOnly);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    if (::access(readOnly.c_str(), W_OK) != 0) cases.emplace_back(readOnly, "sem permissão de gravação");

    for (const auto& [folder, why] : cases) {
        FakeRunLog log;
        TConversionDriver driver(provider, log, {&Make<TGravaBairro>}, folder);
        EXPECT_EQ(driver.Start(), TStartResult::RegistroSemPasta) << folder;
        EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                                    "O registro da conversão não pode ser gravado na pasta " + folder.string() + ": " +
                                    why + ". Nada foi convertido: rode a conversão numa pasta em que se possa gravar."}));
        EXPECT_TRUE(log.Lines().empty());
    }
    EXPECT_TRUE(test::Rows(provider.ConWeb, "select 1 from qor_bairro").empty());
    EXPECT_TRUE(LeftoverCarriers(TWebCatalog::Read(provider.ConWeb)).empty());
    fs::permissions(readOnly, fs::perms::owner_all);
    fs::remove_all(base);
}

// The run configuration of the sample's five databases.
void WriteConfig(TProviderConnection& provider, const fs::path& file) {
    std::ofstream out(file);
    out << "municipio = " << provider.Municipio() << "\n";
    const std::pair<const char*, db::Connection*> sections[] = {
        {"desktop", &provider.ConDesktop},       {"fotos", &provider.ConFotos}, {"web", &provider.ConWeb},
        {"fileserver", &provider.ConFileServer}, {"papyrant", &provider.ConPapyrant},
    };
    for (const auto& [name, connection] : sections) {
        const auto& params = connection->Params();
        out << "\n[" << name << "]\npath = \"" << *params.Get("Database") << "\"\nuser = \""
            << *params.Get("User_Name") << "\"\npassword = \"" << *params.Get("Password")
            << "\"\nport = " << *params.Get("Port") << "\n";
    }
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
}

// The program started for real in a folder, its output into files there.
class Program {
public:
    Program(const fs::path& dir, const std::vector<std::string>& args) : dir_(dir) {
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::chdir(dir.c_str()) != 0) ::_exit(127);
            ::dup2(::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
            ::dup2(::open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
            std::vector<char*> argv{const_cast<char*>(QOR_CONVERSOR)};
            for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            ::execv(QOR_CONVERSOR, argv.data());
            ::_exit(127);
        }
    }
    // Waits until the output holds the text; false if the program ended first.
    bool WaitFor(const std::string& text) {
        while (Read(dir_ / "out.txt").find(text) == std::string::npos) {
            if (::waitpid(pid_, &status_, WNOHANG) == pid_) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    void Signal(int signal) { ::kill(pid_, signal); }
    // The exit code, -1 when a signal ended it.
    int Wait() {
        if (status_ < 0) ::waitpid(pid_, &status_, 0);
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    std::string Out() const { return Read(dir_ / "out.txt"); }
    std::string Err() const { return Read(dir_ / "err.txt"); }

private:
    fs::path dir_;
    pid_t pid_ = -1;
    int status_ = -1;
};

// The tables the service of that name writes and no service before it does.
std::vector<std::string> OwnTables(TProviderConnection& provider, const std::string& name) {
    std::set<std::string> earlier;
    for (TServiceFactory make : ServiceList()) {
        const auto service = make(provider);
        std::vector<std::string> own;
        for (const auto& target : service->WebTargets())
            if (target.rows == TTargetRows::Converted && !earlier.contains(target.table))
                own.push_back(target.table);
        if (service->GetNome() == name) return own;
        for (const auto& target : service->WebTargets()) earlier.insert(target.table);
    }
    return {};
}

// Ctrl-C in the middle of the persons: the service is rolled back on the web
// and file-server databases alike, the rest is skipped, the record says the
// operator interrupted the run, the program exits 130, and recover then
// names what the earlier services committed and asks for the backup.
TEST(Interrupt, CtrlCRollsBackTheServiceUnderWayAndEndsTheRunWithItsRecord) {
    test::SampleRun sample(QOR_SAMPLE, "small", "interrupt");
    TProviderConnection& provider = sample.Provider();
    const fs::path dir = fs::temp_directory_path() / ("interrupt-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    WriteConfig(provider, dir / "conversao.toml");
    const char* kFileServer = "select (select count(*) from gr_cadastro), (select count(*) from gr_pastas), "
                              "(select count(*) from gr_arquivos) from rdb$database";
    const test::TextRows filesBefore = test::Rows(provider.ConFileServer, kFileServer);

    Program run(dir, {"run", "--config", "conversao.toml"});
    ASSERT_TRUE(run.WaitFor("\nConvertendo: Pessoa\n")) << run.Out() << run.Err();
    run.Signal(SIGINT);
    EXPECT_EQ(run.Wait(), 130) << run.Out() << run.Err();

    const std::string interrupted = "Conversão interrompida pelo operador durante o serviço Pessoa.";
    EXPECT_NE(run.Out().find("\nConvertendo: Pessoa\n" + interrupted + " O serviço foi desfeito.\n"),
              std::string::npos)
        << run.Out();
    EXPECT_TRUE(run.Out().ends_with("\nConversão interrompida pelo operador no serviço Pessoa. O serviço foi desfeito "
                                    "e os seguintes não rodaram. Veja o log da conversão.\n"))
        << run.Out();
    EXPECT_NE(run.Err().find("Interrupção pedida"), std::string::npos) << run.Err();

    fs::path record;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().starts_with("conversao-")) record = entry.path();
    ASSERT_FALSE(record.empty()) << run.Err();
    const auto report = nlohmann::json::parse(std::ifstream(record / "relatorio.json"));
    EXPECT_EQ(report["resultado"], "interrompida");
    ASSERT_FALSE(report["servicos"].empty());
    EXPECT_EQ(report["servicos"].back()["nome"], "Pessoa");
    EXPECT_EQ(report["servicos"].back()["falha"], interrupted);
    EXPECT_EQ(report["scripts"].size(), 1u) << "the finishing scripts are not run";
    EXPECT_NE(Read(record / "log.txt").find(interrupted), std::string::npos);

    // Nothing of the persons service is left, on any database; the service
    // before it kept its rows.
    const auto tables = OwnTables(provider, "Pessoa");
    ASSERT_FALSE(tables.empty());
    for (const auto& table : tables)
        EXPECT_EQ(test::Rows(provider.ConWeb, "select count(*) from " + table), (test::TextRows{{"0"}})) << table;
    EXPECT_EQ(test::Rows(provider.ConFileServer, kFileServer), filesBefore);
    EXPECT_NE(test::Rows(provider.ConWeb, "select count(*) from qor_cartorios"), (test::TextRows{{"0"}}));

    Program recover(dir, {"recover", "--config", "conversao.toml"});
    EXPECT_EQ(recover.Wait(), 2);
    EXPECT_NE(recover.Err().find("gravou registros antes de ser interrompida pelo operador no serviço Pessoa:\n"
                                 "  qor_bairro tem "),
              std::string::npos)
        << recover.Err();
    EXPECT_NE(recover.Err().find("Restaure a base do QOR Web em branco"), std::string::npos) << recover.Err();

    Program again(dir, {"run", "--config", "conversao.toml"});
    EXPECT_EQ(again.Wait(), 2);
    EXPECT_NE(again.Out().find("A tabela qor_bairro tem "), std::string::npos) << again.Out();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace qor
