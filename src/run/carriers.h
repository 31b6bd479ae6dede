#pragma once
// The temporary columns that the preparation adds to the web database to
// carry desktop identifiers from one service to the next.

#include <string>
#include <vector>

#include "data/web_catalog.h"
#include "db/connection.h"

namespace qor {

struct TCarrier {
    std::string table;
    std::string column;
    // The finishing script drops it; the others stay after a complete run.
    bool droppedAtEnd;

    std::string Name() const { return table + "." + column; }
};

// Every column the preparation adds, in the order it adds them.
const std::vector<TCarrier>& TemporaryCarriers();

// The temporary columns the database holds now (left by a run that did not
// finish, or kept by a finished one).
std::vector<TCarrier> LeftoverCarriers(const TWebCatalog& ACatalog);

// "A base do QOR Web ainda tem colunas temporárias ...: <names>", saying
// whether the run that left them was interrupted.
std::string LeftoverCarriersText(const std::vector<TCarrier>& ALeftovers);
// Why a new preparation cannot run, naming the columns and the way out.
std::string LeftoverCarriersMessage(const std::vector<TCarrier>& ALeftovers);

// Empties the expense types and adds every temporary column (the
// preparation's step on the web database); raises naming the leftovers when
// a run that did not finish left some behind.
void AddCarriers(db::Connection& AWeb);

// Drops the columns: one "alter table" per table, each committed on its own.
void DropCarriers(db::Connection& AWeb, const std::vector<TCarrier>& ACarriers);

}  // namespace qor
