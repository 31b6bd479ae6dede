// Password hashes as the document-flow system verifies them.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "crypto/bcrypt.h"

namespace qor::crypto {
namespace {

// True when every character lies in bcrypt's base-64 alphabet; the empty text also passes.
bool SoAlfabetoBcrypt(const std::string& ATexto)
{
    return ATexto.find_first_not_of(
               "./ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789") ==
           std::string::npos;
}

TEST(BCrypt, HashDaConversao)
{
    // With no cost or type given, the hash is $2b$ at cost 12, as the prefix checks below require.
    const std::string h1 = TBCrypt::GenerateHash("Ab3#x9z");
    const std::string h2 = TBCrypt::GenerateHash("Ab3#x9z");
    for (const std::string& h : {h1, h2}) {
        ASSERT_EQ(h.size(), 60u) << h;
        EXPECT_EQ(h.substr(0, 7), "$2b$12$") << h;
        EXPECT_TRUE(SoAlfabetoBcrypt(h.substr(7))) << h;
        EXPECT_TRUE(TBCrypt::CompareHash("Ab3#x9z", h)) << h;
        // Only the case of the last letter differs, so the comparison is case-sensitive.
        EXPECT_FALSE(TBCrypt::CompareHash("Ab3#x9Z", h)) << h;
        EXPECT_FALSE(TBCrypt::NeedsRehash(h));
        // The hash carries cost 12; asked about cost 10, it is reported as needing a rehash.
        EXPECT_TRUE(TBCrypt::NeedsRehash(h, 10));
    }
    EXPECT_NE(h1, h2);  // a fresh salt each time
}

// Published test vectors of bcrypt (OpenBSD / crypt_blowfish).
TEST(BCrypt, VetoresPublicados)
{
    // The $2a$ and $2b$ forms with the same salt and digest verify the same password.
    EXPECT_TRUE(TBCrypt::CompareHash("U*U", "$2a$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW"));
    EXPECT_TRUE(TBCrypt::CompareHash("U*U", "$2b$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW"));
    EXPECT_TRUE(TBCrypt::CompareHash("U*U*", "$2a$05$CCCCCCCCCCCCCCCCCCCCC.VGOzA784oUp/Z0DY336zx7pLYAy0lwK"));
    EXPECT_FALSE(TBCrypt::CompareHash("U*V", "$2a$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW"));
}

TEST(BCrypt, TresVersoes)
{
    const std::pair<THashType, const char*> versoes[] = {
        {THashType::Bcrypt2b, "$2b$04$"}, {THashType::Bcrypt2y, "$2y$04$"}, {THashType::Bcrypt2a, "$2a$04$"}};
    for (const auto& [tipo, prefixo] : versoes) {
        const std::string h = TBCrypt::GenerateHash("senha", 4, tipo);
        EXPECT_EQ(h.substr(0, 7), prefixo);
        EXPECT_TRUE(TBCrypt::CompareHash("senha", h)) << h;
        EXPECT_EQ(TBCrypt::GetHashInfo(h).Type, tipo);
    }
    // A cost given without a type yields a $2a$ hash, unlike the $2b$ that GenerateHash gives with
    // no cost at all.
    EXPECT_EQ(TBCrypt::GenerateHash("senha", 5).substr(0, 7), "$2a$05$");
    // Cost 3 is refused, and Unknown cannot be generated; both raise invalid_argument.
    EXPECT_THROW(TBCrypt::GenerateHash("senha", 3, THashType::Bcrypt2b), std::invalid_argument);
    EXPECT_THROW(TBCrypt::GenerateHash("senha", 4, THashType::Unknown), std::invalid_argument);
}

TEST(BCrypt, SoOs72PrimeirosBytesContam)
{
    // Exactly 72 bytes: an appended tail is ignored, but dropping one byte changes what is hashed.
    const std::string base(72, 'x');
    const std::string h = TBCrypt::GenerateHash(base, 4, THashType::Bcrypt2b);
    EXPECT_TRUE(TBCrypt::CompareHash(base + "tail", h));
    EXPECT_FALSE(TBCrypt::CompareHash(base.substr(1), h));

    // A long passphrase hashes and verifies like its first 72 bytes.
    std::string longa;
    // Appends numbered phrases until there are at least 600 characters, then cuts to exactly 600.
    for (int i = 0; longa.size() < 600; ++i) longa += "frase " + std::to_string(i) + " ";
    longa.resize(600);
    const std::string hLonga = TBCrypt::GenerateHash(longa, 4, THashType::Bcrypt2b);
    EXPECT_TRUE(TBCrypt::CompareHash(longa, hLonga));
    EXPECT_TRUE(TBCrypt::CompareHash(longa.substr(0, 72), hLonga));
    // 71 bytes fall short of the 72 that are hashed, so verification fails.
    EXPECT_FALSE(TBCrypt::CompareHash(longa.substr(0, 71), hLonga));
    EXPECT_TRUE(TBCrypt::CompareHash(longa, TBCrypt::GenerateHash(longa.substr(0, 72), 4, THashType::Bcrypt2b)));
}

TEST(BCrypt, InformacoesDoHash)
{
    const THashInfo info =
        TBCrypt::GetHashInfo("$2y$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW");
    EXPECT_EQ(info.Type, THashType::Bcrypt2y);
    EXPECT_EQ(info.Cost, 5);
    // The 22 characters after the cost are the salt, and the 31 after them are the digest.
    EXPECT_EQ(info.Salt, "CCCCCCCCCCCCCCCCCCCCC.");
    EXPECT_EQ(info.Hash, "E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW");
    // An unrecognised version letter is reported as Unknown rather than raised.
    EXPECT_EQ(TBCrypt::GetHashInfo("$2x$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW").Type,
              THashType::Unknown);
}

TEST(BCrypt, TextoQueNaoEhHash)
{
    const std::string valido = "$2a$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW";
    // One character short (59) and one too long (61) of the 60 a hash has.
    const std::string curto = valido.substr(0, 59);
    const std::string longo = valido + "W";
    EXPECT_FALSE(TBCrypt::CompareHash("U*U", curto));
    EXPECT_FALSE(TBCrypt::CompareHash("U*U", longo));
    // CompareHash returns false on text of the wrong length instead of raising.
    EXPECT_FALSE(TBCrypt::CompareHash("U*U", ""));
    // right length, wrong content
    EXPECT_FALSE(TBCrypt::CompareHash("U*U", "$2x$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW"));
    // The cost field is not numeric.
    EXPECT_FALSE(TBCrypt::CompareHash("U*U", "$2a$xx$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW"));
    // A character outside the alphabet sits inside the salt.
    EXPECT_FALSE(TBCrypt::CompareHash("U*U", "$2a$05$CCCCCCCCCCCCCCCCCCCC!.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW"));
    try {
        TBCrypt::GetHashInfo(curto);
        FAIL() << "59 characters accepted";
    } catch (const std::invalid_argument& e) {
        // The message wraps the rejected text in \n\r on both sides.
        EXPECT_EQ(std::string(e.what()), "\n\rInvalid hash " + curto + "\n\r");
    }
    // Unlike CompareHash, NeedsRehash raises on a malformed hash.
    EXPECT_THROW(TBCrypt::NeedsRehash(longo), std::invalid_argument);
}

}  // namespace
}  // namespace qor::crypto
