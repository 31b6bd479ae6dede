/*
 * Runs a headless conversion, either fresh or resumed, through TConversionDriver. The
 * configuration and connections are set up first; then the driver is started and waited on while
 * an InterruptWatch turns Ctrl-C into calls to Interromper. Once the driver and the log are
 * destroyed, it reports where the run's record went and how the reconciliation ended. It suggests
 * resume when the run stopped among its services, and maps the outcome to an exit code.
 */
#include "app/run_command.h"

#include <unistd.h>

#include "app/config.h"
#include "app/console_run_log.h"
#include "app/exit_codes.h"
#include "app/interrupt_watch.h"
#include "run/conversion_driver.h"
#include "services/service_list.h"

namespace qor::app {
namespace {

int RunConversion(const std::string& AConfigFile, std::ostream& AOut, std::ostream& AErr, bool ARetomar) {
    TProviderConnection provider;
    std::optional<std::string> aviso;
    std::optional<std::chrono::seconds> limiteSemResposta;
    try {
        const RunConfig config = LoadConfig(AConfigFile);
        // These are copied out of the config so they can be passed to the driver, which is built
        // after this try block ends.
        aviso = config.aviso;
        limiteSemResposta = config.limiteSemResposta;
        if (aviso) AErr << *aviso << "\n";
        OpenAll(provider, config);
        ChooseMunicipio(provider, config);
    } catch (const std::exception& e) {
        AErr << e.what() << "\n";
        return kExitBadInput;
    }

    TRunReport report;
    {
        // The second argument tells the log whether standard output is a terminal.
        ConsoleRunLog log(AOut, ::isatty(STDOUT_FILENO) == 1);
        TConversionDriver driver(provider, log, ServiceList(), std::filesystem::current_path(), TConciliar::Sim);
        if (aviso) driver.AdicionarAviso(*aviso);
        if (limiteSemResposta) driver.SetLimiteSemResposta(*limiteSemResposta);
        try {
            // Any result other than Started means the start checks refused. Returning from inside
            // this block destroys the driver and the log first.
            if ((ARetomar ? driver.Retomar() : driver.Start()) != TStartResult::Started) return kExitRefused;
        } catch (const std::exception& e) {
            // The start check could not even read the web database.
            AErr << e.what() << "\n";
            return kExitRefused;
        }
        {
            // The watch lives only while Wait blocks, so its destructor restores the previous
            // signal handlers before the report is printed. The lambda's reference to driver stays
            // valid, because driver outlives the watch.
            InterruptWatch watch([&driver] { driver.Interromper(); }, AErr);
            report = driver.Wait();
        }
    }
    if (report.falhaRegistro)
        AErr << "O registro da conversão não foi gravado: " << *report.falhaRegistro << "\n";
    else
        AErr << "Registro da conversão: " << report.registro.string()
             << (report.continua.empty() ? "" : " (continua " + report.continua + ")") << "\n";
    if (report.falhaConciliacao)
        AErr << "A conciliação não foi feita: " << *report.falhaConciliacao << "\n";
    else if (report.conciliacaoAprovada)
        AErr << (*report.conciliacaoAprovada ? "Conciliação: todas as diferenças explicadas"
                                             : "Conciliação: há diferenças sem explicação ou condições violadas")
             << (report.registro.empty() ? "" : " (" + (report.registro / "conciliacao.txt").string() + ")") << "\n";

    // A run that stopped among the services goes on from there once its cause is dealt with.
    const bool resumivel = report.resultado == TRunOutcome::ServiceFailed ||
                           (report.resultado == TRunOutcome::Interrupted && report.etapa == TEtapa::Servicos);
    // The hint is given only when there is a record, because resume looks for that record in the
    // current folder.
    if (resumivel && !report.registro.empty())
        AErr << "Corrija o que fez a conversão parar e continue-a com \"qor-conversor resume --config " << AConfigFile
             << "\", nesta pasta; para abandoná-la, \"qor-conversor recover\".\n";
    switch (report.resultado) {
        case TRunOutcome::Clean:
            return report.ConciliacaoReprovada() ? kExitReconcileFailed : kExitOk;
        case TRunOutcome::ServiceFailed:
            return kExitServiceFailed;
        case TRunOutcome::ScriptFailed:
            return kExitScriptFailed;
        case TRunOutcome::Interrupted:
            return kExitInterrupted;
    }
    // Reached only if resultado holds a value other than the four enumerators handled above; that
    // case is reported as a script failure.
    return kExitScriptFailed;
}

}  // namespace

int RunRun(const std::string& AConfigFile, std::ostream& AOut, std::ostream& AErr) {
    return RunConversion(AConfigFile, AOut, AErr, false);
}

int RunResume(const std::string& AConfigFile, std::ostream& AOut, std::ostream& AErr) {
    return RunConversion(AConfigFile, AOut, AErr, true);
}

}  // namespace qor::app
