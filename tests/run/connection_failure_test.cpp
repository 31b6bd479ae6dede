#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "run/connection_failure.h"
#include "support/test_db.h"

namespace qor {
namespace {

// What the operator is told to check follows what the server refused; the
// server's own message stays the detail.
TEST(ConnectionFailure, TheAdviceFollowsWhatTheServerRefused) {
    test::TempDatabase db("falha-conexao");
    const std::string not_a_database = db::ServerDataFolder() + "/falha-conexao-" + std::to_string(::getpid()) + ".txt";
    std::ofstream(not_a_database) << std::string(20000, 'x');
    const struct {
        const char* name;
        std::string value;
        const char* advice;
    } cases[] = {
        {"Port", "1", "Verifique se o servidor Firebird está em execução nesse endereço e se a porta está correta."},
        {"Database", "/nao/existe.fdb",
         "Verifique se o caminho está correto e se o arquivo existe no computador do servidor Firebird."},
        {"Password", "errada", "Verifique o usuário e a senha."},
        {"Database", not_a_database, "Verifique se o caminho aponta para um banco do Firebird 3."},
    };
    for (const auto& c : cases) {
        db::Connection connection("web", db.Params());
        connection.Params().Set(c.name, c.value);
        try {
            connection.Open();
            ADD_FAILURE() << c.name << " accepted";
        } catch (const std::exception& e) {
            const std::string message = ConnectionFailureMessage("QOR Web", connection.Params(), e);
            EXPECT_NE(message.find(std::string(").\n") + c.advice + "\n\nDetalhe do servidor: " + e.what()),
                      std::string::npos)
                << message;
        }
    }
    std::filesystem::remove(not_a_database);
    EXPECT_EQ(ConnectionFailureMessage("web", db::ConnectionParams{}, std::runtime_error("sem conexão")),
              "Não foi possível conectar ao banco web (servidor 127.0.0.1, porta padrão 3050, caminho não "
              "informado).\nVerifique o caminho, o usuário, a senha e a porta.\n\nDetalhe do servidor: sem conexão");
}

}  // namespace
}  // namespace qor
