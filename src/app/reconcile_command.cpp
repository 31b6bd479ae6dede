#include "app/reconcile_command.h"

#include "app/config.h"
#include "app/exit_codes.h"
#include "reconciliation/conciliacao.h"

namespace qor::app {

int RunReconcile(const std::string& AConfigFile, std::ostream& AOut, std::ostream& AErr) {
    TProviderConnection provider;
    try {
        const RunConfig config = LoadConfig(AConfigFile);
        OpenConnection(provider.ConDesktop, config.desktop);
        OpenConnection(provider.ConFotos, config.fotos);
        OpenConnection(provider.ConWeb, config.web);
        OpenConnection(provider.ConFileServer, config.fileserver);
        OpenConnection(provider.ConPapyrant, config.papyrant);
    } catch (const std::exception& e) {
        AErr << e.what() << "\n";
        return kExitBadInput;
    }
    try {
        const TConciliacao conciliacao = Conciliar(provider);
        AOut << conciliacao.Texto();
        return conciliacao.Aprovada() ? kExitOk : kExitReconcileFailed;
    } catch (const std::exception& e) {
        AErr << "Conciliação interrompida: " << e.what() << "\n";
        return kExitReconcileFailed;
    }
}

}  // namespace qor::app
