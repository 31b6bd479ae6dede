/*
 * Checks SplitSqlScript. Each parameterized case gives a script and the exact statements it must
 * split into: terminators and comments are removed, terminators inside string literals and quoted
 * names are ignored, and set term changes the terminator without appearing in the output. The
 * error cases require a runtime_error whose message names the line where the unfinished statement,
 * literal or comment began.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "data/sql_script.h"

namespace qor {
namespace {

using Statements = std::vector<std::string>;

// name is used as the test-name suffix by the lambda at the end of the instantiation, so it must
// be unique and a valid identifier.
struct SplitCase {
    const char* name;
    const char* script;
    Statements expected;
};

class SplitScript : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitScript, GivesTheStatementsInOrder) {
    EXPECT_EQ(SplitSqlScript(GetParam().script), GetParam().expected);
}

// In SetTermAroundATrigger, the terminator switches to ^ so the semicolons inside the trigger body
// stay in one statement. "set term ; ^" then restores ';' for the index.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitScript,
    ::testing::Values(
        SplitCase{"Plain", "create table a (x integer);\n\ncreate table b (y integer);\n",
                  {"create table a (x integer)", "create table b (y integer)"}},
        SplitCase{"CommentsLeftOut",
                  "-- a table; with a note\ncreate table a (x integer); /* gone; */\n",
                  {"create table a (x integer)"}},
        SplitCase{"TerminatorInsideLiteralsAndNames",
                  "insert into \"T;1\" values ('a;b', 'it''s; fine');",
                  {"insert into \"T;1\" values ('a;b', 'it''s; fine')"}},
        SplitCase{"DashesInsideALiteral", "insert into t values ('--x');", {"insert into t values ('--x')"}},
        SplitCase{"SetTermAroundATrigger",
                  "set term ^ ;\ncreate trigger t for x before insert as\nbegin\n  new.a = 1;\n  new.b = 2;\nend^\n"
                  "set term ; ^\ncreate index i on x (a);",
                  {"create trigger t for x before insert as\nbegin\n  new.a = 1;\n  new.b = 2;\nend",
                   "create index i on x (a)"}},
        SplitCase{"OnlyComments", "-- nothing\n/* at all */\n", {}}),
    [](const auto& info) { return info.param.name; });

TEST(SplitScriptErrors, NameTheLineWhereTheUnfinishedPieceBegan) {
    const std::pair<const char*, const char*> cases[] = {
        {"create table a (x integer);\ncreate table b (y integer)", "a statement starting on line 2"},
        {"select 1 from rdb$database;\ninsert into t values ('open);", "a string literal starting on line 2"},
        {"/* never closed", "a comment starting on line 1"},
    };
    // A call that returns means no exception was thrown, which is recorded as a failure. Otherwise
    // the message must contain the expected text.
    for (const auto& [script, message] : cases) {
        try {
            SplitSqlScript(script);
            ADD_FAILURE() << script;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace qor
