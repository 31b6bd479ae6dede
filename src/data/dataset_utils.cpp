#include "data/dataset_utils.h"

#include <regex>

#include "db/detail/text.h"
#include "db/error.h"

namespace qor {
namespace {

// The table a DML statement writes: the name after "insert into", "update"
// or "delete from", as the statement spells it.
std::string TargetTable(const std::string& sql) {
    static const std::regex target(R"(^\s*(?:insert\s+into|update|delete\s+from|update\s+or\s+insert\s+into)\s+("[^"]+"|[\w$]+))",
                                   std::regex::icase);
    std::smatch m;
    return std::regex_search(sql, m, target) ? m[1].str() : std::string();
}

std::size_t CharacterCount(const std::string& utf8) {
    std::size_t n = 0;
    for (const unsigned char c : utf8) n += (c & 0xC0) != 0x80;
    return n;
}

// The server does not name the column of a too-long text, only the lengths:
// the parameters of the row whose text is that long are the candidates,
// named as unquoted columns are.
std::string TruncatedColumn(TQuery& query, std::size_t row, const db::Error& error) {
    const auto lengths = error.Truncation();
    if (!lengths) return {};
    const std::size_t actual = lengths->actual;
    std::string names;
    for (std::size_t k = 0; k < query.ParamCount(); ++k) {
        TParam param(query, k);
        const db::Value& v = param.GetValue(row);
        if (v.GetKind() == db::Kind::Text && CharacterCount(v.RawBytes()) == actual)
            names += (names.empty() ? "" : " or ") + db::detail::ToUpperAscii(param.Name());
    }
    return names;
}

// "qor_unidades, column NOME_UNI, desktop unit 17": what identifies the
// refused row, as far as it is known.
std::string Identification(const std::string& table, const std::string& column, const std::string& row_help) {
    std::string text = table;
    auto add = [&text](const std::string& part) {
        if (part.empty()) return;
        if (!text.empty()) text += ", ";
        text += part;
    };
    if (!column.empty()) add("column " + column);
    add(row_help);
    return text;
}

}  // namespace

std::size_t TDataSetUtils::IncArraySize(TQuery& AQuery, std::size_t AValue) {
    const std::size_t before = AQuery.ArraySize();
    AQuery.SetArraySize(before + AValue);
    return before;
}

void TDataSetUtils::ExecutarArrayDML(TQuery& AQuery, const std::string& AErrorHelp) {
    std::uint64_t written = 0;
    try {
        written = AQuery.ExecuteBatch();
    } catch (const db::UsageError&) {
        throw;  // a fault of the caller, not of the data
    } catch (const db::BatchError& e) {
        // The server refused a packed block: find the row, and its own error.
        db::Error refused = e;
        std::string row_help, column;
        if (auto failed = AQuery.FindFailingRow(e.FirstRow(), e.RowCount())) {
            refused = failed->error;
            row_help = AQuery.RowHelp(failed->row);
            column = refused.Column();
            if (column.empty()) column = TruncatedColumn(AQuery, failed->row, refused);
        }
        const std::string where = Identification(TargetTable(AQuery.SQL()), column, row_help);
        throw db::Error(AErrorHelp + "\r\n" + refused.what() + (where.empty() ? "" : "\r\n" + where), refused);
    } catch (const db::Error& e) {
        throw db::Error(AErrorHelp + "\r\n" + e.what(), e);
    }
    // Rows the database silently skipped would be lost with the service
    // reported as done: the service fails instead, and is rolled back.
    if (written != AQuery.ArraySize())
        throw db::Error(AErrorHelp + "\r\nO lote de " + TargetTable(AQuery.SQL()) + " gravou " +
                            std::to_string(written) + " de " + std::to_string(AQuery.ArraySize()) + " registro(s).",
                        AQuery.SQL());
}

void TDataSetUtils::ExecutarArrayDML(const std::vector<TQuery*>& AQuerys) {
    for (TQuery* query : AQuerys) ExecutarArrayDML(*query, std::string());
}

void TDataSetUtils::ExecutarArrayDML(TQuery& AQuery, int AMinArraySize) {
    if (static_cast<long long>(AQuery.ArraySize()) < AMinArraySize) return;
    ExecutarArrayDML(AQuery, std::string());
    AQuery.SetArraySize(0);
}

}  // namespace qor
