/*
 * Decides whether the web database can take a run. Read collects the leftover carrier columns and
 * the first table, in ConvertedRowTables order, that holds any row. Blank, Interrupted and Refusal
 * then work only from those two results. In the refusal, converted rows take precedence over
 * carriers.
 */
#include "run/blank_check.h"

#include <algorithm>

#include "data/web_catalog.h"
#include "db/statement.h"

namespace qor {

std::vector<std::string> ConvertedRowTables(const std::vector<TWebTarget>& ATargets) {
    // A table that any Shipped target names is left out, because a blank database already holds
    // rows there, so finding rows would prove nothing.
    const auto shipped = [&](const std::string& ATable) {
        return std::any_of(ATargets.begin(), ATargets.end(), [&](const TWebTarget& t) {
            return t.table == ATable && t.rows == TTargetRows::Shipped;
        });
    };
    std::vector<std::string> tables;
    for (const auto& target : ATargets)
        if (target.rows == TTargetRows::Converted && !shipped(target.table) &&
            std::find(tables.begin(), tables.end(), target.table) == tables.end())
            tables.push_back(target.table);
    return tables;
}

std::uint64_t CountRows(db::Connection& AConnection, const std::string& ATable) {
    // count(*) yields exactly one row, read as a 64-bit integer.
    const auto rs = db::Select(AConnection, db::ParseNamedParams("select count(*) from " + ATable), {});
    return static_cast<std::uint64_t>(rs.rows.at(0).at(0).AsInt64());
}

TWebState TWebState::Read(db::Connection& AWeb, const std::vector<TWebTarget>& ATargets) {
    TWebState state;
    const TWebCatalog catalog = TWebCatalog::Read(AWeb);
    state.FCarriers = LeftoverCarriers(catalog);
    for (const auto& table : ConvertedRowTables(ATargets)) {
        if (!catalog.HasTable(table)) continue;
        // Probes for one row before the full count, so count(*) runs only for the one table that
        // is reported.
        if (db::Select(AWeb, db::ParseNamedParams("select first 1 1 from " + table), {}).rows.empty()) continue;
        state.FFirstConverted = TTableRows{table, CountRows(AWeb, table)};
        // Stops at the first table with rows; later tables are not examined.
        break;
    }
    return state;
}

bool TWebState::Interrupted() const {
    return std::any_of(FCarriers.begin(), FCarriers.end(), [](const TCarrier& c) { return c.droppedAtEnd; });
}

std::string TWebState::Refusal() const {
    if (FFirstConverted)
        return "A tabela " + ConvertedRowsText(*FFirstConverted) +
               ": uma nova conversão gravaria os mesmos registros outra vez. Restaure a base do QOR Web em branco "
               "a partir da sua cópia de segurança e inicie a conversão novamente.";
    if (!FCarriers.empty())
        return LeftoverCarriersText(FCarriers) +
               ". Nenhuma tabela que a conversão preenche tem registros convertidos: remova as colunas com "
               "\"qor-conversor recover --config <arquivo>\" e inicie a conversão novamente.";
    return {};
}

std::string ConvertedRowsText(const TTableRows& ATable) {
    return ATable.table + " tem " + std::to_string(ATable.rows) + " registro(s) convertido(s)";
}

}  // namespace qor
