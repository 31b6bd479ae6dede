/*
 * Lists the temporary columns the preparation adds, finds which of them the web catalogue still
 * shows, words the messages about them and drops them. LeftoverCarriers filters TemporaryCarriers
 * in its own order, so the messages and the drops follow the preparation's order. DropCarriers
 * groups the columns by table.
 */
#include "run/carriers.h"

#include <algorithm>
#include <iterator>

namespace qor {

const std::vector<TCarrier>& TemporaryCarriers() {
    // false marks the columns a complete run keeps (id_cnv in qor_agenda and qor_locais); the
    // others, when still present, point to an interrupted run.
    static const std::vector<TCarrier> carriers = {
        {"qor_familia", "id_dskp", true},
        {"qor_familia", "id_prf_dskp", true},
        {"qor_progra_beneficio", "id_dskp", true},
        {"qor_agenda", "id_cnv", false},
        {"qor_locais", "id_cnv", false},
        {"qor_pessoa", "dskp_prf", true},
        {"qor_pessoa", "dskp_dt_cadastro", true},
        {"qor_pessoa", "id_pla", true},
        {"qor_pessoa", "id_dskp", true},
        {"qor_pessoa", "dskp_observacao", true},
        {"qor_pessoa", "dskp_flg_responsavel", true},
        {"qor_pessoa", "dskp_id_parentesco", true},
        {"qor_pessoa", "dskp_id_familia", true},
    };
    return carriers;
}

std::vector<TCarrier> LeftoverCarriers(const TWebCatalog& ACatalog) {
    std::vector<TCarrier> found;
    for (const auto& carrier : TemporaryCarriers())
        if (ACatalog.HasColumn(carrier.table, carrier.column)) found.push_back(carrier);
    return found;
}

std::string LeftoverCarriersText(const std::vector<TCarrier>& ALeftovers) {
    std::string names;
    bool interrupted = false;
    for (const auto& carrier : ALeftovers) {
        // Joins the names with commas, e.g. "qor_pessoa.id_dskp, qor_locais.id_cnv".
        names += (names.empty() ? "" : ", ") + carrier.Name();
        // A single column that the finishing scripts drop is enough for the message to call the
        // run interrupted.
        interrupted = interrupted || carrier.droppedAtEnd;
    }
    return interrupted ? "A base do QOR Web ainda tem colunas temporárias de uma conversão interrompida: " + names
                       : "A base do QOR Web tem colunas temporárias mantidas por uma conversão anterior: " + names;
}

std::string LeftoverCarriersMessage(const std::vector<TCarrier>& ALeftovers) {
    return LeftoverCarriersText(ALeftovers) +
           ". Execute \"qor-conversor recover --config <arquivo>\": ele as remove e diz se a base pode receber "
           "uma nova conversão.";
}

void DropCarriers(db::Connection& AWeb, const std::vector<TCarrier>& ACarriers) {
    std::vector<std::pair<std::string, std::string>> statements;  // table, drop list
    for (const auto& carrier : ACarriers) {
        // Tables keep the order in which they first appear among the carriers.
        auto it = std::find_if(statements.begin(), statements.end(),
                               [&](const auto& s) { return s.first == carrier.table; });
        if (it == statements.end()) {
            statements.emplace_back(carrier.table, "");
            it = std::prev(statements.end());
        }
        // For example, id_pla and id_dskp of qor_pessoa give "alter table qor_pessoa drop id_pla,
        // drop id_dskp".
        it->second += (it->second.empty() ? "drop " : ", drop ") + carrier.column;
    }
    // An empty ACarriers runs no statement.
    for (const auto& [table, drops] : statements) AWeb.ExecSQL("alter table " + table + " " + drops);
}

}  // namespace qor
