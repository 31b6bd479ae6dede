/*
 * Makes the network go silent under a running conversion and checks how the driver reacts. Relay
 * listens on a loopback port and connects each accepted client to the Firebird server. Two Pump
 * threads copy bytes each way, and Freeze stops both copies while every socket stays open. The
 * provider's web connection is reopened through the relay, and TSilencia reaches the relay through
 * g_relay to freeze it between two inserts. With a 1 s warning and a 4 s limit, the test expects
 * silence notes in the log, a failed service, the web connection reported lost and no row
 * committed.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "db/server_env.h"
#include "run/conversion_driver.h"
#include "services/count_message.h"
#include "support/fake_run_log.h"
#include "support/fake_services.h"
#include "support/five_databases.h"
#include "support/rows.h"

namespace qor {
namespace {

namespace fs = std::filesystem;

// A relay between the run and the server that can stop passing bytes
// without closing either side, as a network that goes silent.
class Relay {
public:
    // Port 0 in the zeroed address lets the system pick a free port, which getsockname then reads
    // back into port_.
    explicit Relay(int ATarget) : target_(ATarget) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at);
        ::listen(listener_, 8);
        socklen_t size = sizeof at;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size);
        port_ = ntohs(at.sin_port);
        threads_.emplace_back([this] { Accept(); });
    }
    // stop_ is set first so every loop leaves within its poll timeout (100 ms or 50 ms). All
    // threads are joined before any descriptor is closed, so no pump is left reading a closed
    // socket.
    ~Relay() {
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        for (auto& t : threads_) t.join();
        for (int fd : sockets_) ::close(fd);
        ::close(listener_);
    }
    int Port() const { return port_; }
    void Freeze() { frozen_ = true; }

private:
    void Accept() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            // The timeout makes the loop recheck stop_ at least every 100 ms instead of blocking
            // in accept for good.
            if (::poll(&p, 1, 100) <= 0) continue;
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            // Each client gets its own fresh connection to the target server port, so the relay
            // serves as many connections as the run opens.
            to.sin_port = htons(static_cast<std::uint16_t>(target_));
            ::connect(server, reinterpret_cast<sockaddr*>(&to), sizeof to);
            sockets_.push_back(client);
            sockets_.push_back(server);
            threads_.emplace_back([this, client, server] { Pump(client, server); });
            threads_.emplace_back([this, client, server] { Pump(server, client); });
        }
    }
    void Pump(int from, int to) {
        char buffer[65536];
        while (!stop_) {
            // While frozen, a pump neither reads nor writes. Bytes wait in kernel buffers, and
            // both ends see a connection that is open but silent.
            if (frozen_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            pollfd p{from, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const ssize_t n = ::read(from, buffer, sizeof buffer);
            // A read of 0 means the peer closed, and a negative result means an error; either ends
            // this direction of the pair.
            if (n <= 0) return;
            // write may take only part of the buffer, so the loop repeats until all n bytes have
            // gone out.
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::write(to, buffer + done, static_cast<std::size_t>(n - done));
                if (w <= 0) return;
                done += w;
            }
        }
    }

    int target_, listener_, port_ = 0;
    // Atomic because the pumps read these flags while the test thread and the service thread set
    // them.
    std::atomic<bool> stop_{false}, frozen_{false};
    std::vector<int> sockets_;
    std::vector<std::thread> threads_;
};

// TSilencia is built by a factory that gets only the provider, so the relay reaches it through
// this global. The test sets it before the run and clears it after.
Relay* g_relay = nullptr;

// Writes a neighbourhood, then the network goes silent under its next write.
class TSilencia final : public TServiceBase {
public:
    explicit TSilencia(TProviderConnection& p) : TServiceBase(p, "Services.Teste.Silencia") {}
    TResultadoConversao Converter() override {
        FProvider.ConWeb.ExecSQL("insert into qor_bairro (descricao_bai) values ('Antes do silêncio')");
        // The first insert has already crossed the relay. The second request is never passed on,
        // so the service waits on a server that never answers.
        g_relay->Freeze();
        FProvider.ConWeb.ExecSQL("insert into qor_bairro (descricao_bai) values ('Nunca')");
        return Convertidos("Bairros", 2);
    }
};

TEST(DeadNetwork, TheRunSaysTheServerIsSilentAndGivesItUpAsLostAtTheLimit) {
    const test::FiveDatabases dbs("rede-muda");
    // The relay forwards to the server port named by QOR_FB_PORT, or 3056 when unset.
    Relay relay(std::stoi(db::ServerEnv("QOR_FB_PORT", "3056")));
    g_relay = &relay;
    TProviderConnection provider;
    dbs.AttachTo(provider);
    // Only the web connection is reopened through the relay; the other connections keep talking to
    // the server directly.
    provider.CloseWeb();
    provider.ConWeb.Params().Set("Port", std::to_string(relay.Port()));
    provider.ConWeb.Open();
    provider.OpenMunicipios();
    provider.SetMunicipio(3550308);

    const fs::path records = fs::path(dbs.web->Path()).parent_path() / ("rede-" + std::to_string(::getpid()));
    test::FakeRunLog log;
    TRunReport report;
    {
        // The inner scope destroys the driver before g_relay is cleared and the record folder is
        // removed.
        TConversionDriver driver(provider, log, {&test::Make<TSilencia>}, records);
        // The warning after 1 s of silence comes well before the 4 s limit, so the log gets
        // silence notes while the run still waits.
        driver.SetAvisoSemResposta(std::chrono::seconds(1));
        driver.SetLimiteSemResposta(std::chrono::seconds(4));
        ASSERT_EQ(driver.Start(), TStartResult::Started);
        report = driver.Wait();
    }
    g_relay = nullptr;
    fs::remove_all(records);

    const auto calls = log.Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "sem resposta 1"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "sem resposta 3"), calls.end());
    EXPECT_EQ(report.resultado, TRunOutcome::ServiceFailed);
    // Only the web connection went through the relay, so it is the only one given up as lost.
    EXPECT_EQ(report.conexoesPerdidas, std::vector<std::string>{"web"});
    // A new direct connection sees only what the server committed, and the first insert was never
    // committed.
    EXPECT_TRUE(test::Rows(*dbs.web->Connect(), "select descricao_bai from qor_bairro").empty())
        << "the server keeps nothing of the service it never saw committed";
}

}  // namespace
}  // namespace qor
