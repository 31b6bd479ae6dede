/*
 * Defines the service behind NewStoppableService: Converter inserts one row on each of three
 * connections, then reports progress every 10 ms until a minute has passed, and only then returns
 * a count of 0.
 */
#include "helpers/stoppable_service.h"

#include <chrono>
#include <thread>

#include "services/count_message.h"

namespace qor::gui::test {
namespace {

class TStoppableService : public TServiceBase {
public:
    explicit TStoppableService(TProviderConnection& AProvider) : TServiceBase(AProvider, "Services.Teste.Parada") {}
    TResultadoConversao Converter() override {
        FProvider.ConWeb.ExecSQL("insert into qor_bairro (descricao_bai) values ('Desfeito')");
        FProvider.ConFileServer.ExecSQL("insert into gr_cadastro (origem_cad, tabela_cad) values ('QOR_PESSOA', 'x')");
        FProvider.ConPapyrant.ExecSQL("insert into doc_pessoa (nome_pes) values ('DESFEITA')");
        const auto fim = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        for (std::size_t feitos = 0; std::chrono::steady_clock::now() < fim; ++feitos) {
            // Progress cycles through 0 to 999 of 1000, so the bar keeps moving however long the
            // run lasts.
            ReportarProgresso(feitos % 1000, 1000);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return Convertidos("Paradas", 0);
    }
};

}  // namespace

std::unique_ptr<TServiceBase> NewStoppableService(TProviderConnection& AProvider) {
    return std::make_unique<TStoppableService>(AProvider);
}

}  // namespace qor::gui::test
