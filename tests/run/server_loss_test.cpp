/*
 * Kills the Firebird server in the middle of a service, then checks how the conversion driver
 * reports it and that the next start is refused. TOwnServer starts a private server on a free
 * loopback port by pointing the QOR_FB_* variables at its own root, so the test databases are made
 * on it. TNoMeio and the test thread pass control through the g_noMeio and g_morto flags, so the
 * kill lands after the service's first writes and before its next one. The same server is then
 * restarted to see what stayed committed.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "db/error.h"
#include "run/conversion_driver.h"
#include "support/five_databases.h"
#include "support/silent_run_log.h"

namespace qor {
namespace {

namespace fs = std::filesystem;

// A Firebird server of this test's own, so that killing it disturbs no other
// test. While it lives, the test databases are made on it.
class TOwnServer {
public:
    // The root ends in "-perda-" and the pid, so test processes do not share it; the variables are
    // saved before being overwritten, and the server starts only after they point at the new port
    // and root.
    TOwnServer() : root_(fs::path(db::ServerEnv("QOR_FB_ROOT", "/tmp/qor-fb")).string() + "-perda-" +
                         std::to_string(::getpid())) {
        port_ = std::to_string(FreePort());
        for (const char* name : {"QOR_FB_PORT", "QOR_FB_DATA", "QOR_FB_ROOT"})
            if (const char* v = std::getenv(name)) saved_[name] = v;
        ::setenv("QOR_FB_PORT", port_.c_str(), 1);
        ::setenv("QOR_FB_DATA", (root_ + "/data").c_str(), 1);
        ::setenv("QOR_FB_ROOT", root_.c_str(), 1);
        Start();
    }
    // Stops the server, puts back the values saved in the constructor and deletes the root with
    // its data.
    ~TOwnServer() {
        Script("stop");
        for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
        fs::remove_all(root_);
    }

    void Start() { ASSERT_EQ(Script("start"), 0) << "the test's own server did not start"; }
    // Sends SIGKILL to the pid the server wrote under its root, then polls every 10 ms until
    // signal 0 fails, so the caller goes on only once the process is gone.
    void Kill() {
        std::ifstream pidfile(root_ + "/firebird.pid");
        pid_t pid = 0;
        pidfile >> pid;
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        while (::kill(pid, 0) == 0) ::usleep(10000);
    }

private:
    // The script keeps the server's lock and temp files under its root.
    int Script(const char* action) {
        const std::string line = "env FIREBIRD_LOCK= FIREBIRD_TMP= FIREBIRD_MSG= '" QOR_FIREBIRD_SERVER "' " +
                                 std::string(action) + " > /dev/null 2>&1";
        return std::system(line.c_str());
    }
    // Binding loopback with port 0 lets the kernel pick a free port, which getsockname reads back
    // before the socket is closed.
    static int FreePort() {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t length = sizeof addr;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &length);
        ::close(s);
        return ntohs(addr.sin_port);
    }

    std::string root_, port_;
    std::map<std::string, std::string> saved_;
};

// Shared by the service running under the driver and the test thread; g_falhaDepois is read only
// after Wait returns.
std::atomic<bool> g_noMeio{false};
std::atomic<bool> g_morto{false};
std::optional<db::ErrorKind> g_falhaDepois;

// Writes a neighbourhood, then waits for the server to die under it and
// writes again.
class TNoMeio final : public TServiceBase {
public:
    explicit TNoMeio(TProviderConnection& p) : TServiceBase(p, "Services.Teste.Meio") {}
    std::string Converter() override {
        FProvider.ConWeb.ExecSQL("insert into qor_bairro (descricao_bai) values ('Meio')");
        FProvider.ConFileServer.ExecSQL("insert into gr_arquivos (nome_arq) values ('meio.pdf')");
        FProvider.ConPapyrant.ExecSQL("insert into doc_pessoa (nome_pes) values ('MEIO')");
        g_noMeio = true;
        while (!g_morto) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The error kind is kept and the error rethrown, so the driver still sees the service
        // fail.
        try {
            FProvider.ConWeb.ExecSQL("insert into qor_bairro (descricao_bai) values ('Depois')");
        } catch (const db::Error& e) {
            g_falhaDepois = e.Kind();
            throw;
        }
        return "Bairros: 2 - Registro(s) Convertido(s)!";
    }
};

class TAntes final : public TServiceBase {
public:
    explicit TAntes(TProviderConnection& p) : TServiceBase(p, "Services.Teste.Antes") {}
    std::string Converter() override {
        FProvider.ConWeb.ExecSQL("insert into qor_bairro (descricao_bai) values ('Antes')");
        return "Bairros: 1 - Registro(s) Convertido(s)!";
    }
    std::vector<TWebTarget> WebTargets() const override { return {{"qor_bairro", {"descricao_bai"}}}; }
};

template <typename Service>
std::unique_ptr<TServiceBase> Make(TProviderConnection& p) {
    return std::make_unique<Service>(p);
}

// The server killed in the middle of a service: the run ends at once with a
// failure naming the service and the lost connections, writes its record, and
// once the server is back a new start is refused by the blank check.
TEST(ServerLoss, KilledServerEndsTheRunClearlyAndTheNextStartIsRefused) {
    TOwnServer server;
    const test::FiveDatabases dbs("perda");
    // The records folder sits beside the web database, so both starts below use the same one.
    const fs::path records = fs::path(dbs.web->Path()).parent_path() / "records";
    {
        // The first run's provider and driver live in this block and are gone before the server
        // restarts.
        TProviderConnection provider;
        dbs.AttachTo(provider);
        provider.SetMunicipio(3550308);
        test::SilentRunLog log;
        TConversionDriver driver(provider, log, {&Make<TAntes>, &Make<TNoMeio>}, records);
        ASSERT_EQ(driver.Start(), TStartResult::Started);
        while (!g_noMeio) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        server.Kill();
        const auto killed = std::chrono::steady_clock::now();
        g_morto = true;
        const TRunReport report = driver.Wait();
        // Twenty seconds bounds the time from the kill to Wait's return.
        EXPECT_LT(std::chrono::steady_clock::now() - killed, std::chrono::seconds(20)) << "the run hung";

        EXPECT_EQ(report.resultado, TRunOutcome::ServiceFailed);
        EXPECT_EQ(g_falhaDepois, db::ErrorKind::LostConnection) << "the statement after the kill";
        ASSERT_EQ(report.servicos.size(), 2u);
        const std::string perdidas = provider.ConDesktop.Role() + ", " + provider.ConFotos.Role() + ", " +
                                     provider.ConWeb.Role() + ", " + provider.ConFileServer.Role() + ", " +
                                     provider.ConPapyrant.Role();
        // rfind at position 0 checks that the failure text starts with all five roles, in the
        // order desktop, photos, web, file server, document flow.
        EXPECT_EQ(report.servicos[1].falha.value_or("").rfind(
                      "Conexão com o banco de dados perdida (" + perdidas + ") durante o serviço Teste Meio: ", 0),
                  0u)
            << report.servicos[1].falha.value_or("");
        EXPECT_EQ(report.mensagemFinal,
                  "Conversão finalizada com erro no serviço Teste Meio: a conexão com o banco de dados foi perdida (" +
                      perdidas + "). Veja o log da conversão.");
        ASSERT_FALSE(report.registro.empty()) << report.falhaRegistro.value_or("");
        const auto json = nlohmann::json::parse(std::ifstream(report.registro / "relatorio.json"));
        EXPECT_EQ(json["resultado"], "falha_servico");
        EXPECT_EQ(json["conexoes_perdidas"].size(), 5u);
        EXPECT_EQ(json["scripts"].size(), 1u) << "the finishing scripts are not attempted";
    }

    server.Start();
    TProviderConnection provider;
    dbs.AttachTo(provider);
    provider.SetMunicipio(3550308);
    test::SilentRunLog log;
    TConversionDriver driver(provider, log, {&Make<TAntes>, &Make<TNoMeio>}, records);
    // On the restarted server the start is refused, and only TAntes's committed "Antes" remains;
    // none of TNoMeio's writes survived the kill.
    EXPECT_EQ(driver.Start(), TStartResult::BaseNaoEmBranco);
    EXPECT_EQ(test::Rows(provider.ConWeb, "select descricao_bai from qor_bairro"),
              (std::vector<std::vector<std::string>>{{"Antes"}}));
    EXPECT_TRUE(test::Rows(provider.ConFileServer, "select 1 from gr_arquivos").empty());
    EXPECT_TRUE(test::Rows(provider.ConPapyrant, "select 1 from doc_pessoa").empty());
}

}  // namespace
}  // namespace qor
