#include "app/recover_command.h"

#include <filesystem>

#include "app/config.h"
#include "app/exit_codes.h"
#include "run/blank_check.h"
#include "run/mapa_sqlite.h"
#include "run/resolucao_limbo.h"
#include "run/run_record.h"
#include "run/web_targets.h"
#include "services/service_list.h"

namespace qor::app {
namespace {

constexpr const char* kRestaurar =
    "Nenhum registro convertido foi apagado. Restaure a base do QOR Web em branco a partir da sua cópia de "
    "segurança e inicie a conversão novamente.";

// The tables holding rows that each committed service of the record wrote,
// one line per table: "  qor_bairro: 12 registro(s) convertido(s) (Bairro)".
std::string TablesOfCommittedServices(TProviderConnection& AProvider, const TRunRecordSummary& ARecord) {
    std::string lines;
    std::vector<std::string> listed;
    for (TServiceFactory criar : ServiceList()) {
        const auto servico = criar(AProvider);
        if (std::find(ARecord.committed.begin(), ARecord.committed.end(), servico->GetNome()) ==
            ARecord.committed.end())
            continue;
        for (const auto& target : servico->WebTargets()) {
            if (std::find(listed.begin(), listed.end(), target.table) != listed.end()) continue;
            listed.push_back(target.table);
            const TTableRows rows{target.table, CountRows(AProvider.ConWeb, target.table)};
            if (rows.rows) lines += "  " + ConvertedRowsText(rows) + " (" + servico->GetNome() + ")\n";
        }
    }
    return lines;
}

}  // namespace

int RunRecover(const std::string& AConfigFile, std::ostream& AOut, std::ostream& AErr) {
    try {
        const RunConfig config = LoadConfig(AConfigFile);
        TProviderConnection provider;
        db::Connection& web = provider.ConWeb;
        OpenConnection(web, config.web);
        // A run that died between the two phases of a commit left its parts
        // in limbo, locking rows of the shared databases too: they are
        // settled first, by what the run decided.
        const std::pair<db::Connection*, const ConnectionConfig*> outras[] = {
            {&provider.ConDesktop, &config.desktop},
            {&provider.ConFotos, &config.fotos},
            {&provider.ConFileServer, &config.fileserver},
            {&provider.ConPapyrant, &config.papyrant}};
        for (const auto& [conexao, settings] : outras) {
            try {
                OpenConnection(*conexao, *settings);
            } catch (const std::exception& e) {
                AErr << "Transações em limbo não procuradas nesta base: " << e.what() << "\n";
            }
        }
        const auto conexoes = provider.Conexoes();
        const TResolucaoLimbo limbo = ResolverLimbo({conexoes.begin(), conexoes.end()}, std::filesystem::current_path());
        AOut << limbo.Texto();
        if (!limbo.Resolvida()) return kExitRefused;
        // A part of a run's conversion map written and never marked is settled
        // by what the databases, their limbo now resolved, hold.
        for (const std::string& parte : AcertarMapas(std::filesystem::current_path(), provider))
            AOut << "Mapa da conversão " << parte << "\n";

        const TWebState state = TWebState::Read(web, RunWebTargets(provider, ServiceList()));
        if (state.Blank()) {
            AOut << "A base do QOR Web está em branco: não há nada a recuperar.\n";
            return kExitOk;
        }
        const auto record = FindLastRunRecord(std::filesystem::current_path(), config.web.path);
        const bool finished = record && record->resultado == "sucesso";
        if (finished) {
            AErr << "A conversão iniciada em " << record->inicio << " (" << record->folder.filename().string()
                 << ") terminou com sucesso: a base do QOR Web já está convertida e não há nada a recuperar.\n";
            return kExitRefused;
        }

        // Carriers go unless they may be the ones a finished run keeps: a run
        // cut short left others too, or the record says it failed, or no
        // converted row lies beside them.
        if (!state.Carriers().empty() && (state.Interrupted() || record || !state.FirstConverted())) {
            DropCarriers(web, state.Carriers());
            for (const auto& carrier : state.Carriers()) AOut << "Removida: " << carrier.Name() << "\n";
        }
        if (!state.FirstConverted()) {
            AOut << "A base do QOR Web está em branco: a conversão pode ser iniciada novamente.\n";
            return kExitOk;
        }

        if (record) {
            AErr << "A conversão iniciada em " << record->inicio << " (" << record->folder.filename().string()
                 << ") gravou registros antes de "
                 << (record->resultado == "interrompida" ? "ser interrompida pelo operador" : "falhar")
                 << (record->failed ? " no serviço " + *record->failed : std::string()) << ":\n"
                 << TablesOfCommittedServices(provider, *record);
        } else {
            AErr << "A base do QOR Web não está em branco: a tabela " << ConvertedRowsText(*state.FirstConverted())
                 << ". Nenhum registro de conversão desta base foi encontrado na pasta atual, então não se sabe "
                    "quais serviços gravaram registros.\n";
        }
        AErr << kRestaurar << "\n";
        return kExitRefused;
    } catch (const std::exception& e) {
        AErr << e.what() << "\n";
        return kExitBadInput;
    }
}

}  // namespace qor::app
