/*
 * Builds the operator's message for a failed connection from the parameters tried and the error
 * raised. The message has three lines: where the connection was tried, what went wrong and what to
 * check.
 */
#include "run/connection_failure.h"

#include "db/error.h"
#include "run/explicacao_erro.h"

namespace qor {
namespace {

const char* WhatToCheck(const std::exception& AError) {
    // An error that is not a db::Error gets the general advice, as does any kind not listed below.
    const auto* error = dynamic_cast<const db::Error*>(&AError);
    switch (error ? error->Kind() : db::ErrorKind::Other) {
        case db::ErrorKind::Unreachable:
        case db::ErrorKind::LostConnection:
            return "Verifique se o servidor Firebird está em execução nesse endereço e se a porta está correta.";
        case db::ErrorKind::FileNotFound:
            return "Verifique se o caminho está correto e se o arquivo existe no computador do servidor Firebird.";
        case db::ErrorKind::WrongCredentials:
            return "Verifique o usuário e a senha.";
        case db::ErrorKind::NotADatabase:
            return "Verifique se o caminho aponta para um banco do Firebird 3.";
        default:
            return "Verifique o caminho, o usuário, a senha e a porta.";
    }
}

}  // namespace

std::string ConnectionFailureMessage(const std::string& ADatabase, const db::ConnectionParams& AParams,
                                     const std::exception& AError) {
    const std::string host = AParams.Get("Server").value_or("127.0.0.1");
    const auto port = AParams.Get("Port");
    const auto path = AParams.Get("Database");
    // ExplicacaoDoErro's text is used when there is one; otherwise the error's raw what() is
    // shown.
    return "Não foi possível conectar ao banco " + ADatabase + " (servidor " + host + ", porta " +
           (port && !port->empty() ? *port : std::string("padrão 3050")) + ", caminho " +
           (path && !path->empty() ? *path : std::string("não informado")) + ").\n" +
           ExplicacaoDoErro(AError).value_or(AError.what()) + "\n" + WhatToCheck(AError);
}

}  // namespace qor
