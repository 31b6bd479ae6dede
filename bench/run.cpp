// Converts a sample municipality the way the program does (the conversion
// driver: preparation scripts, each service in its own web transaction,
// finishing scripts), with the run list cut after a named service. Prints
// one line per service with the rows it wrote on the web, file-server and
// document-flow databases, its seconds and its rows per second; then the raw
// baseline on the same server: the packed insert of as many rows, and a
// plain loader moving every content of the photos database into blobs
// through one attachment; the contents' MiB and MB/s in the run and in the
// baseline, the peak resident memory of the run and, last,
// "ratio run/raw: X.XX" (the services' time over the baseline's rows and
// contents together). A run of the whole list is then reconciled, on a line
// of its own ("Conciliação"), outside the services' time; such a run is
// diagnosed first ("Diagnóstico": its time and estimate against the
// conversion's, and the counts it predicted that the reconciliation did not
// find).
//
//   run [--until SERVICE] [--sample small|large|city|<persons>] [--file-sizes smallest|real]
//
// SERVICE is a display name ("Unidade", "Pessoas Foto"), any letter case;
// the default is the last service of the run list. The sample's databases
// are made once with qor-sample and copied for every run, since a run
// changes the desktop database too.

#include <unistd.h>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/provider_connection.h"
#include "db/detail/text.h"
#include "db/statement.h"
#include "diagnosis/diagnostico.h"
#include "reconciliation/conciliacao.h"
#include "run/conversion_driver.h"
#include "run/mapa_sqlite.h"
#include "services/service_list.h"
#include "support/raw_insert.h"

using namespace qor;
using namespace qor::bench;
namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kSampleMunicipio = 3506003;  // Bauru - SP, the sample's municipality

struct Sample {
    fs::path desktop, fotos, web, fileserver, papyrant;
};

Sample SampleFiles(const fs::path& dir, const std::string& name) {
    auto file = [&](const char* kind) { return dir / fmt::format("{}-{}.fdb", name, kind); };
    return {file("desktop"), file("fotos"), file("web"), file("fileserver"), file("papyrant")};
}

// The sample as qor-sample makes it, kept untouched; made when missing.
Sample PristineSample(const std::string& size, const std::string& fileSizes) {
    const fs::path dir = db::ServerDataFolder();
    std::string name = "bench-run-" + size;
    std::replace(name.begin(), name.end(), ':', '-');
    if (fileSizes != "smallest") name += "-" + fileSizes + "-files";
    const Sample sample = SampleFiles(dir, name);
    if (!fs::exists(sample.papyrant)) {
        const std::string command = fmt::format("{} --size {} --file-sizes {} --name {} --dir {} > /dev/null",
                                                QOR_SAMPLE, size, fileSizes, name, dir.string());
        if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
    }
    return sample;
}

// Copies of the databases a run writes; the photos database is only read.
Sample WorkingCopy(const Sample& pristine) {
    Sample copy = pristine;
    for (auto [from, to] : {std::pair{&pristine.desktop, &copy.desktop},
                            {&pristine.web, &copy.web},
                            {&pristine.fileserver, &copy.fileserver},
                            {&pristine.papyrant, &copy.papyrant}}) {
        *to = from->parent_path() / (from->stem().string() + "-run.fdb");
        fs::copy_file(*from, *to, fs::copy_options::overwrite_existing);
    }
    return copy;
}

void Open(db::Connection& connection, const fs::path& file, db::ServerUser user, bool utf8 = true) {
    const db::ConnectionParams params = db::ServerParams(file.string(), user, utf8);
    for (const auto& [name, value] : params.Entries()) connection.Params().Set(name, value);
    connection.Open();
}

void ChooseSampleMunicipio(TProviderConnection& provider) {
    provider.OpenMunicipios();
    TQuery& lista = provider.qryConMunicipio;
    for (lista.First(); !lista.Eof(); lista.Next())
        if (lista.FieldByName("id_mun").AsInteger() == kSampleMunicipio) {
            provider.SetMunicipio(kSampleMunicipio);
            return;
        }
    throw std::runtime_error(fmt::format("the sample's municipality {} is not in the web database", kSampleMunicipio));
}

// The run list up to and including the named service.
std::vector<TServiceFactory> RunListUntil(const std::string& until, TProviderConnection& provider) {
    const std::vector<TServiceFactory>& all = ServiceList();
    if (until.empty()) return all;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < all.size(); ++i) {
        names.push_back(all[i](provider)->GetNome());
        if (db::detail::ToUpperAscii(names.back()) == db::detail::ToUpperAscii(until))
            return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(i) + 1};
    }
    std::string known;
    for (const auto& n : names) known += (known.empty() ? "" : ", ") + n;
    throw std::runtime_error(fmt::format("no service \"{}\" in the run list ({})", until, known));
}

// Rows inserted and updated so far on the target databases by every
// attachment but the monitor's own, from the server's monitoring tables.
class TargetRows {
public:
    explicit TargetRows(const Sample& s) {
        for (const fs::path* file : {&s.web, &s.fileserver, &s.papyrant}) {
            monitors_.push_back(std::make_unique<db::Connection>("monitor"));
            Open(*monitors_.back(), *file, db::ServerUser::Sysdba);
        }
    }

    std::int64_t Now() {
        static const db::ParsedStatement kWritten = db::ParseNamedParams(
            "select cast(coalesce(sum(r.mon$record_inserts + r.mon$record_updates), 0) as bigint) "
            "from mon$attachments a join mon$record_stats r on r.mon$stat_id = a.mon$stat_id "
            "where a.mon$attachment_id <> current_connection and a.mon$system_flag = 0");
        std::int64_t rows = 0;
        for (auto& m : monitors_) rows += db::Select(*m, kWritten, {}).rows.at(0).at(0).AsInt64();
        return rows;
    }

private:
    std::vector<std::unique_ptr<db::Connection>> monitors_;
};

// Takes the rows written at the start of each service (the driver appends
// its line) and at its end (the driver replaces that line with the count
// message), and how long taking them took, to leave out of the timing.
class MeasuringLog final : public IRunLog {
public:
    struct Service {
        std::int64_t rows = 0;
        double overhead = 0;
    };

    explicit MeasuringLog(TargetRows& rows) : rows_(rows) {}

    void Clear() override { lines_.clear(); }
    std::size_t Append(const std::string& line) override {
        lines_.push_back({line, Snapshot()});
        return lines_.size() - 1;
    }
    std::size_t LineCount() const override { return lines_.size(); }
    void ReplaceLine(std::size_t index, const std::string& line) override {
        const Mark end = Snapshot();
        const Mark& start = lines_.at(index).mark;
        services_.push_back({end.rows - start.rows, start.seconds + end.seconds});
        lines_.at(index).text = line;
    }
    std::string Title() const override { return {}; }
    void SetTitle(const std::string&) override {}
    void DisableStartAndBack() override {}
    void ShowMessage(const std::string&) override {}

    const std::vector<Service>& Services() const { return services_; }

private:
    struct Mark {
        std::int64_t rows;
        double seconds;
    };
    Mark Snapshot() {
        Mark mark{};
        mark.seconds = Seconds([&] { mark.rows = rows_.Now(); });
        return mark;
    }

    TargetRows& rows_;
    struct Line {
        std::string text;
        Mark mark;
    };
    std::vector<Line> lines_;
    std::vector<Service> services_;
};

// Bytes of the contents the file-server database holds.
std::int64_t StoredContentBytes(db::Connection& file_server) {
    static const db::ParsedStatement kBytes =
        db::ParseNamedParams("select cast(coalesce(sum(octet_length(conteudo_arq)), 0) as bigint) from gr_arquivos");
    return db::Select(file_server, kBytes, {}).rows.at(0).at(0).AsInt64();
}

constexpr double kMiB = 1024.0 * 1024.0;

// The peak resident memory is counted from here (Linux: clear_refs 5).
void ResetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

long PeakRssMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;  // kB
    return -1;
}

// The counts the diagnosis before the run predicted that the
// reconciliation after it counted otherwise, one line each; and how many
// counts were compared.
std::pair<std::vector<std::string>, int> PredictionsMissed(const TDiagnostico& diagnosis, const TConciliacao& counted) {
    std::vector<std::string> missed;
    int compared = 0;
    for (const TEntidadeDiagnosticada& predicted : diagnosis.entidades) {
        const auto entity = std::find_if(counted.entidades.begin(), counted.entidades.end(),
                                         [&](const TEntidadeConciliada& e) { return e.nome == predicted.nome; });
        if (entity == counted.entidades.end()) {
            missed.push_back(predicted.nome + ": not reconciled");
            continue;
        }
        auto compare = [&](const std::string& what, std::int64_t expected, std::int64_t actual) {
            ++compared;
            if (expected != actual)
                missed.push_back(
                    fmt::format("{}: {} predicted {}, reconciled {}", predicted.nome, what, expected, actual));
        };
        compare("desktop", predicted.desktop, entity->desktop);
        if (predicted.completa) compare("web", predicted.Esperado(), entity->web);
        for (const TRegraConciliacao& rule : predicted.regras) {
            const auto applied = std::find_if(entity->regras.begin(), entity->regras.end(),
                                              [&](const TRegraConciliacao& r) { return r.texto == rule.texto; });
            compare(rule.texto, rule.quantidade, applied == entity->regras.end() ? 0 : applied->quantidade);
        }
    }
    return {missed, compared};
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"run: the run list up to a service on a sample municipality, against the raw packed insert"};
    std::string until, size = "large", file_sizes = "smallest";
    app.add_option("--until", until, "last service to run (default: the last of the run list)");
    app.add_option("--sample", size, "small, large, city, city:<persons> or a number of persons")
        ->capture_default_str();
    app.add_option("--file-sizes", file_sizes, "smallest valid photos and attachments, or real sizes")
        ->check(CLI::IsMember({"smallest", "real"}))
        ->capture_default_str();
    CLI11_PARSE(app, argc, argv);

    try {
        const Sample run = WorkingCopy(PristineSample(size, file_sizes));
        const fs::path records = fs::temp_directory_path() / fmt::format("qor-bench-run-{}", ::getpid());
        fs::create_directories(records);

        TProviderConnection provider;
        Open(provider.ConDesktop, run.desktop, db::ServerUser::Desktop);
        Open(provider.ConFotos, run.fotos, db::ServerUser::Sysdba, /*utf8=*/false);
        Open(provider.ConWeb, run.web, db::ServerUser::Sysdba);
        Open(provider.ConFileServer, run.fileserver, db::ServerUser::Sysdba);
        Open(provider.ConPapyrant, run.papyrant, db::ServerUser::Sysdba);
        ChooseSampleMunicipio(provider);

        // A whole run is diagnosed first, as an operator would: its time, its
        // estimate and its predictions are checked against the run's.
        std::optional<TDiagnostico> diagnosis;
        double diagnosis_seconds = 0;
        if (until.empty())
            diagnosis_seconds = Seconds([&] { diagnosis = Diagnosticar(provider, TaxasDeReferencia()); });

        TargetRows target_rows(run);
        MeasuringLog log(target_rows);
        TConversionDriver driver(provider, log, RunListUntil(until, provider), records);
        const std::int64_t bytes_before = StoredContentBytes(provider.ConFileServer);
        ResetPeakRss();
        if (driver.Start() != TStartResult::Started) throw std::runtime_error("the run did not start");
        const TRunReport report = driver.Wait();
        const long peak_mib = PeakRssMiB();
        const std::int64_t run_bytes = StoredContentBytes(provider.ConFileServer) - bytes_before;

        double seconds = 0;
        std::int64_t rows = 0;
        for (std::size_t i = 0; i < report.servicos.size(); ++i) {
            const TServiceResult& s = report.servicos[i];
            if (s.falha) {
                std::printf("%-24s FAILED: %s\n", s.nome.c_str(), s.falha->c_str());
                break;
            }
            const MeasuringLog::Service& m = log.Services().at(i);
            const double own = s.segundos - m.overhead;
            seconds += own;
            rows += m.rows;
            std::printf("%-24s %10lld rows %9.3f s %10.0f rows/s\n", s.nome.c_str(), static_cast<long long>(m.rows),
                        own, m.rows / own);
        }
        for (const TScriptResult& script : report.scripts)
            std::printf("%-24s %15s %9.3f s%s\n", script.nome.c_str(), "", script.segundos,
                        script.falha ? (" FAILED: " + *script.falha).c_str() : "");
        if (report.resultado != TRunOutcome::Clean) throw std::runtime_error(report.mensagemFinal);
        // The reconciliation every run of the whole list ends with.
        if (until.empty()) {
            const fs::path mapa = report.registro / TMapaSqlite::kArquivo;
            TConciliacao conciliacao;
            const double segundos = Seconds([&] { conciliacao = Conciliar(provider, mapa, kLeitoresConciliacao); });
            std::printf("%-24s %15s %9.3f s  %s\n", "Conciliação", "", segundos, conciliacao.Veredito().c_str());
            // Where its time went, part by part; and, when it failed, why.
            for (const auto& [parte, parteSegundos] : conciliacao.tempos)
                std::printf("  %9.3f s  %s\n", parteSegundos, parte.c_str());
            if (!conciliacao.Aprovada()) std::fprintf(stderr, "%s", conciliacao.Texto().c_str());
            std::printf("%-24s %15.1f MiB\n", "Mapa da conversão", fs::file_size(mapa) / 1048576.0);
            double conversion = 0;
            for (const TServiceResult& s : report.servicos) conversion += s.segundos;
            for (const TScriptResult& script : report.scripts) conversion += script.segundos;
            const auto [missed, compared] = PredictionsMissed(*diagnosis, conciliacao);
            std::printf(
                "%-24s %15s %9.3f s  estimate %lld s, conversion (services and scripts) %.1f s, "
                "diagnosis/conversion %.3f\n",
                "Diagnóstico", "", diagnosis_seconds, static_cast<long long>(diagnosis->estimativa.duracao.count()),
                conversion, diagnosis_seconds / conversion);
            std::printf("predictions: %d counts compared with the reconciliation, %zu differ\n", compared,
                        missed.size());
            for (const std::string& line : missed) std::printf("  %s\n", line.c_str());
        }

        provider.ConDesktop.Close();
        provider.ConFotos.Close();
        provider.CloseWeb();
        provider.ConFileServer.Close();
        provider.ConPapyrant.Close();
        for (const fs::path* copy : {&run.desktop, &run.web, &run.fileserver, &run.papyrant}) fs::remove(*copy);
        fs::remove_all(records);

        const std::string raw_path = (fs::path(db::ServerDataFolder()) / "bench-run-raw.fdb").string();
        const double raw = RawPackedSeconds(raw_path, static_cast<int>(rows));
        const ContentsMoved contents = RawContents(raw_path, run.fotos.string());
        db::Connection::DropDatabase(Params(raw_path));

        std::printf("%-24s %10lld rows %9.3f s %10.0f rows/s\n", "run", static_cast<long long>(rows), seconds,
                    rows / seconds);
        std::printf("%-24s %10lld rows %9.3f s %10.0f rows/s\n", "raw packed insert", static_cast<long long>(rows), raw,
                    rows / raw);
        std::printf("%-24s %10lld files %8.3f s %10.1f MB/s\n", "raw contents",
                    static_cast<long long>(contents.contents), contents.seconds,
                    contents.bytes / kMiB / contents.seconds);
        std::printf("contents MiB: run %.1f, raw %.1f\n", run_bytes / kMiB, contents.bytes / kMiB);
        std::printf("contents MB/s: run %.1f (over the whole run), raw %.1f\n", run_bytes / kMiB / seconds,
                    contents.bytes / kMiB / contents.seconds);
        std::printf("peak rss MiB: %ld\n", peak_mib);
        std::printf("ratio run/raw: %.2f (rows and contents)\n", seconds / (raw + contents.seconds));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "run: %s\n", e.what());
        return 1;
    }
}
