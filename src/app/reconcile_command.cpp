/*
 * Loads the configuration and finds the last run record in the current folder for the configured
 * web database. It opens the five connections and reconciles them against that record's conversion
 * map, writes the details into the record's folder and prints the verdict. A failure before the
 * reconciliation starts gives kExitBadInput; a failure during it, or a reconciliation that did not
 * pass, gives kExitReconcileFailed.
 */
#include "app/reconcile_command.h"

#include <filesystem>

#include "app/config.h"
#include "app/exit_codes.h"
#include "reconciliation/conciliacao.h"
#include "reconciliation/detalhes_conciliacao.h"
#include "run/mapa_sqlite.h"
#include "run/run_record.h"

namespace qor::app {

int RunReconcile(const std::string& AConfigFile, std::ostream& AOut, std::ostream& AErr) {
    TProviderConnection provider;
    std::filesystem::path registro;
    try {
        const RunConfig config = LoadConfig(AConfigFile);
        // The run's record holds its conversion map, and its start the day
        // the services counted "today" with, whenever the reconciliation is made.
        const std::filesystem::path pasta = std::filesystem::current_path();
        const auto record = FindLastRunRecord(pasta, config.web.path);
        // A record without a local start is refused just like a missing record, since
        // SetInicioDaConversao below needs that start.
        if (!record || !record->inicioLocal) {
            AErr << "Nenhum registro de conversão da base web " << config.web.path << " em " << pasta.string()
                 << " diz o dia da conversão: rode o reconcile na pasta em que a conversão deixou o seu registro "
                    "(conversao-<início>), que guarda o mapa da conversão.\n";
            return kExitBadInput;
        }
        provider.SetInicioDaConversao(*record->inicioLocal);
        registro = record->folder;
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
        const auto mapa = registro / TMapaSqlite::kArquivo;
        const TConciliacao conciliacao = Conciliar(provider, mapa, kLeitoresConciliacao);
        // The details are written before the summary is printed. If writing them throws, the catch
        // below returns kExitReconcileFailed and the summary is never shown.
        GravarDetalhesConciliacao(conciliacao, mapa, registro);
        AOut << conciliacao.Texto();
        AOut << "Detalhes: " << (registro / "conciliacao").string() << " e " << mapa.string() << "\n";
        return conciliacao.Aprovada() ? kExitOk : kExitReconcileFailed;
    } catch (const std::exception& e) {
        AErr << "Conciliação interrompida: " << e.what() << "\n";
        return kExitReconcileFailed;
    }
}

}  // namespace qor::app
