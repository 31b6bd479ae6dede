#include "data/transacao_servico.h"

namespace qor {

TTransacaoServico::TTransacaoServico(TProviderConnection& AProvider) : FWeb(AProvider.ConWeb) {
    AProvider.StartServiceTransaction();
}

TTransacaoServico::~TTransacaoServico() {
    try {
        Desfazer();
    } catch (...) {
        // A destructor never raises; the server ends the transaction with the attachment.
    }
}

void TTransacaoServico::Confirmar(db::CommitObserver* AObserver) {
    FWeb.Commit(AObserver);
    FAtiva = false;
}

void TTransacaoServico::Desfazer() {
    if (!FAtiva) return;
    FAtiva = false;
    if (FWeb.InTransaction()) FWeb.Rollback();
}

}  // namespace qor
