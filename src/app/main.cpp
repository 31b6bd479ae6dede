// qor-conversor: the conversion's command line. Without a subcommand it
// opens the window (when built with one).

#include <cstdlib>
#include <iostream>

#include <CLI/CLI.hpp>

#include "app/command_line.h"
#include "app/conversion_commands.h"
#include "app/phonetic_command.h"
#include "app/probe_command.h"
#ifdef QOR_WITH_GUI
#include "gui/window_program.h"
#endif

namespace {

constexpr const char* kPhoneticFooter = R"(Exemplo:
  qor-conversor phonetic < nomes.txt

Códigos de saída:
  0  todos os nomes foram lidos e escritos
  1  falha ao ler a entrada ou ao escrever a saída)";

constexpr const char* kFooter = R"(Sem subcomando, abre a janela do conversor.
Use "qor-conversor SUBCOMANDO --help" para ver o exemplo e os códigos de saída de cada um.)";

}  // namespace

int main(int argc, char** argv) {
#ifdef QOR_WITH_GUI
    // No subcommand: the start-up update, then the wizard. The subcommands
    // stay headless and never ask the update service.
    if (argc == 1) return qor::gui::RunWindowProgram(argc, argv);
#endif
    CLI::App app{"qor-conversor: converte um município do QOR Desktop para o QOR Web"};
    qor::app::PrepareCommandLine(app);
    app.require_subcommand(0, 1);

    qor::app::ConversionCommands conversion;
    qor::app::AddConversionCommands(app, conversion);

    auto* phonetic = qor::app::AddSubcommand(
        app, "phonetic", "Lê nomes da entrada, um por linha, e escreve o nome, o texto fonético e os códigos fonéticos",
        kPhoneticFooter);

    // For the development scripts (the private test server); not listed in the help.
    auto* probe = qor::app::AddSubcommand(
        app, "dev-probe", "Desenvolvimento: conecta ao servidor de testes (QOR_FB_HOST/QOR_FB_PORT) e mostra a versão",
        "");
    probe->group("");
    app.footer(kFooter);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return qor::app::ReportParseError(app, e, std::cout, std::cerr);
    }

    if (auto code = qor::app::RunConversionCommand(conversion)) return *code;

    if (phonetic->parsed()) {
        std::ios::sync_with_stdio(false);
        return qor::app::RunPhoneticCommand(std::cin, std::cout);
    }
    if (probe->parsed()) return qor::app::RunProbe(std::cout, std::cerr);
    std::cout << app.help();
    return 0;
}
