/*
 * Checks the text shown when a connection cannot be opened. Each case spoils one connection
 * parameter: an unreachable port, a missing file, a wrong password, or a file that is not a
 * database. The test catches the error from Open and expects ConnectionFailureMessage to end with
 * the matching Portuguese explanation and advice. It also expects DetalheDoServidor to prefix the
 * server's own text. A last case feeds empty parameters and a plain runtime error to get the
 * generic message.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "run/connection_failure.h"
#include "run/explicacao_erro.h"
#include "support/test_db.h"

namespace qor {
namespace {

// What the operator is told, in Portuguese, follows what the server refused;
// the server's own message is left to the detail.
TEST(ConnectionFailure, TheAdviceFollowsWhatTheServerRefused) {
    test::TempDatabase db("falha-conexao");
    // The process id keeps the file name apart from other concurrent test processes. Its 20000 'x'
    // bytes give the server a readable file that is not a database.
    const std::string not_a_database = db::ServerDataFolder() + "/falha-conexao-" + std::to_string(::getpid()) + ".txt";
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the first Open.
    std::ofstream(not_a_database) << std::string(20000, 'x');
    const struct {
        const char* name;
        std::string value;
        const char* explanation;
        const char* advice;
    } cases[] = {
        {"Port", "1", "Nenhum servidor Firebird respondeu nesse endereço e porta: o nome do servidor é desconhecido, ele está parado ou a porta é outra.", "Verifique se o servidor Firebird está em execução nesse endereço e se a porta está correta."},
        {"Database", "/nao/existe.fdb", "O servidor Firebird não encontrou o arquivo do banco ou não conseguiu abri-lo.",
         "Verifique se o caminho está correto e se o arquivo existe no computador do servidor Firebird."},
        {"Password", "errada", "O servidor Firebird não aceitou o usuário e a senha informados.", "Verifique o usuário e a senha."},
        {"Database", not_a_database, "O arquivo não é um banco do Firebird 3.", "Verifique se o caminho aponta para um banco do Firebird 3."},
    };
    for (const auto& c : cases) {
        // A fresh connection per case keeps one spoiled parameter from leaking into the next case.
        db::Connection connection("web", db.Params());
        connection.Params().Set(c.name, c.value);
        try {
            connection.Open();
            // ADD_FAILURE rather than an assertion, so an accepted case still lets the remaining
            // cases run.
            ADD_FAILURE() << c.name << " accepted";
        } catch (const std::exception& e) {
            const std::string message = ConnectionFailureMessage("QOR Web", connection.Params(), e);
            // The summary line ends with ")." (see the generic text below). The explanation and
            // the advice follow, each on its own line.
            EXPECT_TRUE(message.ends_with(std::string(").\n") + c.explanation + "\n" + c.advice)) << message;
            EXPECT_EQ(DetalheDoServidor(e), "Detalhe do servidor: " + std::string(e.what()));
        }
    }
    std::filesystem::remove(not_a_database);
    EXPECT_EQ(ConnectionFailureMessage("web", db::ConnectionParams{}, std::runtime_error("sem conexão")),
              "Não foi possível conectar ao banco web (servidor 127.0.0.1, porta padrão 3050, caminho não "
              "informado).\nsem conexão\nVerifique o caminho, o usuário, a senha e a porta.");
}

}  // namespace
}  // namespace qor
