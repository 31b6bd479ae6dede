#pragma once
// Hashes of one password made ahead of need, on one background thread of
// the lowest priority, so that they take only CPU time nothing else wants:
// a service that will hash a password for many new rows starts them when
// the run starts and takes what is ready once it gets there.

#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qor::crypto {

class TReservaDeHashes {
public:
    explicit TReservaDeHashes(std::string APassword);
    // Stops the thread and waits for it: at most the hash under way.
    ~TReservaDeHashes() = default;
    TReservaDeHashes(const TReservaDeHashes&) = delete;
    TReservaDeHashes& operator=(const TReservaDeHashes&) = delete;

    // Starts making up to AQuantidade hashes (TBCrypt::GenerateHash: a fresh
    // salt each) in the background; once only. A hash that fails ends the
    // thread quietly: whoever takes the hashes makes the missing ones.
    void Produzir(std::size_t AQuantidade);
    // Keeps a hash of the password made elsewhere.
    void Guardar(std::string AHash);
    // Hashes ready to be taken.
    std::size_t Prontos() const;
    // Stops the thread after its current hash, which is dropped, and hands
    // out up to AQuantidade of the hashes ready, each once; the others are
    // dropped too. The reserve is then spent: it keeps and makes no more.
    std::vector<std::string> Retirar(std::size_t AQuantidade);

private:
    void Trabalhar(std::stop_token APare, std::size_t AQuantidade);

    const std::string FSenha;
    mutable std::mutex FLock;
    std::vector<std::string> FProntos;
    bool FRetirada = false;
    std::jthread FThread;  // last: stopped and joined before the rest goes
};

}  // namespace qor::crypto
