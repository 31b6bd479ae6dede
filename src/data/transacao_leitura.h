#pragma once
// Many small reads on a connection that has no transaction of its own each
// start and commit one, and every commit waits for the disk. A service that
// reads row by row from such a connection (the photos database's contents)
// holds one transaction for all of them instead.

#include "db/connection.h"

namespace qor {

class TTransacaoLeitura {
public:
    // Starts a transaction on AConnection unless one is already active (then
    // it is left to its owner).
    explicit TTransacaoLeitura(db::Connection& AConnection);
    // Ends the transaction it started; it only read, so nothing is lost
    // whichever way it ends.
    ~TTransacaoLeitura();
    TTransacaoLeitura(const TTransacaoLeitura&) = delete;
    TTransacaoLeitura& operator=(const TTransacaoLeitura&) = delete;

private:
    db::Connection& FConnection;
    bool FPropria;
};

}  // namespace qor
