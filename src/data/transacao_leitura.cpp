#include "data/transacao_leitura.h"

namespace qor {

TTransacaoLeitura::TTransacaoLeitura(db::Connection& AConnection)
    : FConnection(AConnection), FPropria(!AConnection.InTransaction()) {
    if (FPropria) FConnection.StartTransaction();
}

TTransacaoLeitura::~TTransacaoLeitura() {
    if (!FPropria || !FConnection.InTransaction()) return;
    try {
        FConnection.Commit();
    } catch (...) {
        try {
            if (FConnection.InTransaction()) FConnection.Rollback();
        } catch (...) {
            // A destructor never throws; the server ends the transaction with the attachment.
        }
    }
}

}  // namespace qor
