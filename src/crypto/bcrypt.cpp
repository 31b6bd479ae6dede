/*
 * Wraps libxcrypt's bcrypt. GenerateHash checks the version and cost, draws 16 salt bytes from
 * getrandom, has crypt_gensalt_rn encode them into a setting, and hashes through Calcular.
 * CompareHash parses the stored hash with GetHashInfo, rebuilds the same setting from its version,
 * cost digits and salt, and compares the result without stopping early. GetHashInfo only slices
 * the fixed 60-character layout. Any text it rejects becomes false in CompareHash and an exception
 * in NeedsRehash.
 */
#include "crypto/bcrypt.h"

#include <crypt.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace qor::crypto {
namespace {

// Length of the full text form: prefix 4, cost 2, '$' 1, salt 22 and hash 31.
constexpr std::size_t TamanhoHash = 60;
constexpr std::size_t TamanhoSalt = 16;
constexpr int MenorCusto = 4;
constexpr int MaiorCusto = 31;
// bcrypt's key schedule reads 72 bytes of the key; the rest never counts.
constexpr std::size_t BytesDaChave = 72;

// Maps a type to the version text used in the "$v$" prefix; Unknown gives nullptr, which both
// callers reject.
const char* Versao(THashType ATipo)
{
    switch (ATipo) {
    case THashType::Bcrypt2b: return "2b";
    case THashType::Bcrypt2y: return "2y";
    case THashType::Bcrypt2a: return "2a";
    case THashType::Unknown: break;
    }
    return nullptr;
}

// The salt comes from the kernel's CSPRNG.
void SortearSalt(unsigned char (&ASalt)[TamanhoSalt])
{
    std::size_t lidos = 0;
    while (lidos < TamanhoSalt) {
        // getrandom may return fewer bytes than asked, or fail with EINTR on a signal. The loop
        // asks again for the remaining bytes until all 16 are filled.
        const ssize_t n = getrandom(ASalt + lidos, TamanhoSalt - lidos, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(),
                                    "Falha ao sortear o salt do hash de senha");
        }
        lidos += static_cast<std::size_t>(n);
    }
}

// Runs bcrypt over the password with a setting "$2b$12$<salt>"; an empty
// result when libxcrypt refuses the setting. Only the first 72 bytes go in:
// they are all bcrypt reads, and libxcrypt refuses passphrases of 512 bytes
// or more. The password copy and the working state are wiped afterwards.
std::string Calcular(std::string_view APassword, const char* ASetting)
{
    std::string senha(APassword.substr(0, BytesDaChave));
    // crypt_rn writes its output into this state; the returned pointer points into it, so the
    // result is copied before the state is wiped.
    auto estado = std::make_unique<crypt_data>();
    const char* hash = crypt_rn(senha.c_str(), ASetting, estado.get(), sizeof(crypt_data));
    std::string resultado = hash != nullptr ? std::string(hash) : std::string();
    explicit_bzero(senha.data(), senha.size());
    explicit_bzero(estado.get(), sizeof(crypt_data));
    return resultado;
}

[[noreturn]] void HashInvalido(std::string_view AHash)
{
    throw std::invalid_argument("\n\rInvalid hash " + std::string(AHash) + "\n\r");
}

bool IguaisEmTempoConstante(std::string_view a, std::string_view b)
{
    // Only the lengths leave early; equal-length texts are XORed over every byte, so the time does
    // not depend on where they differ.
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char diferenca = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        diferenca |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return diferenca == 0;
}

}  // namespace

std::string TBCrypt::GenerateHash(std::string_view APassword)
{
    return GenerateHash(APassword, DefaultCost, THashType::Bcrypt2b);
}

std::string TBCrypt::GenerateHash(std::string_view APassword, int ACost)
{
    return GenerateHash(APassword, ACost, THashType::Bcrypt2a);
}

std::string TBCrypt::GenerateHash(std::string_view APassword, int ACost, THashType AHashType)
{
    const char* versao = Versao(AHashType);
    if (versao == nullptr) {
        throw std::invalid_argument("Tipo de hash bcrypt desconhecido");
    }
    if (ACost < MenorCusto || ACost > MaiorCusto) {
        throw std::invalid_argument("Custo de bcrypt fora de 4 a 31: " + std::to_string(ACost));
    }
    unsigned char salt[TamanhoSalt];
    SortearSalt(salt);
    const std::string prefixo = std::string("$") + versao + "$";
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // Encodes the 16 raw salt bytes and the cost into a setting such as "$2b$12$" followed by 22
    // salt characters.
    if (crypt_gensalt_rn(prefixo.c_str(), static_cast<unsigned long>(ACost),
                         reinterpret_cast<const char*>(salt), TamanhoSalt, setting,
                         sizeof setting) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "Falha ao gerar o salt bcrypt");
    }
    std::string hash = Calcular(APassword, setting);
    // A valid bcrypt result is exactly 60 characters; the empty string from a refused setting
    // fails here.
    if (hash.size() != TamanhoHash) {
        throw std::runtime_error("Falha ao calcular o hash bcrypt");
    }
    return hash;
}

bool TBCrypt::CompareHash(std::string_view APassword, std::string_view AHash)
{
    THashInfo info;
    try {
        info = GetHashInfo(AHash);
    } catch (const std::invalid_argument&) {
        return false;
    }
    const char* versao = Versao(info.Type);
    if (versao == nullptr) {
        return false;
    }
    // The stored cost digits are reused as text. For "$2a$10$..." the setting is "$2a$10$" plus
    // the 22 salt characters, which reproduces the stored hash when the password is the same.
    const std::string setting =
        std::string("$") + versao + "$" + std::string(AHash.substr(4, 2)) + "$" + info.Salt;
    const std::string novo = Calcular(APassword, setting.c_str());
    return novo.size() == TamanhoHash && IguaisEmTempoConstante(novo, AHash);
}

THashInfo TBCrypt::GetHashInfo(std::string_view AHash)
{
    if (AHash.size() != TamanhoHash) {
        HashInvalido(AHash);
    }
    const std::string_view prefixo = AHash.substr(0, 4);
    THashInfo info;
    // An unknown prefix does not raise here; it is reported through Type, and CompareHash turns it
    // into false.
    info.Type = prefixo == "$2b$"   ? THashType::Bcrypt2b
                : prefixo == "$2y$" ? THashType::Bcrypt2y
                : prefixo == "$2a$" ? THashType::Bcrypt2a
                                    : THashType::Unknown;
    const char dezena = AHash[4];
    const char unidade = AHash[5];
    if (dezena < '0' || dezena > '9' || unidade < '0' || unidade > '9') {
        HashInvalido(AHash);
    }
    // The two digits give the cost: "12" is 1 * 10 + 2 = 12. Range is not checked here.
    info.Cost = (dezena - '0') * 10 + (unidade - '0');
    // Offsets of the layout: 7 to 28 are the salt and 29 to 59 the hash; offset 6 is the '$' after
    // the cost.
    info.Salt = std::string(AHash.substr(7, 22));
    info.Hash = std::string(AHash.substr(29, 31));
    return info;
}

bool TBCrypt::NeedsRehash(std::string_view AHash, int ACost)
{
    // Raises std::invalid_argument for text GetHashInfo rejects, rather than returning true.
    return GetHashInfo(AHash).Cost != ACost;
}

}  // namespace qor::crypto
