#pragma once
// The transaction of one service, on the web connection joined by the
// file-server and document-flow connections: whatever ends the service
// before it commits, its writes on all three are rolled back together.

#include "data/provider_connection.h"

namespace qor {

class TTransacaoServico {
public:
    // Starts the service transaction (TProviderConnection::StartServiceTransaction).
    explicit TTransacaoServico(TProviderConnection& AProvider);
    // Rolls the transaction back unless it was committed; never raises.
    ~TTransacaoServico();
    TTransacaoServico(const TTransacaoServico&) = delete;
    TTransacaoServico& operator=(const TTransacaoServico&) = delete;

    // Commits on the three databases in two phases, telling AObserver of
    // each (to keep the decision). A commit that fails before the decision
    // rolls every database back; one that fails after it leaves the parts
    // not yet committed prepared, to be settled by the decision.
    void Confirmar(db::CommitObserver* AObserver = nullptr);
    // Rolls back now, unless already committed or rolled back. The
    // transaction ends even when the server refuses, which is raised.
    void Desfazer();
    // Whether it spans more than the web database (its commit then goes in
    // two phases, telling the observer).
    bool Compartilhada() const { return FWeb.InSharedTransaction(); }

private:
    db::Connection& FWeb;
    bool FAtiva = true;
};

}  // namespace qor
