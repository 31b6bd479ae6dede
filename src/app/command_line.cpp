/*
 * Adapts the CLI11 command line to Portuguese. A custom formatter renames the library's help
 * headings, and the help flag is set again on every subcommand. Parse errors are turned into
 * Portuguese sentences by checking the error's type and cutting pieces out of the library's
 * English message. PrepareCommandLine must run on the app before AddSubcommand, and
 * ReportParseError handles whatever the library throws while parsing.
 */
#include "app/command_line.h"

#include <memory>
#include <ostream>
#include <string>

#include "app/exit_codes.h"

namespace qor::app {
namespace {

constexpr const char* kHelpFlag = "-h,--help";
constexpr const char* kHelpText = "Mostra esta ajuda e sai";
constexpr const char* kSubcommands = "Subcomandos";

// Each label call maps one of the library's heading keys to its Portuguese text.
class PortugueseHelp : public CLI::Formatter {
public:
    PortugueseHelp() {
        label("Usage", "Uso");
        label("OPTIONS", "OPÇÕES");
        label("SUBCOMMAND", "SUBCOMANDO");
        label("SUBCOMMANDS", "SUBCOMANDOS");
        label("REQUIRED", "(obrigatória)");
        label("Positionals", "Argumentos");
    }

    // As the library's, without the subcommand group's name above a
    // subcommand's own help.
    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
        // In Sub mode the subcommand's full help is printed directly, so no group heading is shown
        // above it.
        if (mode == CLI::AppFormatMode::Sub) return make_expanded(app);
        // The sections print in this order, with a blank line before the footer that holds the
        // example and the exit codes.
        return make_description(app) + make_usage(app, name) + make_positionals(app) + make_groups(app, mode) +
               make_subcommands(app, mode) + '\n' + make_footer(app);
    }
};

// What follows "prefix" in the library's English message.
std::string After(const std::string& text, const std::string& prefix) {
    // Empty when the prefix is missing: for text "a expected: b" and prefix "expected: " it
    // returns "b".
    const auto at = text.find(prefix);
    return at == std::string::npos ? std::string() : text.substr(at + prefix.size());
}

std::string Explain(const CLI::ParseError& AError) {
    const std::string what = AError.what();
    // The option's name is the text before " is required", used only when the message starts with
    // "-". For example, "--config is required" becomes "Falta a opção obrigatória --config.".
    if (dynamic_cast<const CLI::RequiredError*>(&AError)) {
        const auto end = what.find(" is required");
        if (what.starts_with("-") && end != std::string::npos) {
            return "Falta a opção obrigatória " + what.substr(0, end) + ".";
        }
        return "Falta um subcomando ou uma opção obrigatória.";
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&AError)) {
        // Falls back to the whole English message when no extras follow the prefix.
        const std::string extras = After(what, "expected: ");
        return "Argumento não esperado: " + (extras.empty() ? what : extras) + ".";
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&AError)) {
        const auto colon = what.find(':');
        // The text before the first colon is taken as the option's name, again only when the
        // message begins with "-".
        if (what.starts_with("-") && colon != std::string::npos) {
            return "A opção " + what.substr(0, colon) + " precisa de um valor (e de um só).";
        }
        return "Uma opção foi dada sem o seu valor.";
    }
    return "Linha de comando inválida.";
}

}  // namespace

void PrepareCommandLine(CLI::App& AApp) {
    AApp.formatter(std::make_shared<PortugueseHelp>());
    // Options added later default to this group, so they are listed under a Portuguese heading.
    AApp.option_defaults()->group("Opções");
    AApp.set_help_flag(kHelpFlag, kHelpText);
    AApp.group(kSubcommands);
}

CLI::App* AddSubcommand(CLI::App& AApp, const char* AName, const char* ADescription, const char* AFooter) {
    CLI::App* command = AApp.add_subcommand(AName, ADescription);
    // Made again, so that it falls under the Portuguese heading too.
    command->set_help_flag(kHelpFlag, kHelpText);
    command->footer(AFooter);
    return command;
}

int ReportParseError(const CLI::App& AApp, const CLI::ParseError& AError, std::ostream& AOut, std::ostream& AErr) {
    // Help and version requests are not errors: the library prints them and returns its own exit
    // code.
    if (dynamic_cast<const CLI::CallForHelp*>(&AError) || dynamic_cast<const CLI::CallForAllHelp*>(&AError) ||
        dynamic_cast<const CLI::CallForVersion*>(&AError)) {
        return AApp.exit(AError, AOut, AErr);
    }
    // Every other parse error prints one Portuguese sentence plus a pointer to --help, and returns
    // kExitBadInput.
    AErr << Explain(AError) << " Use --help para ver as opções.\n";
    return kExitBadInput;
}

}  // namespace qor::app
