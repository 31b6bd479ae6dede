/*
 * Exercises TTravaConversao, which is constructed on a connection to a web-schema database. While
 * one instance is alive, constructing another on the same database throws TConversaoEmAndamento.
 * The database is released again both when the holder is destroyed and when the holding process
 * exits without destroying it. Recusa wraps one construction attempt and turns a refusal into its
 * message text.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

#include "run/trava_conversao.h"
#include "support/schema_db.h"

namespace qor {
namespace {

// On success the local instance is destroyed as the function returns, so a successful probe
// releases at once and leaves no hold behind. On refusal the exception text is returned; other
// exception types propagate.
std::optional<std::string> Recusa(const db::Connection& AWeb) {
    try {
        TTravaConversao trava(AWeb);
        return std::nullopt;
    } catch (const TConversaoEmAndamento& e) {
        return std::string(e.what());
    }
}

TEST(TravaConversao, ASecondRunIsRefusedNamingTheFirstUntilItEnds) {
    const auto web = test::NewSchemaDatabase(SchemaKind::Web, "trava-web");
    const auto conexao = web->Connect();
    {
        TTravaConversao primeira(*conexao);
        const auto recusa = Recusa(*conexao);
        ASSERT_TRUE(recusa.has_value());
        // An rfind starting at position 0 can only match at the start, so this asserts that the
        // message begins with the fixed prefix.
        EXPECT_EQ(recusa->rfind("Outra conversão já está em andamento nesta base do QOR Web (iniciada em ", 0), 0u)
            << *recusa;
        EXPECT_NE(recusa->find("no computador "), std::string::npos) << *recusa;
    }
    // By now primeira has left its scope and been destroyed, so a fresh construction must succeed.
    EXPECT_FALSE(Recusa(*conexao).has_value()) << "the lock outlived its run";
}

TEST(TravaConversao, ARunWhoseProgramDiesLetsTheDatabaseGo) {
    const auto web = test::NewSchemaDatabase(SchemaKind::Web, "trava-morta");
    const pid_t filho = fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        try {
            const auto conexao = web->Connect();
            // Allocated with new and never deleted, so no destructor runs. Any release has to come
            // from the child process ending.
            new TTravaConversao(*conexao);  // never let go: the program dies holding it
        } catch (...) {
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(filho, &status, 0), filho);
    // Exit status 0 shows that the child really acquired the hold; status 1 means its construction
    // threw. Without this check the final expectation could pass without anything ever having been
    // held.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(Recusa(*web->Connect()).has_value());
}

}  // namespace
}  // namespace qor
