#pragma once
// Services for the tests of the driver and of the front ends, each doing one
// thing a conversion service does.

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "services/service.h"

namespace qor::test {

// The run list's maker of a service.
template <typename Service>
std::unique_ptr<TServiceBase> Make(TProviderConnection& AProvider) {
    return std::make_unique<Service>(AProvider);
}

// Writes one neighbourhood, as a service's batch would.
class TGravaBairro final : public TServiceBase {
public:
    explicit TGravaBairro(TProviderConnection& AProvider) : TServiceBase(AProvider, "Services.Teste.Grava") {}
    TResultadoConversao Converter() override {
        FProvider.ConWeb.ExecSQL("insert into qor_bairro (descricao_bai) values ('Centro')");
        return Convertidos("Bairros", 1);
    }
    std::vector<TWebTarget> WebTargets() const override { return {{"qor_bairro", {"descricao_bai"}}}; }
};

// Reports part of its progress, then holds the run until the test lets it
// finish.
class TEspera final : public TServiceBase {
public:
    explicit TEspera(TProviderConnection& AProvider) : TServiceBase(AProvider, "Services.Teste.Espera") {}
    // Lets the service under way, and every one after it, finish; Reter
    // makes the next ones wait again.
    static void Liberar() { FLiberado = true; }
    static void Reter() { FLiberado = false; }
    TResultadoConversao Converter() override {
        ReportarProgresso(1234, 5000);
        while (!FLiberado) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ReportarProgresso(5000, 5000);
        return Convertidos("Esperas", 5000);
    }

private:
    static inline std::atomic<bool> FLiberado{false};
};

}  // namespace qor::test
