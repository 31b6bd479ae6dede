#pragma once
#include "crypto/hash_reserve.h"
#include "services/service.h"

namespace qor {

// A user of the document-flow database for every desktop professional with a
// login whose web person has a document, recorded on the professional's web
// rows (id_usr_prf). A person whose flow person already has a user there is
// linked to it (failing that, to the user of a flow person with the same
// upper-cased name and document); the others get a new user with a login
// made from the name, unique among the users there and those of the run, and
// the initial password, which the run's report tells them to change.
class TFluxoUsuario final : public TServiceBase {
public:
    explicit TFluxoUsuario(TProviderConnection& AProvider);

    // Starts hashing the initial password for as many new users as there
    // are desktop professionals with a login, the most the run can create.
    void Antecipar() override;
    TResultadoConversao Converter() override;
    std::vector<TWebTarget> WebTargets() const override;

    // The initial password's hashes made ahead, which Converter uses first.
    crypto::TReservaDeHashes& HashesAntecipados() { return FHashesAntecipados; }

    // Threads that hash the new users' passwords; 0 (the default) is one per core.
    void SetThreads(unsigned AThreads) { FThreads = AThreads; }

private:
    unsigned FThreads = 0;
    crypto::TReservaDeHashes FHashesAntecipados;
};

}  // namespace qor
