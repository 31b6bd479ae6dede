#pragma once
// Whether a web database may take a run. It is blank only when no table the
// run fills holds a converted row and no carrier column is left: a run on
// anything else would convert the same records a second time.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.h"
#include "run/carriers.h"
#include "services/service.h"

namespace qor {

struct TTableRows {
    std::string table;
    std::uint64_t rows = 0;
};

// The tables whose rows a run converts, once each, in the order the targets
// name them (the scripts' first, then the services' in run order). A table
// counts when a target fills it and none says a blank database holds rows
// of its own there.
std::vector<std::string> ConvertedRowTables(const std::vector<TWebTarget>& ATargets);

// The rows of a table (whose name comes from the code or the catalogue).
std::uint64_t CountRows(db::Connection& AConnection, const std::string& ATable);

class TWebState {
public:
    // Reads the carrier columns and looks for converted rows, table by table;
    // tables the database lacks hold none.
    static TWebState Read(db::Connection& AWeb, const std::vector<TWebTarget>& ATargets);

    bool Blank() const { return FCarriers.empty() && !FFirstConverted; }
    // The carrier columns the database holds.
    const std::vector<TCarrier>& Carriers() const { return FCarriers; }
    // Some carrier that the finishing scripts drop is still there: the run
    // that added it ended before its finishing scripts did.
    bool Interrupted() const;
    // The first table, in run order, that holds converted rows.
    const std::optional<TTableRows>& FirstConverted() const { return FFirstConverted; }

    // Why no run may start, with what to do about it; empty when blank.
    std::string Refusal() const;

private:
    std::vector<TCarrier> FCarriers;
    std::optional<TTableRows> FFirstConverted;
};

// "qor_bairro tem 12 registro(s) convertido(s)"
std::string ConvertedRowsText(const TTableRows& ATable);

}  // namespace qor
