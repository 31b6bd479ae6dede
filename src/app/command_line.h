#pragma once
// The command line speaks Portuguese like the window: help headings, the
// help option and parse errors. Every subcommand's help ends with an example
// and its exit codes.

#include <iosfwd>

#include <CLI/CLI.hpp>

namespace qor::app {

// Portuguese help headings and help option; call before adding subcommands,
// which inherit both.
void PrepareCommandLine(CLI::App& AApp);

// A subcommand with its description and the footer of its help (an example
// and its exit codes), with the help option in Portuguese.
CLI::App* AddSubcommand(CLI::App& AApp, const char* AName, const char* ADescription, const char* AFooter);

// Shows the help that was asked for (exit code 0), or says in Portuguese
// what was wrong with the command line (exit code kExitBadInput).
int ReportParseError(const CLI::App& AApp, const CLI::ParseError& AError, std::ostream& AOut, std::ostream& AErr);

}  // namespace qor::app
