/*
 * Runs the diagnosis on the desktop and fotos connections alone, prints its text and writes its
 * folder in the current directory. A bad configuration or a failed open returns kExitBadInput. An
 * error during the diagnosis also returns kExitBadInput, but its message says the diagnosis was
 * interrupted.
 */
#include "app/diagnose_command.h"

#include <filesystem>

#include "app/config.h"
#include "app/exit_codes.h"
#include "diagnosis/pasta_diagnostico.h"

namespace qor::app {

int RunDiagnose(const std::string& AConfigFile, std::ostream& AOut, std::ostream& AErr) {
    TProviderConnection provider;
    try {
        const RunConfig config = LoadConfig(AConfigFile);
        OpenConnection(provider.ConDesktop, config.desktop);
        OpenConnection(provider.ConFotos, config.fotos);
    } catch (const std::exception& e) {
        AErr << e.what() << "\n";
        return kExitBadInput;
    }
    try {
        // The start time is taken before the diagnosis runs and is used to name the folder written
        // at the end.
        const auto inicio = std::chrono::system_clock::now();
        const std::filesystem::path aqui = std::filesystem::current_path();
        const TDiagnostico diagnostico = Diagnosticar(provider, TaxasDaPasta(aqui));
        AOut << diagnostico.Texto();
        AOut << "Pasta do diagnóstico: " << GravarDiagnostico(diagnostico, aqui, inicio).string() << "\n";
        // kExitDiagnoseStops only when some finding prevents the conversion; findings that only
        // lose data still exit with kExitOk.
        return diagnostico.Impede() ? kExitDiagnoseStops : kExitOk;
    } catch (const std::exception& e) {
        AErr << "Diagnóstico interrompido: " << e.what() << "\n";
        return kExitBadInput;
    }
}

}  // namespace qor::app
