#pragma once
// One run at a time per web database. The run holds, from its start checks
// to its end, a lock on a row of the web database that no run writes, taken
// on an attachment of its own; the server lets it go when the run ends or
// its program dies, so a dead run never keeps the database held.

#include <memory>
#include <stdexcept>
#include <string>

#include "db/connection.h"

namespace qor {

// Another run holds the web database; the message names it as far as the
// server can tell.
class TConversaoEmAndamento : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TTravaConversao {
public:
    // Takes the lock on the database AWeb is attached to, with AWeb's
    // parameters; raises TConversaoEmAndamento when another run holds it.
    explicit TTravaConversao(const db::Connection& AWeb);
    // Lets it go.
    ~TTravaConversao();
    // Drops the lock's attachment at once, for a server that no longer
    // answers (the server lets the lock go when it notices). Never throws.
    void Abandonar() const noexcept { FConexao->Abandon(); }
    TTravaConversao(const TTravaConversao&) = delete;
    TTravaConversao& operator=(const TTravaConversao&) = delete;

    // The program name the lock's attachment shows in the server's monitoring.
    // ASCII: the server takes it before the character set is agreed.
    static constexpr const char* kPrograma = "qor-conversor (conversao em andamento)";

private:
    std::unique_ptr<db::Connection> FConexao;
};

}  // namespace qor
