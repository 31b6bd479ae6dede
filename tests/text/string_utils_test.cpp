/*
 * Table-driven tests of the TStringUtils text helpers, mostly on UTF-8 input with multibyte
 * letters. Each case pairs an input with its expected result, and the input is streamed into the
 * failure message so a failing row can be told apart.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

#include "text/string_utils.h"

namespace qor {
namespace {

using Cases = std::vector<std::pair<std::string, std::string>>;

TEST(StringUtils, ExtractNumberKeepsOnlyAsciiDigits) {
    const Cases cases = {
        {"(1) 2-3", "123"},
        {"A1.B2/C3", "123"},
        {"", ""},
        {"sem dígitos", ""},
        {"123.456.789-09", "12345678909"},
        {"\u0663" "4\uFF15", "4"},  // Arabic-Indic three and full-width five are not ASCII digits
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(TStringUtils::ExtractNumber(in), out) << in;
}

TEST(StringUtils, PrimeiraMaiusculaCapitalisesOnlyTheFirstCharacter) {
    const Cases cases = {
        {"ALUGUEL DE IMÓVEL", "Aluguel de imóvel"},
        {"água", "Água"},
        {"", ""},
        {"ÉRICA", "Érica"},
        {"x", "X"},
        {"1º ANDAR", "1º andar"},
        {"çÃO", "Ção"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(TStringUtils::PrimeiraMaiuscula(in), out) << in;

    // The result starts non-empty and the empty input is converted twice, so the check fails if an
    // empty input yields anything but an empty string.
    std::string result = "anterior";
    for (int i = 0; i < 2; ++i) result = TStringUtils::PrimeiraMaiuscula("");
    EXPECT_EQ(result, "");
}

TEST(StringUtils, PrimeirosCountsCharactersNotBytes) {
    // Counts are in characters: "çãé" with 2 gives "çã", which is four bytes; a count past the end
    // returns the whole text.
    const std::tuple<std::string, std::size_t, std::string> cases[] = {
        {"0345", 3, "034"}, {"çãé", 2, "çã"}, {"abc", 5, "abc"}, {"", 3, ""}, {"ab", 0, ""}, {"€uro", 1, "€"},
    };
    for (const auto& [text, count, first] : cases) EXPECT_EQ(TStringUtils::Primeiros(text, count), first) << text;
}

TEST(StringUtils, LowerCaseKeepsAccents) {
    EXPECT_EQ(TStringUtils::LowerCase("JOSÉ CONCEIÇÃO ÂNGELO"), "josé conceição ângelo");
}

}  // namespace
}  // namespace qor
