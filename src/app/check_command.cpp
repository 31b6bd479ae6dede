/*
 * Checks whether the five configured databases, the current folder and the municipality are ready
 * for a conversion, and prints one verdict line per check. Each check reports through a single
 * Verdicts object, which keeps one pass/fail for the whole command. A configuration that cannot be
 * loaded ends the command before any verdict is printed. After that, every connection is opened
 * and the limbo and record-folder checks run. Tables and columns are then checked only for the
 * non-web bases that opened. The web, municipality, resume and web-table checks follow, but only
 * when the web connection opened.
 */
#include "app/check_command.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include "app/config.h"
#include "app/exit_codes.h"
#include "data/web_catalog.h"
#include "run/blank_check.h"
#include "run/carriers.h"
#include "run/database_kind.h"
#include "run/estado_conversao.h"
#include "run/resolucao_limbo.h"
#include "run/retomada.h"
#include "run/run_record.h"
#include "run/web_targets.h"
#include "services/service_list.h"

namespace qor::app {
namespace {

// Prints each verdict as it arrives and ANDs it into one result, so a single failure keeps Passed
// false for the rest of the command.
class Verdicts {
public:
    explicit Verdicts(std::ostream& AOut) : FOut(AOut) {}

    void Add(bool APassed, const std::string& AText) {
        // Both prefixes are eight characters wide, so the texts of all verdict lines start in the
        // same column.
        FOut << (APassed ? "[ok]    " : "[FALHA] ") << AText << "\n";
        FPassed = FPassed && APassed;
    }
    // A check whose database work fails counts as failed, with the error.
    void Try(const std::string& AName, const std::function<void()>& ACheck) {
        try {
            // Only exceptions derived from std::exception become a failed verdict. A check that
            // returns without calling Add prints no line and does not change the result.
            ACheck();
        } catch (const std::exception& e) {
            Add(false, AName + ": " + e.what());
        }
    }
    bool Passed() const { return FPassed; }

private:
    std::ostream& FOut;
    bool FPassed = true;
};

// Joins the names with ", " and no leading separator: {"a", "b"} gives "a, b", and an empty list
// gives "".
std::string Join(const std::vector<std::string>& AItems) {
    std::string text;
    for (const auto& item : AItems) text += (text.empty() ? "" : ", ") + item;
    return text;
}

}  // namespace

int RunCheck(const std::string& AConfigFile, std::ostream& AOut, std::ostream& AErr) {
    RunConfig config;
    try {
        // A bad configuration goes to AErr and returns kExitBadInput before any verdict line, so
        // the check never reports on a half-read configuration.
        config = LoadConfig(AConfigFile);
    } catch (const std::exception& e) {
        AErr << e.what() << "\n";
        return kExitBadInput;
    }

    TProviderConnection provider;
    Verdicts verdicts(AOut);
    // The configuration's warning is printed but takes no part in the verdict.
    if (config.aviso) AOut << "[aviso]  " << *config.aviso << "\n";
    // Pairs each provider connection with its section of the configuration; the order of this
    // array is the order of the connection verdict lines.
    const std::pair<db::Connection*, const ConnectionConfig*> connections[] = {
        {&provider.ConDesktop, &config.desktop},   {&provider.ConFotos, &config.fotos},
        {&provider.ConWeb, &config.web},           {&provider.ConFileServer, &config.fileserver},
        {&provider.ConPapyrant, &config.papyrant},
    };
    // A failed open is recorded and the loop goes on, so every connection gets its own line; later
    // checks test IsOpen to skip the ones that failed.
    for (const auto& [connection, settings] : connections) {
        try {
            OpenConnection(*connection, *settings);
            verdicts.Add(true, "conexão " + connection->Role() + ": " + settings->path);
        } catch (const std::exception& e) {
            verdicts.Add(false, e.what());
        }
    }
    // Where run leaves its record: the folder it runs in.
    const auto folder = std::filesystem::current_path();
    verdicts.Try("transações em limbo", [&] {
        const auto conexoes = provider.Conexoes();
        // The folder is passed so the resolution can tell this conversion's transactions, found
        // through its record, from others.
        const TResolucaoLimbo limbo = ResolverLimbo({conexoes.begin(), conexoes.end()}, folder);
        if (limbo.Vazia()) return verdicts.Add(true, "nenhuma transação em limbo nas bases abertas");
        AOut << limbo.Texto();
        // To pass, this conversion's transactions must be resolved and alheias must be empty; the
        // wording of the line follows Resolvida alone.
        verdicts.Add(limbo.Resolvida() && limbo.alheias.empty(),
                     limbo.Resolvida() ? "transações em limbo desta conversão resolvidas"
                                       : "há transações em limbo desta conversão que não puderam ser resolvidas");
    });
    // An empty optional means the folder can be written; otherwise the problem text is appended to
    // the verdict.
    const auto problem = RecordFolderProblem(folder);
    verdicts.Add(!problem, "pasta do registro da conversão " + folder.string() +
                               (problem ? ": " + *problem : std::string(": pode ser gravada")));
    // The web's tables and columns are checked below, with the rest of the web.
    for (TDatabaseKind kind :
         {TDatabaseKind::Desktop, TDatabaseKind::Fotos, TDatabaseKind::FileServer, TDatabaseKind::Papyrant}) {
        // Web is left out of this list because its tables are checked against the run's targets
        // further down.
        db::Connection& connection = KindConnection(provider, kind);
        if (!connection.IsOpen()) continue;  // its connection's verdict failed already
        const std::string base = "base " + connection.Role();
        verdicts.Try("tabelas e colunas da " + base, [&] {
            const auto missing = MissingForKind(TWebCatalog::Read(connection), kind, {});
            verdicts.Add(missing.empty(), missing.empty()
                                              ? "a " + base + " tem as tabelas e colunas que a conversão usa nela"
                                              : "faltam na " + base + ": " + Join(missing));
        });
    }
    // Without the web connection, the four remaining checks cannot run. The command records one
    // failure and returns kExitCheckFailed at once, so the diagnose hint is not printed.
    if (!provider.ConWeb.IsOpen()) {
        verdicts.Add(false, "base web, colunas temporárias, município e tabelas não verificados: sem conexão web");
        return kExitCheckFailed;
    }

    verdicts.Try("base web em branco", [&] {
        // The state is read against the tables that the configured services fill. A non-empty
        // FirstConverted means the base holds converted rows.
        const TWebState state = TWebState::Read(provider.ConWeb, RunWebTargets(provider, ServiceList()));
        if (state.FirstConverted())
            verdicts.Add(false, "base web não está em branco: " + state.Refusal());
        else
            verdicts.Add(true, "base web em branco: nenhuma tabela que a conversão preenche tem registros convertidos");
        // The columns a finished run keeps on purpose are no sign of a run
        // cut short; next to converted rows they need no action of their own.
        if (state.Carriers().empty())
            verdicts.Add(true, "nenhuma coluna temporária de conversão");
        else if (!state.FirstConverted())
            verdicts.Add(false, state.Refusal());
        else
            verdicts.Add(!state.Interrupted(), LeftoverCarriersText(state.Carriers()) + ".");
    });
    // The list is opened first so that ChooseMunicipio can scan it. An unknown municipality raises
    // ConfigError, which Try turns into a failed "município" line.
    verdicts.Try("município", [&] {
        provider.OpenMunicipios();
        if (std::holds_alternative<std::monostate>(config.municipio)) {
            verdicts.Add(false, "nenhum município configurado (municipio = id_mun ou \"Nome - UF\")");
            return;
        }
        ChooseMunicipio(provider, config);
        // ChooseMunicipio leaves the list on the chosen row, so descricao_mun here is that
        // municipality's name.
        verdicts.Add(true, "município " + std::to_string(provider.Municipio()) + ": " +
                               provider.qryConMunicipio.FieldByName("descricao_mun").AsString());
    });
    // A run that stopped may be continued rather than restored from a backup.
    verdicts.Try("retomada", [&] {
        const auto ultima = UltimaConversao(folder, config.web.path);
        const auto conexoes = provider.Conexoes();
        const bool abertas = std::all_of(conexoes.begin(), conexoes.end(), [](auto* c) { return c->IsOpen(); });
        // Prints nothing when there is no record for this web path, the last run succeeded, any
        // connection is closed or the municipality id is 0. Since this check never calls Add, it
        // can fail only by throwing.
        if (!ultima || ultima->resultado == "sucesso" || !abertas || provider.Municipio() == 0) return;
        const TVerificacaoRetomada verificacao = VerificarRetomada(provider, ServiceList(), folder);
        // The resume outcome is printed as a warning, whether the run can be resumed or not, and
        // does not affect the exit code.
        AOut << verificacao.limbo << "[aviso]  "
             << (verificacao.retomada ? TextoRetomavel(*verificacao.retomada) : verificacao.recusa) << "\n";
    });
    verdicts.Try("tabelas e colunas", [&] {
        // The targets are computed again here; their count appears in the passing message.
        const auto targets = RunWebTargets(provider, ServiceList());
        const auto missing = MissingWebTargets(TWebCatalog::Read(provider.ConWeb), targets);
        verdicts.Add(missing.empty(), missing.empty() ? "as " + std::to_string(targets.size()) +
                                                            " tabelas que a conversão grava têm todas as suas colunas"
                                                      : "faltam na base web: " + Join(missing));
    });
    // The check looks at the databases; what their data will do is the diagnosis's.
    AOut << "Para saber o que os dados do desktop farão na conversão (o que a impediria, o que se perderia "
            "e quanto ela deve demorar): qor-conversor diagnose --config "
         << AConfigFile << "\n";
    // kExitCheckFailed when any verdict failed, even if the failure came from a connection that
    // later checks skipped.
    return verdicts.Passed() ? kExitOk : kExitCheckFailed;
}

}  // namespace qor::app
