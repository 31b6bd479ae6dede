/*
 * Links a detail query to a master query's current row by encoding, once, a byte-string key for
 * every stored detail row and grouping equal keys in a TKeyIndex. The constructor resolves the
 * paired field names to columns, takes each pair's type from the detail column, builds the index
 * and hooks the master's scroll callback. After each master move Follow encodes the master row's
 * key the same way, looks its group up starting near the last match, and sets the detail's view to
 * that group's rows or to none. The index holds only while the detail keeps the generation it had
 * when linked.
 */
#include "data/master_detail.h"

#include <bit>

#include <fmt/format.h>

#include "db/error.h"

namespace qor {
namespace {

using db::Kind;
using db::Value;

// Splits on every ";" and trims spaces at both ends, keeping empty pieces: "id; cod" gives {"id",
// "cod"}, and "a;;b" gives three names, the middle one empty.
std::vector<std::string> SplitFields(const std::string& names) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = names.find(';', start);
        std::string name = names.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const auto first = name.find_first_not_of(' ');
        fields.push_back(first == std::string::npos ? std::string()
                                                    : name.substr(first, name.find_last_not_of(' ') - first + 1));
        if (end == std::string::npos) return fields;
        start = end + 1;
    }
}

// The type of a column is the type of its values; a column of NULLs only
// has none, and then nothing matches it.
Kind ColumnKind(const TQuery& query, std::size_t column) {
    // A column that is not mixed has one kind for all its values; a mixed one is typed by its
    // first non-NULL value.
    const db::Column& values = query.StoredColumn(column);
    if (!values.IsMixed()) return values.GetKind();
    for (std::size_t row = 0; row < query.StoredRowCount(); ++row)
        if (!values.IsNull(row)) return values.Get(row).GetKind();
    return Kind::Null;
}

// Appends the value's eight bytes in memory order, so equal values give equal key bytes.
void AppendBits(std::int64_t bits, std::string& key) {
    key.append(reinterpret_cast<const char*>(&bits), sizeof bits);
}

}  // namespace

TMasterDetailLink::TMasterDetailLink(TQuery& AQryMaster, TQuery& AQryDetail, const std::string& AMasterField,
                                     const std::string& ADetailField)
    : FMaster(AQryMaster), FDetail(AQryDetail) {
    // Both must be open because the field indexes and the detail index are taken from their
    // current columns and rows.
    if (!FMaster.Active() || !FDetail.Active())
        throw db::UsageError("Ligação mestre-detalhe: as duas consultas devem estar abertas");
    const std::vector<std::string> master_fields = SplitFields(AMasterField);
    const std::vector<std::string> detail_fields = SplitFields(ADetailField.empty() ? AMasterField : ADetailField);
    if (master_fields.size() != detail_fields.size())
        throw db::UsageError(fmt::format(
            "Ligação mestre-detalhe: {} campo(s) no mestre (\"{}\") e {} no detalhe (\"{}\")", master_fields.size(),
            AMasterField, detail_fields.size(), ADetailField));
    for (std::size_t i = 0; i < master_fields.size(); ++i) {
        // FieldIndex throws for a name the query lacks.
        const std::size_t detail_column = FDetail.FieldIndex(detail_fields[i]);
        FKeys.push_back({FMaster.FieldIndex(master_fields[i]), detail_column, ColumnKind(FDetail, detail_column)});
    }
    // Follow compares against this: closing or reopening the detail changes its generation and
    // leaves the index stale.
    FDetailGeneration = FDetail.Generation();
    FIndex.Build(FDetail.StoredRowCount(), [this](std::size_t row, std::string& key) { return DetailKey(row, key); });
    // The lambda captures this, so the destructor must remove the hook before the link dies.
    FScrollHook = FMaster.OnScroll([this] { Follow(); });
    // Following once now makes the detail show the match of the master's current row from the
    // start.
    Follow();
}

TMasterDetailLink::~TMasterDetailLink() {
    FMaster.RemoveOnScroll(FScrollHook);
    // Clearing the view shows every detail row again and moves the detail to its first row.
    FDetail.ClearView();
}

bool TMasterDetailLink::AppendKey(const Value& value, Kind kind, std::string& key) {
    if (value.IsNull()) return false;
    try {
        switch (kind) {
            case Kind::Null: return false;
            case Kind::Text:
            case Kind::Bytes: {
                // The length keeps the keys ("ab", "c") and ("a", "bc") apart.
                const std::string text = value.AsString();
                const auto length = static_cast<std::uint32_t>(text.size());
                key.append(reinterpret_cast<const char*>(&length), sizeof length);
                key += text;
                return true;
            }
            case Kind::Int:
            // Both sides are read with the detail column's kind, so a master Int 1 and a detail
            // Bool true both encode as 1.
            case Kind::Bool: AppendBits(kind == Kind::Bool ? value.AsBoolean() : value.AsInt64(), key); return true;
            case Kind::Decimal:
            // Adding 0.0 turns -0.0 into +0.0, so the two zeros, equal as numbers, give the same
            // bits.
            case Kind::Float: AppendBits(std::bit_cast<std::int64_t>(value.AsFloat() + 0.0), key); return true;
            case Kind::Date: AppendBits(std::bit_cast<std::int64_t>(value.AsDateTime().DatePart()), key); return true;
            case Kind::Time:
                // The day field is set to zero, so equal clock times on different days match.
                AppendBits(std::bit_cast<std::int64_t>(db::DateTime{0, value.AsDateTime().ticks}), key);
                return true;
            case Kind::Timestamp: AppendBits(std::bit_cast<std::int64_t>(value.AsDateTime()), key); return true;
        }
    } catch (const db::Error&) {
        // A master text that is no number cannot equal a numeric key.
    }
    return false;
}

bool TMasterDetailLink::MasterKey(std::size_t row, std::string& key) const {
    key.clear();
    for (const KeyField& k : FKeys)
        if (!AppendKey(FMaster.StoredValue(row, k.master_column), k.kind, key)) return false;
    return true;
}

bool TMasterDetailLink::DetailKey(std::size_t row, std::string& key) const {
    // Unlike MasterKey, this does not clear key; it appends to what the index passes in.
    for (const KeyField& k : FKeys)
        if (!AppendKey(FDetail.StoredValue(row, k.detail_column), k.kind, key)) return false;
    return true;
}

void TMasterDetailLink::Follow() {
    if (!FDetail.Active() || FDetail.Generation() != FDetailGeneration)
        throw db::UsageError("Ligação mestre-detalhe: a consulta de detalhe foi fechada ou reaberta depois de ligada",
                             FDetail.SQL());
    std::vector<std::size_t> shown;
    // An empty master, or a master key with a NULL or unconvertible field, leaves shown empty and
    // the detail shows no rows.
    if (!FMaster.IsEmpty() && MasterKey(FMaster.CurrentStoredRow(), FKeyBuffer)) {
        // Master and detail usually come in the same key order: the group
        // of the last move, or the next one, is then the match.
        const std::uint32_t group = FIndex.FindNear(FLastGroup, FKeyBuffer);
        if (group != TKeyIndex::kNone) {
            // Remembering the group lets the next ordered move find its match without a hash
            // lookup.
            FLastGroup = group;
            const auto rows = FIndex.Rows(group);
            shown.assign(rows.begin(), rows.end());
        }
    }
    // SetView moves the detail to its first shown row, which also fires the detail's own scroll
    // callbacks.
    FDetail.SetView(std::move(shown));
}

std::unique_ptr<TMasterDetailLink> CreateMasterDetail(TQuery& AQryMaster, TQuery& AQryDetail,
                                                      const std::string& AMasterField,
                                                      const std::string& ADetailField) {
    return std::make_unique<TMasterDetailLink>(AQryMaster, AQryDetail, AMasterField, ADetailField);
}

}  // namespace qor
