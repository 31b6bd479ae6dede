/*
 * Runs the reading jobs over the caller's connections plus the extra sets that OutrasConexoes
 * opens, each on its own thread with its own TContextoConciliacao over the shared map. A shared
 * atomic counter hands out job indices, so each job runs once and writes only its own slot of the
 * result. A failure moves the counter past the end, so no reader starts another job. The caller's
 * thread runs jobs as well, then joins the others and rethrows one failure, its own taking
 * precedence.
 */
#include "reconciliation/leitores_paralelos.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <thread>

namespace qor {
namespace {

// A second set of connections to the open databases of AProvider, for a
// reader beside it.
std::unique_ptr<TProviderConnection> OutrasConexoes(TProviderConnection& AProvider) {
    // Connection i of the copy takes the parameters of connection i of the origin, so this relies
    // on both sets listing their connections in the same order; closed ones stay closed.
    auto outras = std::make_unique<TProviderConnection>();
    const auto origem = AProvider.Conexoes();
    const auto destino = outras->Conexoes();
    for (std::size_t i = 0; i < origem.size(); ++i) {
        if (!origem[i]->IsOpen()) continue;
        destino[i]->Params() = origem[i]->Params();
        destino[i]->Open();
    }
    // Copies the municipality and the conversion start, so counts on this set see the same run
    // settings as counts on AProvider.
    outras->SetMunicipio(AProvider.Municipio());
    outras->SetInicioDaConversao(AProvider.InicioDaConversao());
    return outras;
}

}  // namespace

std::vector<std::pair<std::string, double>> LerEmParalelo(TProviderConnection& AProvider, const TMapaLido& AMapa,
                                                          std::size_t ALeitores,
                                                          const std::vector<TTrabalhoLeitura>& ATrabalhos,
                                                          const std::function<void(TProviderConnection&)>& APreparar) {
    using Relogio = std::chrono::steady_clock;
    // Sized up front so each job writes its own slot by index with no locking; slot order is the
    // jobs' order.
    std::vector<std::pair<std::string, double>> feitos(ATrabalhos.size());
    std::atomic<std::size_t> proximo = 0;
    const auto ler = [&](TProviderConnection& AConexoes) {
        TContextoConciliacao contexto(AConexoes, AMapa);
        // Each proximo++ hands out an index only once across all threads. With 3 jobs and 2
        // readers, indices 0, 1 and 2 go to whichever reader asks first; after that both readers
        // see 3 or more and stop.
        for (std::size_t t; (t = proximo++) < ATrabalhos.size();) {
            const auto inicio = Relogio::now();
            feitos[t].first = ATrabalhos[t](contexto);
            feitos[t].second = std::chrono::duration<double>(Relogio::now() - inicio).count();
        }
    };
    std::vector<std::unique_ptr<TProviderConnection>> conexoes;
    // Starts at 1 because the caller's own connections are the first reader; an ALeitores of 0 or
    // 1 opens no extra set, and every job runs on AProvider.
    for (std::size_t l = 1; l < ALeitores; ++l) {
        conexoes.push_back(OutrasConexoes(AProvider));
        if (APreparar) APreparar(*conexoes.back());
    }
    std::vector<std::exception_ptr> falhas(conexoes.size());
    std::vector<std::thread> leitores;
    // The thread captures l by value because each thread needs its own index; the threads start
    // before the caller's reader so all read at once.
    for (std::size_t l = 0; l < conexoes.size(); ++l)
        leitores.emplace_back([&, l] {
            try {
                ler(*conexoes[l]);
            } catch (...) {
                falhas[l] = std::current_exception();
                // The job in progress still finishes, but the other readers stop before their next
                // job.
                proximo = ATrabalhos.size();
            }
        });
    std::exception_ptr falha;
    try {
        ler(AProvider);
    } catch (...) {
        // A stop, a lost server: the other readers give up at once too.
        falha = std::current_exception();
        proximo = ATrabalhos.size();
        // Dropping the other sets' connections ends their work at once instead of letting them
        // finish their current jobs.
        for (const auto& outras : conexoes)
            for (const db::Connection* conexao : std::as_const(*outras).Conexoes()) conexao->Abandon();
    }
    // Every thread is joined before returning or rethrowing, since each one refers to locals of
    // this function.
    for (std::thread& leitor : leitores) leitor.join();
    // The caller's own failure wins; otherwise the failure of the lowest-indexed extra reader is
    // raised.
    for (const std::exception_ptr& f : falhas)
        if (!falha) falha = f;
    if (falha) std::rethrow_exception(falha);
    return feitos;
}

}  // namespace qor
