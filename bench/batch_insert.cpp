// Inserts N rows of 8 columns four ways into a fresh table on the server
// named by QOR_FB_*: one prepared insert per row straight on the client API,
// the same rows packed 200 and 100 to an execute block straight on the
// client API, and our batch layer (TDataSetUtils::ExecutarArrayDML, the
// parameters set through handles looked up once). Prints rows/s of each,
// "ratio batch/raw (100 per block): X.XX" against the minimal packed client
// and, last, "ratio batch/raw: X.XX": our time over the fastest raw time.
// The client's own CPU time of each packed path is printed too: on a busy
// machine the server's share of the wall time varies, the client's work
// (filling and packing the rows) does not.
//
//   batch_insert [N [ROUNDS]]   (default 200000 rows, 3 rounds; the per-row path uses N/10)


#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "data/dataset_factory.h"
#include "data/dataset_utils.h"
#include "db/connection.h"
#include "support/raw_insert.h"

using namespace qor;
using namespace qor::bench;

namespace {

// CPU seconds this process spends in fn (the client's share of the work).
double CpuSeconds(const std::function<void()>& fn) {
    auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    const double t0 = now();
    fn();
    return now() - t0;
}

void LayerInsert(db::Connection& c, int rows) {
    auto factory = TDataSetFactory::GetInstance(&c);
    auto q = factory->NewBatchQuery(
        "insert into bench (id, big, nome, rua, nasc, cad, renda, flg) "
        "values (:id, :big, :nome, :rua, :nasc, :cad, :renda, :flg)");
    c.StartTransaction();
    q->ReserveArraySize(static_cast<std::size_t>(rows));
    TParam id = q->ParamByName("id"), big = q->ParamByName("big"), nome = q->ParamByName("nome"),
           rua = q->ParamByName("rua"), nasc = q->ParamByName("nasc"), cad = q->ParamByName("cad"),
           renda = q->ParamByName("renda"), flg = q->ParamByName("flg");
    for (int i = 0; i < rows; ++i) {
        const Row r = MakeRow(i);
        const std::size_t k = TDataSetUtils::IncArraySize(*q, 1);
        id.SetAsInteger(k, r.id);
        big.SetAsInteger(k, r.big);
        nome.SetAsString(k, r.nome);
        rua.SetAsString(k, r.rua);
        const db::DateTime d = db::DateTime::FromDate(r.year, r.month, r.day);
        nasc.SetAsDate(k, d);
        cad.SetAsDateTime(k, d + db::DateTime::FromTime(10, 30, 0));
        renda.SetAsFloat(k, r.renda);
        flg.SetAsString(k, r.flg);
    }
    TDataSetUtils::ExecutarArrayDML(*q, "");
    c.Commit();
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 200000;
    // Each path runs this many times, alternating, and keeps its best time:
    // the server shares the machine with whatever else runs.
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const std::string path = db::ServerDataFolder() + "/bench-batch-insert.fdb";
    try {
        const int single_rows = std::max(1, n / 10);
        const int packed_rows = n / 200 * 200;
        double t_single = 1e30, t_packed = 1e30, t_packed100 = 1e30, t_layer = 1e30;
        double cpu_packed100 = 1e30, cpu_layer = 1e30;
        for (int round = 0; round < rounds; ++round) {
            FreshDatabase(path);
            t_single = std::min(t_single, Seconds([&] { RawInsert(path, 0, single_rows, 1); }));
            FreshDatabase(path);
            t_packed = std::min(t_packed, Seconds([&] { RawInsert(path, 0, packed_rows, 200); }));
            FreshDatabase(path);
            t_packed100 = std::min(t_packed100, Seconds([&] {
                cpu_packed100 = std::min(cpu_packed100, CpuSeconds([&] { RawInsert(path, 0, packed_rows, 100); }));
            }));
            FreshDatabase(path);
            db::Connection c("bench", Params(path));
            c.Open();
            t_layer = std::min(t_layer, Seconds([&] {
                cpu_layer = std::min(cpu_layer, CpuSeconds([&] { LayerInsert(c, n); }));
            }));
        }
        db::Connection::DropDatabase(Params(path));

        const double single_rate = single_rows / t_single, packed_rate = packed_rows / t_packed,
                     packed100_rate = packed_rows / t_packed100, layer_rate = n / t_layer;
        std::printf("best of %d rounds\n", rounds);
        std::printf("raw, one insert per row (%d rows): %.0f rows/s\n", single_rows, single_rate);
        std::printf("raw, 200 rows per execute block (%d rows): %.0f rows/s\n", packed_rows, packed_rate);
        std::printf("raw, 100 rows per execute block (%d rows): %.0f rows/s\n", packed_rows, packed100_rate);
        std::printf("batch layer (%d rows, fill + send + commit): %.0f rows/s\n", n, layer_rate);
        std::printf("client CPU, raw 100 per block: %.2f s per 100,000 rows\n", cpu_packed100 * 1e5 / packed_rows);
        std::printf("client CPU, batch layer: %.2f s per 100,000 rows\n", cpu_layer * 1e5 / n);
        std::printf("ratio batch/raw (100 per block): %.2f\n", packed100_rate / layer_rate);
        const double best_raw_rate = std::max({single_rate, packed_rate, packed100_rate});
        std::printf("ratio batch/raw: %.2f\n", best_raw_rate / layer_rate);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "batch_insert: %s\n", e.what());
        return 1;
    }
}
