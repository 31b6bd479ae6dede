/*
 * Writes and reads the on-disk record of a run. For writing, NewRunRecordFolder makes a folder
 * named by the start time, and WriteRunLog and WriteRunRecord fill it with log.txt, relatorio.json
 * and, when there is one, conciliacao.txt; every file goes through WriteNew, and Reason turns the
 * system's error into the operator's words. For reading, RunRecordFolders lists record folders in
 * start order, and FindLastRunRecord walks them newest first to summarize the last report naming a
 * given web database. RecordFolderProblem is a check made before writing: it writes a probe file
 * of record size and removes it.
 */
#include "run/run_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <system_error>

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "run/estado_conversao.h"

namespace qor {
namespace {

using nlohmann::json;

std::tm Local(std::chrono::system_clock::time_point AWhen) {
    const std::time_t t = std::chrono::system_clock::to_time_t(AWhen);
    std::tm local{};
    // localtime_r fills the caller's struct instead of a shared static one, so threads do not
    // overwrite each other's result.
    localtime_r(&t, &local);
    return local;
}

std::string Format(std::chrono::system_clock::time_point AWhen, const char* AFormat) {
    const std::tm local = Local(AWhen);
    char text[64];
    // Both formats used here fit the 64-byte buffer: the report's format gives 19 characters of
    // local time followed by an offset such as -0300.
    std::strftime(text, sizeof text, AFormat, &local);
    return text;
}

// A missing text is written as JSON null rather than as an empty string.
json Optional(const std::optional<std::string>& AText) { return AText ? json(*AText) : json(nullptr); }

// These strings are the "resultado" values that TRunRecordSummary documents and FindLastRunRecord
// copies.
const char* Resultado(TRunOutcome AOutcome) {
    switch (AOutcome) {
        case TRunOutcome::Clean:
            return "sucesso";
        case TRunOutcome::ServiceFailed:
            return "falha_servico";
        case TRunOutcome::ScriptFailed:
            return "falha_script";
        case TRunOutcome::Interrupted:
            return "interrompida";
    }
    return "";
}

const char* Etapa(TEtapa AEtapa) {
    switch (AEtapa) {
        case TEtapa::Preparacao:
            return "preparacao";
        case TEtapa::Servicos:
            return "servicos";
        case TEtapa::Finalizacao:
            return "finalizacao";
        case TEtapa::Conciliacao:
            return "conciliacao";
    }
    return "";
}

json Relatorio(const TRunReport& AReport) {
    json scripts = json::array();
    for (const auto& s : AReport.scripts)
        scripts.push_back({{"nome", s.nome}, {"segundos", s.segundos}, {"falha", Optional(s.falha)}});
    json servicos = json::array();
    for (const auto& s : AReport.servicos)
        servicos.push_back({{"nome", s.nome},
                            {"mensagem", s.mensagem},
                            {"linhas", s.linhas ? json(*s.linhas) : json(nullptr)},
                            {"segundos", s.segundos},
                            {"falha", Optional(s.falha)},
                            {"detalhes", s.detalhes}});
    // Empty continua and primeira are written as null; FindLastRunRecord reads a non-null
    // primeira_tentativa as a resumed run.
    return {{"inicio", Format(AReport.inicio, "%Y-%m-%dT%H:%M:%S%z")},
            {"fim", Format(AReport.fim, "%Y-%m-%dT%H:%M:%S%z")},
            {"municipio", {{"id", AReport.municipio}, {"descricao", AReport.descricaoMunicipio}}},
            {"base_web", AReport.baseWeb},
            {"continua", AReport.continua.empty() ? json(nullptr) : json(AReport.continua)},
            {"primeira_tentativa", AReport.primeira.empty() ? json(nullptr) : json(AReport.primeira)},
            {"conexoes_perdidas", AReport.conexoesPerdidas},
            {"resultado", Resultado(AReport.resultado)},
            {"etapa", Etapa(AReport.etapa)},
            {"mensagem_final", AReport.mensagemFinal},
            {"avisos", AReport.avisos},
            {"scripts", scripts},
            {"servicos", servicos},
            {"conciliacao",
             {{"aprovada", AReport.conciliacaoAprovada ? json(*AReport.conciliacaoAprovada) : json(nullptr)},
              {"falha", Optional(AReport.falhaConciliacao)}}}};
}

// A line may hold line breaks of its own (a batch error begins with one).
std::string Normalized(const std::string& ALine) {
    std::string text;
    // Drops each \r that directly precedes \n, so "a\r\nb" becomes "a\nb"; a lone \r is kept.
    for (std::size_t i = 0; i < ALine.size(); ++i)
        if (!(ALine[i] == '\r' && i + 1 < ALine.size() && ALine[i + 1] == '\n')) text += ALine[i];
    return text;
}

// Shared by folder creation, folder listing and FolderOrder's count of the stamp's length.
constexpr const char* kFolderPrefix = "conversao-";

// Why the system refused, in the operator's words where the cause is common.
std::string Reason(std::error_code AError) {
    // Compared as error conditions, so codes from the generic and the system category both match.
    if (AError == std::errc::permission_denied || AError == std::errc::operation_not_permitted)
        return "sem permissão de gravação";
    if (AError == std::errc::no_space_on_device) return "disco cheio";
    if (AError == std::errc::read_only_file_system) return "o disco só permite leitura";
    if (AError == std::errc::not_a_directory) return "uma parte do caminho é um arquivo, não uma pasta";
    return AError.message();
}

// Must be called right after the failing call, before anything else can change errno.
std::error_code LastError() { return {errno, std::generic_category()}; }

// Writes AText into a new file, with the cause when it cannot.
std::optional<std::error_code> WriteNew(const std::filesystem::path& AFile, const std::string& AText) {
    // O_TRUNC empties an existing file, so "new" means new contents; 0644 is further reduced by
    // the umask.
    const int fd = ::open(AFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return LastError();
    std::size_t done = 0;
    while (done < AText.size()) {
        const ssize_t n = ::write(fd, AText.data() + done, AText.size() - done);
        // A write interrupted by a signal before writing anything is retried; a short write
        // continues from where it stopped.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // errno is taken before close, which could change it.
            const auto error = LastError();
            ::close(fd);
            return error;
        }
        done += static_cast<std::size_t>(n);
    }
    // close is checked too, since some file systems report a deferred write error only there.
    if (::close(fd) != 0) return LastError();
    return std::nullopt;
}

void Write(const std::filesystem::path& AFile, const std::string& AText) {
    if (const auto error = WriteNew(AFile, AText))
        throw std::runtime_error("Não foi possível gravar " + AFile.string() + ": " + Reason(*error));
}

}  // namespace

std::filesystem::path NewRunRecordFolder(const std::filesystem::path& AParent,
                                         std::chrono::system_clock::time_point AStart) {
    return NewTimedFolder(AParent, kFolderPrefix, AStart);
}

std::filesystem::path NewTimedFolder(const std::filesystem::path& AParent, const std::string& APrefix,
                                     std::chrono::system_clock::time_point AStart) {
    const std::string name = APrefix + Format(AStart, "%Y%m%d-%H%M%S");
    std::error_code error;
    // create_directories reports no error when AParent already exists.
    std::filesystem::create_directories(AParent, error);
    std::filesystem::path folder = AParent / name;
    // create_directory returns false without an error when the folder exists, so the loop tries
    // name-2, name-3 and so on until one is new; a real error ends the loop.
    for (int n = 2; !error && !std::filesystem::create_directory(folder, error); ++n)
        folder = AParent / (name + "-" + std::to_string(n));
    if (error) throw std::runtime_error("Não foi possível criar a pasta " + folder.string() + ": " + Reason(error));
    return folder;
}

void WriteRunLog(const std::vector<std::string>& ALines, const std::filesystem::path& AFolder) {
    std::string log;
    for (const auto& line : ALines) log += Normalized(line) + "\n";
    // Written aside and renamed over the old copy: a crash mid-write leaves
    // the earlier log whole.
    const std::filesystem::path aside = AFolder / "log.txt.novo";
    // The aside file is rewritten on each call; the rename then replaces log.txt in one step.
    Write(aside, log);
    std::error_code error;
    std::filesystem::rename(aside, AFolder / "log.txt", error);
    if (error) throw std::runtime_error("Não foi possível gravar " + (AFolder / "log.txt").string() + ": " + Reason(error));
}

void WriteRunRecord(const TRunReport& AReport, const std::filesystem::path& AFolder) {
    // Each write throws on failure, so a failed log leaves no relatorio.json and a failed report
    // leaves no conciliacao.txt.
    WriteRunLog(AReport.linhas, AFolder);
    Write(AFolder / "relatorio.json", Relatorio(AReport).dump(2) + "\n");
    if (!AReport.conciliacao.empty()) Write(AFolder / "conciliacao.txt", AReport.conciliacao);
}

std::optional<std::string> RecordFolderProblem(const std::filesystem::path& AParent) {
    std::error_code error;
    std::filesystem::create_directories(AParent, error);
    if (error) return Reason(error);
    // As much as a large run's record, so that a nearly full disk shows too.
    const std::filesystem::path probe = AParent / (".qor-conversor-teste-" + std::to_string(::getpid()));
    const auto failed = WriteNew(probe, std::string(256 * 1024, ' '));
    // The probe is removed whatever the write gave; only the write's cause is returned, and the
    // remove's own error is not reported.
    std::filesystem::remove(probe, error);
    if (failed) return Reason(*failed);
    return std::nullopt;
}

namespace {

// "conversao-YYYYMMDD-HHMMSS" and the number a second run of the same second
// got ("-2"...), so that records sort in the order the runs started.
std::pair<std::string, int> FolderOrder(const std::string& AName) {
    // 15 is the length of "YYYYMMDD-HHMMSS". A name with "-3" yields 3 and one without a suffix
    // yields 1; comparing the number rather than the text sorts "-10" after "-2".
    const std::size_t stamp = std::string(kFolderPrefix).size() + 15;
    int n = 1;
    if (AName.size() > stamp + 1) n = std::atoi(AName.c_str() + stamp + 1);
    return {AName.substr(0, stamp), n};
}

// "YYYY-MM-DDTHH:MM:SS" and the offset, as the report writes the start.
std::optional<db::DateTime> LocalTime(const std::string& AText) {
    int year, month, day, hour, minute, second, used = 0;
    // %n stores how many characters were read; requiring 19 rejects short fields such as a
    // one-digit month, while the offset after them is ignored.
    const int read =
        std::sscanf(AText.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second, &used);
    // A second of 60 is accepted to allow for a leap second.
    if (read != 6 || used != 19 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
        second > 60)
        return std::nullopt;
    return db::DateTime::FromParts(year, month, day, hour, minute, second);
}

}  // namespace

std::vector<std::filesystem::path> RunRecordFolders(const std::filesystem::path& AParent) {
    std::vector<std::pair<std::pair<std::string, int>, std::filesystem::path>> folders;
    std::error_code error;
    // When the folder cannot be opened the iterator starts at its end, so a missing AParent gives
    // an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(AParent, error)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() && name.starts_with(kFolderPrefix))
            folders.emplace_back(FolderOrder(name), entry.path());
    }
    // Pairs sort by stamp, then by number, then by path.
    std::sort(folders.begin(), folders.end());
    std::vector<std::filesystem::path> paths;
    for (auto& folder : folders) paths.push_back(std::move(folder.second));
    return paths;
}

std::optional<TRunRecordSummary> FindLastRunRecord(const std::filesystem::path& AParent,
                                                   const std::string& AWebDatabase) {
    const auto folders = RunRecordFolders(AParent);
    // Newest first: the first record naming the web database is the one returned.
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        std::ifstream in(*folder / "relatorio.json");
        // Parsed without exceptions: a missing or corrupt report gives a value that is not an
        // object, and that folder is skipped.
        const json report = json::parse(in, nullptr, /*allow_exceptions=*/false);
        if (!report.is_object() || report.value("base_web", "") != AWebDatabase) continue;
        TRunRecordSummary summary{*folder, report.value("inicio", ""), report.value("resultado", ""), {}, {}, {}};
        summary.inicioLocal = LocalTime(summary.inicio);
        // A resumed run's day is its first attempt's, which its header keeps.
        if (report.contains("primeira_tentativa") && !report["primeira_tentativa"].is_null())
            if (const auto estado = LerEstadoConversao(*folder)) summary.inicioLocal = estado->cabecalho.inicio;
        // A service whose falha is null or absent counts as committed; any other names the failed
        // one, and a later failure overwrites an earlier one.
        for (const auto& servico : report.value("servicos", json::array())) {
            if (servico.value("falha", json()).is_null())
                summary.committed.push_back(servico.value("nome", ""));
            else
                summary.failed = servico.value("nome", "");
        }
        return summary;
    }
    return std::nullopt;
}

}  // namespace qor
