// Memory of a person-shaped row set and batch: 250,000 rows (or N) of 40
// columns. The row set is read from a scratch table that the server fills
// itself (ids, codes, dates, a money value and texts of the lengths a
// municipality's persons have, some NULL); the batch holds the same width,
// mostly numeric, with a few parameters no step sets. Prints "bytes per
// cell:" for each, counting every byte the layer holds (cells, NULL bits,
// text arenas), and the peak resident memory of the process.
//
//   rowset_memory [N]
//
// Needs the private server (scripts/lib/fb-env.sh); the scratch database is
// created under QOR_FB_DATA and dropped at the end.

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "data/dataset_factory.h"
#include "data/dataset_utils.h"
#include "db/connection.h"
#include "db/error.h"
#include "db/server_env.h"

using namespace qor;

namespace {

constexpr int kColumns = 40;

// 14 integers, 4 dates, 2 timestamps, 1 money value, 19 texts.
std::string ColumnType(int k) {
    if (k < 14) return "integer";
    if (k < 18) return "date";
    if (k < 20) return "timestamp";
    if (k < 21) return "numeric(15,2)";
    return "varchar(100)";
}

// The value of column k in row :i, in PSQL; texts of 8 to 40 characters.
std::string ColumnValue(int k) {
    if (k < 14) return k % 5 == 4 ? "iif(mod(:i, 7) = 0, null, :i * 3)" : fmt::format(":i + {}", k);
    if (k < 18) return fmt::format("dateadd(mod(:i, 20000) day to date '1940-01-01') + {}", k);
    if (k < 20) return "dateadd(mod(:i, 86400) second to timestamp '2015-03-01 08:00:00')";
    if (k < 21) return "mod(:i, 5000) * 1.25";
    switch (k % 6) {
        case 0: return "'MARIA APARECIDA DOS SANTOS ' || :i";
        case 1: return "'Rua ' || mod(:i, 997) || ' de Setembro'";
        case 2: return "lpad(:i, 11, '0')";
        case 3: return "iif(mod(:i, 3) = 0, null, 'mae ' || :i || ' da silva')";
        case 4: return "'MR' || mod(:i, 89) || 'PSSNTS'";
        default: return "iif(mod(:i, 2) = 0, null, 'observacao da pessoa numero ' || :i)";
    }
}

void FillTable(db::Connection& c, int rows) {
    std::string create = "create table pessoa (", insert_cols, insert_vals;
    for (int k = 0; k < kColumns; ++k) {
        create += fmt::format("{}c{} {}", k ? ", " : "", k, ColumnType(k));
        insert_cols += fmt::format("{}c{}", k ? ", " : "", k);
        insert_vals += fmt::format("{}{}", k ? ", " : "", ColumnValue(k));
    }
    c.ExecSQL(create + ")");
    c.ExecSQL(fmt::format("execute block as declare i integer = 0; begin while (i < {}) do begin "
                          "insert into pessoa ({}) values ({}); i = i + 1; end end",
                          rows, insert_cols, insert_vals));
}

double BytesPerCell(const TQuery& q, std::size_t rows) {
    return static_cast<double>(q.MemoryBytes()) / (static_cast<double>(rows) * kColumns);
}

long PeakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 250000;
    const auto params = db::ServerParams(db::ServerDataFolder() + "/bench-rowset-memory.fdb");
    try {
        try {
            db::Connection::DropDatabase(params);
        } catch (const db::Error&) {
        }
        db::Connection::CreateDatabase(params);
        {
            db::Connection c("bench", params);
            c.Open();
            FillTable(c, rows);
            auto factory = TDataSetFactory::GetInstance(&c);

            const long before_batch = PeakResidentKb();
            auto batch = factory->NewBatchQuery(
                "insert into pessoa (" + [] {
                    std::string cols;
                    for (int k = 0; k < kColumns; ++k) cols += fmt::format("{}c{}", k ? ", " : "", k);
                    return cols;
                }() + ") values (" + [] {
                    std::string vals;
                    for (int k = 0; k < kColumns; ++k) vals += fmt::format("{}:c{}", k ? ", " : "", k);
                    return vals;
                }() + ")");
            batch->ReserveArraySize(static_cast<std::size_t>(rows));
            std::vector<TParam> p;
            for (int k = 0; k < kColumns; ++k) p.push_back(batch->ParamByName(fmt::format("c{}", k)));
            for (int i = 0; i < rows; ++i) {
                const std::size_t r = TDataSetUtils::IncArraySize(*batch, 1);
                for (int k = 0; k < 14; ++k) p[k].SetAsInteger(r, i + k);
                for (int k = 14; k < 18; ++k) p[k].SetAsDate(r, db::DateTime{20000 + i % 20000 + k, 0});
                for (int k = 18; k < 20; ++k) p[k].SetAsDateTime(r, db::DateTime{42000 + i % 300, 36000000u});
                p[20].SetAsFloat(r, (i % 5000) * 1.25);
                for (int k = 21; k < 28; ++k) p[k].SetAsInteger(r, i % (k * 3));  // codes and flags
                p[28].SetAsString(r, "S");
                p[29].SetAsString(r, fmt::format("{:011}", i));
                // c30 .. c39: texts no step sets (NULL)
            }
            std::printf("batch: %d rows x %d parameters (30 numeric or date, 2 short texts, 8 never set)\n", rows,
                        kColumns);
            std::printf("batch bytes per cell: %.2f\n", BytesPerCell(*batch, static_cast<std::size_t>(rows)));
            std::printf("batch peak resident growth: %.1f MB\n", (PeakResidentKb() - before_batch) / 1024.0);
            batch.reset();

            const long before_rows = PeakResidentKb();
            TQuery& set = factory->OpenQuery("select * from pessoa");
            std::printf("row set: %zu rows x %zu columns (14 integers, 6 dates and times, a money value, 19 texts)\n",
                        set.RecordCount(), set.FieldCount());
            std::printf("row set bytes per cell: %.2f\n", BytesPerCell(set, set.RecordCount()));
            std::printf("row set peak resident growth: %.1f MB\n", (PeakResidentKb() - before_rows) / 1024.0);
        }
        db::Connection::DropDatabase(params);
        std::printf("peak resident: %.1f MB\n", PeakResidentKb() / 1024.0);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rowset_memory: %s\n", e.what());
        return 1;
    }
}
