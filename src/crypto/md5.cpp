/*
 * Computes the MD5 digest of a byte range with OpenSSL's one-shot EVP_Digest and spells it as
 * upper-case hexadecimal, raising std::runtime_error when OpenSSL reports failure.
 */
#include "crypto/md5.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace qor {

std::string GerarHash(std::string_view ABytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(ABytes.data(), ABytes.size(), digest, &size, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("Não foi possível calcular o MD5 do arquivo (OpenSSL)");
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hash;
    hash.reserve(2 * size);
    for (unsigned int i = 0; i < size; ++i) {
        // High nibble first, so byte 0x3A gives "3A".
        hash.push_back(kHex[digest[i] >> 4]);
        hash.push_back(kHex[digest[i] & 0x0F]);
    }
    return hash;
}

}  // namespace qor
