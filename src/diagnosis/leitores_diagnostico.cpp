#include "diagnosis/leitores_diagnostico.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

#include "reconciliation/mapa_lido.h"

namespace qor {
namespace {

// A snapshot that only reads, for as long as the diagnosis lasts, so that
// every count of a reader sees the same moment and nothing can be written.
class TLeituraSomente {
public:
    explicit TLeituraSomente(db::Connection& AConnection) : FConnection(AConnection) {
        FConnection.StartReadOnlyTransaction();
    }
    ~TLeituraSomente() {
        try {
            FConnection.Rollback();
        } catch (...) {
            // It only read.
        }
    }
    TLeituraSomente(const TLeituraSomente&) = delete;
    TLeituraSomente& operator=(const TLeituraSomente&) = delete;

private:
    db::Connection& FConnection;
};

// The tasks not yet taken, and the first failure of either reader.
class TFilaTarefas {
public:
    explicit TFilaTarefas(const std::vector<TTarefaDiagnostico>& ATarefas) : FTarefas(ATarefas) {}

    // Takes tasks until none is left or a reader has failed.
    void Executar(TContextoConciliacao& AContexto) {
        try {
            for (std::size_t i = FProxima++; i < FTarefas.size() && !FFalhou; i = FProxima++) FTarefas[i](AContexto);
        } catch (...) {
            Falhar(std::current_exception());
        }
    }

    void Falhar(std::exception_ptr AFalha) {
        const std::lock_guard<std::mutex> trava(FTrava);
        if (!FFalha) FFalha = AFalha;
        FFalhou = true;
    }

    void LevantarFalha() const {
        if (FFalha) std::rethrow_exception(FFalha);
    }

private:
    const std::vector<TTarefaDiagnostico>& FTarefas;
    std::atomic<std::size_t> FProxima{0};
    std::atomic<bool> FFalhou{false};
    std::mutex FTrava;
    std::exception_ptr FFalha;
};

void Abrir(db::Connection& AConnection, const db::Connection& AModelo) {
    AConnection.Params() = AModelo.Params();
    AConnection.Open();
}

}  // namespace

void ExecutarEmDoisLeitores(TProviderConnection& AProvider, const std::vector<TTarefaDiagnostico>& ATarefas) {
    TProviderConnection segundo;
    Abrir(segundo.ConDesktop, AProvider.ConDesktop);
    Abrir(segundo.ConFotos, AProvider.ConFotos);
    const TMapaLido semMapa;  // before the run, no record was written yet
    TContextoConciliacao contexto(AProvider, semMapa), contextoSegundo(segundo, semMapa);

    TLeituraSomente desktop(AProvider.ConDesktop), fotos(AProvider.ConFotos);
    TLeituraSomente desktopSegundo(segundo.ConDesktop), fotosSegundo(segundo.ConFotos);
    TFilaTarefas fila(ATarefas);
    std::thread leitor([&] { fila.Executar(contextoSegundo); });
    fila.Executar(contexto);
    leitor.join();
    fila.LevantarFalha();
}

}  // namespace qor
