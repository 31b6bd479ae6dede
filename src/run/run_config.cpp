/*
 * Loads the run's TOML file into a RunConfig. LoadConfig parses the file and rejects any top-level
 * key other than municipio, limite_sem_resposta and the five section names. It then builds each
 * section with Section, which checks each key's type and range and takes the password from the
 * file, from an environment variable or from the terminal. Every problem is raised as a
 * ConfigError, most of them prefixed by Where with the file and line. Once all sections are read,
 * AvisoDePermissao sets a warning when a password kept in the file sits in a file that group or
 * others may read.
 */
#include "run/run_config.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <vector>

#include <toml++/toml.h>

namespace qor {
namespace {

// The five section names; both the top-level key check and the permission warning walk this list.
constexpr const char* kSections[] = {"desktop", "fotos", "web", "fileserver", "papyrant"};

// Prefixes a message with the file and the line where the node begins, as in "run.toml:7: ".
std::string Where(const std::filesystem::path& AFile, const toml::source_region& ASource) {
    return AFile.string() + ":" + std::to_string(ASource.begin.line) + ": ";
}

// The text of a line of the file, for telling whether it holds the password.
std::string LineOf(const std::filesystem::path& AFile, std::size_t ALine) {
    // Reads the file again from its start, counting lines from 1; returns empty when the file
    // cannot be opened or has fewer than ALine lines.
    std::ifstream in(AFile);
    std::string line;
    for (std::size_t n = 1; std::getline(in, line); ++n)
        if (n == ALine) return line;
    return {};
}

// Compares only eight characters after leading spaces and tabs, so a password_env line matches as
// well as a password line.
bool IsPasswordLine(const std::string& ALine) {
    const std::size_t start = ALine.find_first_not_of(" \t");
    return start != std::string::npos && ALine.compare(start, 8, "password") == 0;
}

std::string Text(const std::filesystem::path& AFile, const std::string& ASection, const std::string& AKey,
                 const toml::node& ANode) {
    // Only a TOML string passes; a number, array or table given for a text key is rejected, naming
    // the section and key.
    if (const auto* value = ANode.as_string()) return value->get();
    throw ConfigError(Where(AFile, ANode.source()) + "[" + ASection + "] " + AKey + " deve ser um texto entre aspas");
}

// Reads a line from the terminal without showing it.
std::string PedirSenha(const std::string& APergunta) {
    std::cerr << APergunta << std::flush;
    termios antes{};
    // When stdin is not a terminal, tcgetattr fails and the line is read with the terminal
    // settings left alone.
    const bool terminal = ::tcgetattr(STDIN_FILENO, &antes) == 0;
    if (terminal) {
        termios semEco = antes;
        // Only ECHO is cleared, so line input stays on and getline still returns on Enter.
        semEco.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &semEco);
    }
    std::string senha;
    std::getline(std::cin, senha);
    // Restores the saved settings before returning, so the terminal echoes again.
    if (terminal) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &antes);
    // The operator's Enter was not echoed, so a newline is printed to keep the next message on its
    // own line.
    std::cerr << "\n";
    return senha;
}

ConnectionConfig Section(const std::filesystem::path& AFile, const toml::table& ARoot, const std::string& AName) {
    const toml::node* node = ARoot.get(AName);
    if (!node) throw ConfigError(AFile.string() + ": falta a seção [" + AName + "]");
    const toml::table* table = node->as_table();
    if (!table) throw ConfigError(Where(AFile, node->source()) + AName + " deve ser uma seção [" + AName + "]");
    ConnectionConfig config;
    // Keys are taken in the file's order; when both password and password_env appear, the later
    // one sets both the password and origemSenha.
    for (const auto& [key, value] : *table) {
        const std::string name(key.str());
        if (name == "path") {
            config.path = Text(AFile, AName, name, value);
        } else if (name == "user") {
            config.user = Text(AFile, AName, name, value);
        } else if (name == "password") {
            config.password = Text(AFile, AName, name, value);
            config.origemSenha = TOrigemSenha::Arquivo;
        } else if (name == "password_env") {
            const std::string variavel = Text(AFile, AName, name, value);
            // An unset variable is an error; a variable that is set but empty is accepted as an
            // empty password.
            const char* senha = std::getenv(variavel.c_str());
            if (!senha)
                throw ConfigError(Where(AFile, value.source()) + "[" + AName + "] password_env: a variável de ambiente " +
                                  variavel + " não está definida");
            config.password = senha;
            config.origemSenha = TOrigemSenha::Ambiente;
        } else if (name == "port") {
            const auto* port = value.as_integer();
            // Non-integers and values outside 1 to 65535 fail: port = 70000 and port = "3050" are
            // both rejected.
            if (!port || port->get() < 1 || port->get() > 65535)
                throw ConfigError(Where(AFile, value.source()) + "[" + AName +
                                  "] port deve ser um número inteiro de 1 a 65535");
            config.port = port->get();
        } else {
            throw ConfigError(Where(AFile, key.source()) + "[" + AName + "] chave desconhecida \"" + name +
                              "\" (use path, user, password ou password_env e port)");
        }
    }
    // path is the only required key; user, password and port may be left out.
    if (config.path.empty()) throw ConfigError(Where(AFile, table->source()) + "[" + AName + "] falta path");
    // Only a section with neither password key prompts, and only when stdin is a terminal;
    // otherwise the password stays empty.
    if (config.origemSenha == TOrigemSenha::Nenhuma && ::isatty(STDIN_FILENO) == 1)
        config.password = PedirSenha("Senha da base " + AName + " (" + config.path + "): ");
    return config;
}

// A file holding a password that users other than its owner may read.
std::optional<std::string> AvisoDePermissao(const std::filesystem::path& AFile, const RunConfig& AConfig) {
    // The warning applies only when at least one section took its password from the file itself.
    const bool guardaSenha = std::any_of(std::begin(kSections), std::end(kSections), [&](const char* ASection) {
        return AConfig.Secao(ASection).origemSenha == TOrigemSenha::Arquivo;
    });
    std::error_code erro;
    const auto permissoes = std::filesystem::status(AFile, erro).permissions();
    using std::filesystem::perms;
    // No warning when the file's status cannot be read or no group or other bit is set: mode 0600
    // passes, while 0640 warns.
    if (!guardaSenha || erro || (permissoes & (perms::group_all | perms::others_all)) == perms::none) return {};
    return "Aviso: o arquivo de configuração " + AFile.string() +
           " guarda senhas e pode ser lido por outros usuários deste computador. Restrinja-o ao seu usuário "
           "(chmod 600) ou troque password por password_env.";
}

}  // namespace

// Any name other than the first four returns the papyrant section.
const ConnectionConfig& RunConfig::Secao(const std::string& ANome) const {
    if (ANome == "desktop") return desktop;
    if (ANome == "fotos") return fotos;
    if (ANome == "web") return web;
    if (ANome == "fileserver") return fileserver;
    return papyrant;
}

RunConfig LoadConfig(const std::filesystem::path& AFile) {
    if (!std::filesystem::is_regular_file(AFile))
        throw ConfigError(AFile.string() + ": arquivo de configuração não encontrado");
    toml::table root;
    try {
        root = toml::parse_file(AFile.string());
    } catch (const toml::parse_error& e) {
        const std::size_t line = e.source().begin.line;
        // The parser may quote what it read; a password line is never quoted.
        const std::string what = IsPasswordLine(LineOf(AFile, line)) ? std::string("valor de password inválido")
                                                                     : std::string(e.description());
        throw ConfigError(Where(AFile, e.source()) + what);
    }
    // Unknown top-level keys fail before any section is read, so a misspelled section name is
    // reported as unknown rather than as a missing section.
    for (const auto& [key, value] : root) {
        const std::string name(key.str());
        if (name == "municipio" || name == "limite_sem_resposta") continue;
        if (std::find(std::begin(kSections), std::end(kSections), name) == std::end(kSections))
            throw ConfigError(Where(AFile, key.source()) + "chave desconhecida \"" + name +
                              "\" (use municipio, limite_sem_resposta e as seções desktop, fotos, web, fileserver e papyrant)");
    }
    RunConfig config;
    // Sections are read in this order, so password prompts come for desktop first and papyrant
    // last.
    config.desktop = Section(AFile, root, "desktop");
    config.fotos = Section(AFile, root, "fotos");
    config.web = Section(AFile, root, "web");
    config.fileserver = Section(AFile, root, "fileserver");
    config.papyrant = Section(AFile, root, "papyrant");
    // municipio is optional: an integer is kept as the id_mun and a string as the displayed name;
    // when it is absent the variant stays monostate.
    if (const toml::node* municipio = root.get("municipio")) {
        if (const auto* id = municipio->as_integer())
            config.municipio = id->get();
        else if (const auto* nome = municipio->as_string())
            config.municipio = nome->get();
        else
            throw ConfigError(Where(AFile, municipio->source()) +
                              "municipio deve ser o id_mun (número) ou o nome como a lista o mostra (texto)");
    }
    if (const toml::node* limite = root.get("limite_sem_resposta")) {
        const auto* segundos = limite->as_integer();
        // Zero, negative numbers and non-integers fail.
        if (!segundos || segundos->get() < 1)
            throw ConfigError(Where(AFile, limite->source()) +
                              "limite_sem_resposta deve ser um número inteiro de segundos, 1 ou mais");
        config.limiteSemResposta = std::chrono::seconds(segundos->get());
    }
    // Runs last because it looks at the origemSenha of every section.
    config.aviso = AvisoDePermissao(AFile, config);
    return config;
}

}  // namespace qor
