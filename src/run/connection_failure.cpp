#include "run/connection_failure.h"

namespace qor {
namespace {

bool Says(const std::string& AText, const char* APhrase) { return AText.find(APhrase) != std::string::npos; }

// The client's messages are English; the kind of failure is read from them.
const char* WhatToCheck(const std::string& AServerText) {
    if (Says(AServerText, "network request")) {
        return "Verifique se o servidor Firebird está em execução nesse endereço e se a porta está correta.";
    }
    if (Says(AServerText, "I/O error") || Says(AServerText, "No such file") ||
        Says(AServerText, "Error while trying to open file")) {
        return "Verifique se o caminho está correto e se o arquivo existe no computador do servidor Firebird.";
    }
    if (Says(AServerText, "user name and password")) return "Verifique o usuário e a senha.";
    if (Says(AServerText, "not a valid database") || Says(AServerText, "unsupported on-disk structure")) {
        return "Verifique se o caminho aponta para um banco do Firebird 3.";
    }
    return "Verifique o caminho, o usuário, a senha e a porta.";
}

}  // namespace

std::string ConnectionFailureMessage(const std::string& ADatabase, const db::ConnectionParams& AParams,
                                     const std::string& AServerText) {
    const std::string host = AParams.Get("Server").value_or("127.0.0.1");
    const auto port = AParams.Get("Port");
    const auto path = AParams.Get("Database");
    return "Não foi possível conectar ao banco " + ADatabase + " (servidor " + host + ", porta " +
           (port && !port->empty() ? *port : std::string("padrão 3050")) + ", caminho " +
           (path && !path->empty() ? *path : std::string("não informado")) + ").\n" + WhatToCheck(AServerText) +
           "\n\nDetalhe do servidor: " + AServerText;
}

}  // namespace qor
