#pragma once
// The configuration of a run, a TOML file the command line reads and the
// window can load:
//
//   municipio = 1200013            # by id_mun, or by the name as the list
//                                  # shows it: "Acrelândia - AC"
//   limite_sem_resposta = 600      # seconds without an answer from the server
//                                  # before the run gives it up as lost
//   [desktop]                      # also [fotos], [web], [fileserver], [papyrant]
//   path = "/dados/QOR_DESKTOP.FDB"
//   user = "VBLMRTQ8"
//   password = "..."               # or password_env = "QOR_SENHA_DESKTOP": read from
//   port = 3050                    # that environment variable; with neither, asked
//                                  # for without echo when run from a terminal
//
// As in the window, a connection key left out removes that parameter, so the
// client library's default applies. The password is never printed.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

namespace qor {

// A configuration that cannot be used; the message names the file, the line
// and what was wrong.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where a connection's password came from.
enum class TOrigemSenha { Nenhuma, Arquivo, Ambiente };

struct ConnectionConfig {
    std::string path;
    std::string user;
    std::string password;
    TOrigemSenha origemSenha = TOrigemSenha::Nenhuma;
    std::optional<std::int64_t> port;
};

struct RunConfig {
    ConnectionConfig desktop, fotos, web, fileserver, papyrant;
    // How long the server may leave a run without an answer before the run
    // gives it up as lost; the driver's default when not set.
    std::optional<std::chrono::seconds> limiteSemResposta;
    // Set when the file holds a password and other users may read it.
    std::optional<std::string> aviso;

    // The section named "desktop", "fotos", "web", "fileserver" or "papyrant".
    const ConnectionConfig& Secao(const std::string& ANome) const;
    // None, the id_mun, or the name as the municipality list shows it.
    std::variant<std::monostate, std::int64_t, std::string> municipio;
};

// Reads the file; passwords named by password_env come from the environment,
// and those given neither way are asked for when stdin is a terminal.
RunConfig LoadConfig(const std::filesystem::path& AFile);

}  // namespace qor
