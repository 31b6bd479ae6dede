/*
 * Checks how a login is made from a person's full name, and the form and uniqueness of generated
 * GUIDs and authenticity codes.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <utility>
#include <vector>

#include "data/guid_utils.h"
#include "text/login_usuario.h"

namespace qor {
namespace {

TEST(Utils, GerarLoginUsuario) {
    // Two or more words give the first and last word, lower-cased and joined by a dot; middle
    // words are dropped, and a tab separates words as a blank does.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Maria da Silva", "maria.silva"},
        {"João", "João"},                          // one piece: unchanged, not lower-cased
        {"Ana Maria ", "ana.maria"},               // a trailing blank counts for nothing
        {"MARIA SILVA  ", "maria.silva"},
        {"", ""},                                  // no name, no login
        {"   ", ""},
        {"JOSÉ  ÂNGELO", "josé.ângelo"},           // a run of blanks separates two words
        {" Conceição", "Conceição"},               // one word once the blank is gone: unchanged
        {"ANTONIO ", "ANTONIO"},
        {"JOSÉ DOS SANTOS", "josé.santos"},
        {"ÍCARO DE\tSOUZA GONÇALVES", "ícaro.gonçalves"},
    };
    for (const auto& [name, login] : cases) EXPECT_EQ(GerarLoginUsuario(name), login) << name;
}

TEST(Utils, GuidsAreUniqueUpperCaseHexOfVersion4) {
    // 32 upper-case hex digits with 4 in the 13th place and 8, 9, A or B in the 17th: the version
    // and variant marks of a random UUID, written without dashes.
    const std::regex form("[0-9A-F]{12}4[0-9A-F]{3}[89AB][0-9A-F]{15}");
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        const std::string guid = i % 2 ? TGUIDUtils::GetNewGUID() : TGUIDUtils::GetNewGUID();
        ASSERT_TRUE(std::regex_match(guid, form)) << guid;
        ASSERT_TRUE(seen.insert(guid).second) << "repeated " << guid;
    }
}

TEST(Utils, AuthenticityCodeIsSixteenHexDigits) {
    const std::regex form("[0-9A-F]{16}");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string code = TGUIDUtils::GetAuthenticityCode();
        ASSERT_TRUE(std::regex_match(code, form)) << code;
        seen.insert(code);
    }
    // All 200 codes must differ.
    EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
}  // namespace qor
