/*
 * Carries out the start-up update. Inicializar first clears what an earlier update left behind. It
 * then chains VerificarAtualizacao (asks the service for the latest version),
 * ProgramFolderWritable, and AtualizarExecutavel, which downloads behind the wait overlay and
 * calls DescompactarArquivo. DescompactarArquivo unpacks, checks and moves the files in through a
 * TFileSwap kept in FSwap. FVersaoAnunciada carries the announced version from the check to the
 * later steps, so these steps must run in that order. If the new program then cannot be started,
 * FSwap undoes every move. All file and folder names beside the program are derived from the
 * program file's path.
 */
#include "gui/inicializacao.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>
#include <typeinfo>

#include "gui/error_log.h"
#include "gui/http_client.h"
#include "gui/messages.h"
#include "gui/program_version.h"
#include "gui/wait_overlay.h"
#include "gui/zip_archive.h"

#if defined(__GNUC__)
#include <cxxabi.h>
#endif

namespace qor::gui {
namespace fs = std::filesystem;

namespace {

#ifndef QOR_UPDATE_HOST
// With no host given at build time, FromBuild leaves baseUrl empty and the service is never asked.
#define QOR_UPDATE_HOST ""
#endif

// The port FromBuild puts into the base URL.
constexpr int kUpdatePort = 2096;
// Unreachable hosts are given up on quickly: the operator is waiting to start.
constexpr std::chrono::seconds kConnectTimeout{3};
// The query expects a small JSON answer.
constexpr std::chrono::seconds kQueryTimeout{10};
// The download may be large, so its whole-exchange limit is half an hour, while a stall still ends
// it after 30 seconds.
constexpr std::chrono::seconds kDownloadTimeout{1800};
// Progress is shown at most this often.
constexpr std::chrono::milliseconds kProgressInterval{200};
// A download that cannot be deleted is tried again this many times, two
// seconds apart, and then left behind.
constexpr int kDeleteTries = 30;
// With 30 tries two seconds apart, a held download is given up on after about 58 seconds of
// waiting.
constexpr std::chrono::milliseconds kDeleteInterval{2000};

// The class name the error log records.
QString ClassName(const std::exception& e) {
    // This is a compiler-specific name; it is demangled below where the GNU ABI is available, and
    // left raw otherwise.
    const char* name = typeid(e).name();
#if defined(__GNUC__)
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                          &std::free);
    // A status of 0 means demangling worked; the buffer comes from malloc and is freed by the
    // unique_ptr.
    if (status == 0 && demangled) return QString::fromUtf8(demangled.get());
#endif
    return QString::fromUtf8(name);
}

// The log keeps the library's own text too, for whoever reads it later.
QString LogMessage(const QString& shown, const std::exception& e) {
    // Only a TUpdateError carries a detail, so any other exception is logged with the shown text
    // alone.
    const auto* update = dynamic_cast<const TUpdateError*>(&e);
    if (!update || update->Detail().empty()) return shown;
    return shown + " Detalhe: " + QString::fromStdString(update->Detail());
}

// Logging is best effort: the program must start all the same.
void Log(const QString& shown, const std::exception& e) {
    // Any std::exception from the log is swallowed, so a failing log cannot stop start-up.
    try {
        TLog::New()->Write(LogMessage(shown, e), ClassName(e));
    } catch (const std::exception&) {
    }
}

// Leading and trailing blanks and control characters removed.
std::string Trimmed(const std::string& text) {
    // Treats every byte up to space as blank, so tabs, CR and LF go too. Bytes from 0x80 up, as in
    // UTF-8 text, are kept.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

nlohmann::json ParseJsonBody(const std::string& body) {
    // A body that is empty, blank or begins with anything but { or [ (an HTML page, for instance)
    // is refused before parsing and gets no parser detail.
    const std::size_t first = body.find_first_not_of(" \t\r\n");
    if (first == std::string::npos || (body[first] != '{' && body[first] != '[')) {
        throw TUpdateError("A resposta do serviço de atualização não está no formato esperado (JSON).");
    }
    try {
        return nlohmann::json::parse(body);
    } catch (const nlohmann::json::exception& e) {
        // The parser's own message becomes the detail, which goes to the log only.
        throw TUpdateError("A resposta do serviço de atualização não está no formato esperado (JSON).", e.what());
    }
}

// Built from UTF-16 so that non-ASCII characters reach std::filesystem without going through a
// narrow string.
fs::path PathOf(const QString& file) { return fs::path(file.toStdU16String()); }

// One decimal with a comma separator: 12.34 gives "12,3".
QString Decimal(double value) { return QString::number(value, 'f', 1).replace('.', ','); }

// Divides by 1<<20: 12935987 bytes gives "12,3 MB".
QString MegaBytes(std::uint64_t bytes) { return Decimal(static_cast<double>(bytes) / (1 << 20)) + " MB"; }

void RemoveFolder(const QString& folder) {
    std::error_code ignored;
    // Errors are ignored, and a missing folder is not one either.
    fs::remove_all(PathOf(folder), ignored);
}

}  // namespace

// tries is the total number of attempts, with tries-1 pauses between them; a tries of 1 or less
// means a single attempt. A file that does not exist is no error for fs::remove, so it counts as
// gone.
bool DeleteWithRetries(const QString& file, int tries, std::chrono::milliseconds interval) {
    for (int attempt = 1;; ++attempt) {
        std::error_code ec;
        fs::remove(PathOf(file), ec);
        if (!ec) return true;
        if (attempt >= tries) return false;
        std::this_thread::sleep_for(interval);
    }
}

QString DownloadProgressText(std::uint64_t received, std::optional<std::uint64_t> total) {
    // An unknown size or a stated size of 0 shows only the received amount, which also keeps the
    // division below from dividing by zero.
    if (!total || *total == 0) return "Baixando: " + MegaBytes(received);
    // The percentage is rounded down: 12897485 bytes of 41943040 gives "12,3 MB de 40,0 MB (30%)".
    return QString("Baixando: %1 de %2 (%3%)")
        .arg(MegaBytes(received), MegaBytes(*total))
        .arg(received * 100 / *total);
}

// The product name carries .exe only on Windows.
QString ProductFileName() {
#ifdef Q_OS_WIN
    return "ConversorMorvaleqD2W.exe";
#else
    return "ConversorMorvaleqD2W";
#endif
}

TUpdateSettings TUpdateSettings::FromBuild() {
    TUpdateSettings settings;
    const std::string host = QOR_UPDATE_HOST;
    // The base URL ends in /api/ so that Url can append resource paths directly.
    if (!host.empty()) settings.baseUrl = "https://" + host + ":" + std::to_string(kUpdatePort) + "/api/";
    settings.programFile = QCoreApplication::applicationFilePath();
    settings.programVersion = FileVersion(settings.programFile);
    // Starts a separate process with no arguments; the result tells Inicializar whether to undo
    // the swap.
    settings.restart = [](const QString& program) { return QProcess::startDetached(program, {}); };
    return settings;
}

QString OldProgramFile(const QString& programFile) {
    const QFileInfo info(programFile);
    // completeBaseName drops only the last suffix, so "conv.v2.exe" becomes "conv.v2_old.exe", and
    // a program without a suffix gets none.
    const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
    return info.path() + "/" + info.completeBaseName() + "_old" + suffix;
}

QString DownloadFile(const QString& programFile) {
    const QFileInfo info(programFile);
    // The download gets .zip in place of the program's last suffix, or appended when there is
    // none.
    return info.path() + "/" + info.completeBaseName() + ".zip";
}

// Ends in / so that callers can append file names and the probe template directly.
QString ProgramFolder(const QString& programFile) { return QFileInfo(programFile).path() + "/"; }

QString StagingFolder(const QString& programFile) {
    const QFileInfo info(programFile);
    return info.path() + "/" + info.completeBaseName() + "_atualizacao";
}

QString ReplacedFolder(const QString& programFile) {
    const QFileInfo info(programFile);
    return info.path() + "/" + info.completeBaseName() + "_anterior";
}

std::string TInicializacao::Url(const char* resource) const {
    // Example: baseUrl followed by "systems/ConversorMorvaleqD2W.exe/latest" on Windows.
    return FSettings.baseUrl + "systems/" + ProductFileName().toStdString() + "/" + resource;
}

bool TInicializacao::Inicializar() {
    // What an earlier update left behind.
    QFile::remove(OldProgramFile(FSettings.programFile));
    RemoveFolder(StagingFolder(FSettings.programFile));
    RemoveFolder(ReplacedFolder(FSettings.programFile));

    // A false from any of these three steps means starting normally with the current files.
    if (!VerificarAtualizacao()) return true;
    if (!ProgramFolderWritable()) return true;
    if (!AtualizarExecutavel()) return true;
    // The new program is started from the same path, which now holds the new file.
    if (!FSettings.restart(FSettings.programFile)) {
        // The new build does not start: the old one goes back and goes on.
        FSwap->Undo();
        FSwap.reset();
        ReportFailedStart();
        return true;
    }
    // Dropping FSwap without Undo keeps the moved files; the old program stays under its _old name
    // until the next start deletes it.
    FSwap.reset();
    RemoveFolder(ReplacedFolder(FSettings.programFile));
    // False tells the caller to end this process, since the new one is running.
    return false;
}

void TInicializacao::ReportFailedStart() {
    const QString message =
        QString("A nova versão do conversor (%1) foi baixada, mas não pôde ser iniciada. A versão em uso (%2) "
                "foi restaurada e continua sendo usada.")
            .arg(QString::fromStdString(FVersaoAnunciada), FSettings.programVersion);
    try {
        // Logged under the class name; a logging failure must not keep the message from being
        // shown.
        TLog::New()->Write(message, "TInicializacao");
    } catch (const std::exception&) {
    }
    ShowMessage(MessageKind::Error, message);
}

bool TInicializacao::VerificarAtualizacao() {
    // An empty baseUrl means no service is set up, so no request is made.
    if (FSettings.baseUrl.empty()) return false;
    const std::string url = Url("latest");
    try {
        THttpOptions options;
        // Only JSON is asked for here, instead of the client's default list.
        options.accept = "application/json";
        options.connectTimeout = kConnectTimeout;
        options.timeout = kQueryTimeout;
        options.plainHttpOnLoopback = FSettings.plainHttpOnLoopback;
        const THttpResponse answer = HttpGet(url, options);
        // Any status but 200 means no update, silently and without logging.
        if (answer.status != 200) return false;
        const nlohmann::json json = ParseJsonBody(answer.body);
        if (!json.is_object()) return false;
        const auto member = json.find("version");
        if (member == json.end() || !member->is_string()) return false;
        // The version is trimmed before it is compared, and the trimmed text is what gets stored.
        const std::string version = Trimmed(member->get<std::string>());
        // kNoVersion and the running program's own version both mean there is nothing to install;
        // the comparison is on exact text.
        if (version == kNoVersion || FSettings.programVersion.toStdString() == version) return false;
        FVersaoAnunciada = version;
        return true;
    } catch (const std::exception& e) {
        const QString message = "Não foi possível verificar se há uma nova versão do conversor. " +
                                QString::fromUtf8(e.what()) + " URL: " + QString::fromStdString(url);
        Log(message, e);
        // An unreachable host (no network, a firewall) is no news to the
        // operator at every start; the log keeps it.
        const auto* http = dynamic_cast<const THttpError*>(&e);
        // JSON and format errors are TUpdateError, not THttpError, so the cast fails and they are
        // always shown.
        if (!http || !http->Unreachable()) ShowMessage(MessageKind::Error, message);
        return false;
    }
}

bool TInicializacao::ProgramFolderWritable() const {
    // QTemporaryFile replaces XXXXXX with random characters and removes the file when probe goes
    // out of scope, so the check leaves nothing behind.
    QTemporaryFile probe(ProgramFolder(FSettings.programFile) + ".qor-gravacao-XXXXXX");
    // Being able to create one file is taken as writable; the folder's existing files are not
    // checked.
    if (probe.open()) return true;
    const QString message =
        QString("Há uma nova versão do conversor (%1), mas ela não pode ser instalada: a pasta do programa (%2) "
                "não permite gravação. O conversor será iniciado na versão atual (%3); para atualizar, execute-o "
                "com permissão de gravação nessa pasta.")
            .arg(QString::fromStdString(FVersaoAnunciada), QDir::toNativeSeparators(ProgramFolder(FSettings.programFile)),
                 FSettings.programVersion);
    try {
        TLog::New()->Write(message, "TInicializacao");
    } catch (const std::exception&) {
    }
    ShowMessage(MessageKind::Error, message);
    return false;
}

bool TInicializacao::AtualizarExecutavel() {
    const QString download = DownloadFile(FSettings.programFile);
    const std::string url = Url("download");
    TWait wait("Atualizando...");
    // The lambda runs inside wait.Start; every failure is logged here and then thrown on to it.
    return wait.Start([&] {
        try {
            wait.SetWidth(360).SetAlphaBlendValue(220);
            THttpOptions options;
            options.connectTimeout = kConnectTimeout;
            options.timeout = kDownloadTimeout;
            options.maxBytes = FSettings.maxDownloadBytes;
            options.plainHttpOnLoopback = FSettings.plainHttpOnLoopback;
            // Starting one interval in the past lets the first progress callback show at once.
            auto shown = std::chrono::steady_clock::now() - kProgressInterval;
            const long status = HttpDownload(
                url, options, PathOf(download), [&](std::uint64_t received, std::optional<std::uint64_t> total) {
                    const auto now = std::chrono::steady_clock::now();
                    // Updates closer together than the interval are skipped, except the one where
                    // received equals the stated total, so the final figure always shows.
                    if (now - shown < kProgressInterval && (!total || received != *total)) return;
                    shown = now;
                    wait.SetSubTitle(DownloadProgressText(received, total));
                    if (total && *total > 0) {
                        // The bar appears only when the size is known, and its position is rounded
                        // down.
                        wait.ProgressBar().SetMax(100).SetPosition(static_cast<int>(received * 100 / *total)).Show();
                    }
                });
            // HttpDownload returns any status; a body that came with a status other than 200 is
            // deleted instead of being unpacked.
            if (status != 200) {
                QFile::remove(download);
                throw TUpdateError("O serviço de atualização não entregou a nova versão (resposta " +
                                   std::to_string(status) + ").");
            }
            wait.SetSubTitle("Instalando a versão " + QString::fromStdString(FVersaoAnunciada));
            DescompactarArquivo(download);
        } catch (const TUpdateError& e) {
            Log("A atualização do conversor não foi instalada. " + QString::fromUtf8(e.what()) +
                    " URL: " + QString::fromStdString(url),
                e);
            throw;
        } catch (const std::exception& e) {
            // A folder or file the system would not make: the library's text
            // goes to the log only.
            const TUpdateError shown(
                "Não foi possível gravar os arquivos da nova versão na pasta do programa; a versão atual foi mantida.",
                e.what());
            Log("A atualização do conversor não foi instalada. " + QString::fromUtf8(shown.what()) +
                    " URL: " + QString::fromStdString(url),
                shown);
            // Thrown as a TUpdateError, so the library text stays in the detail and the operator
            // sees the fixed sentence.
            throw shown;
        }
    });
}

void TInicializacao::DescompactarArquivo(const QString& ADownloadFile) {
    // Whatever happens below, the download goes: in the background, as it
    // may still be held open for a moment.
    struct DeleteDownload {
        QString file;
        ~DeleteDownload() {
            // Declared first, so it is destroyed last, after the staging folder is removed. The
            // thread holds its own copy of the path, because this frame is gone by the time it
            // runs.
            std::thread([file = file] { DeleteWithRetries(file, kDeleteTries, kDeleteInterval); }).detach();
        }
    } cleanup{ADownloadFile};

    const fs::path program = PathOf(FSettings.programFile);
    const fs::path folder = PathOf(ProgramFolder(FSettings.programFile));
    const fs::path staging = PathOf(StagingFolder(FSettings.programFile));
    const fs::path replaced = PathOf(ReplacedFolder(FSettings.programFile));
    const fs::path product = PathOf(ProductFileName());

    // The whole archive is unpacked and checked beside the program before
    // anything of the program is touched.
    struct RemoveStaging {
        fs::path folder;
        // Runs on every exit; on success the files have already been moved out, so it removes what
        // is left of staging.
        ~RemoveStaging() {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } staged{staging};
    // Clears any staging left from before. These throwing forms report failure as
    // filesystem_error, which AtualizarExecutavel turns into its write-failure message.
    fs::remove_all(staging);
    fs::create_directories(staging);
    {
        // The archive's lifetime ends with this block, right after extraction.
        const TZipArchive archive(PathOf(ADownloadFile));
        // Checked before extraction, so a missing program means nothing is written.
        if (!archive.Contains(ProductFileName().toStdString())) {
            throw TUpdateError("O arquivo de atualização não traz o programa " + ProductFileName().toStdString() +
                               "; nada foi instalado.");
        }
        archive.ExtractAll(staging);
    }
    // The staged program's file version must equal the announced one exactly; a mismatch raises
    // before anything of the program is touched.
    const QString staged_version = FileVersion(QString::fromStdU16String((staging / product).u16string()));
    if (staged_version.toStdString() != FVersaoAnunciada) {
        throw TUpdateError("O programa do arquivo de atualização é da versão " + staged_version.toStdString() +
                           ", mas o serviço anunciou a versão " + FVersaoAnunciada +
                           "; a atualização não foi instalada.");
    }

    // What goes where: the program onto the running program's own path (its
    // old file aside under the old file's name), every other file to the
    // same place under the program folder.
    struct Placement {
        fs::path from, to, aside;
    };
    // The program is placed first, so Undo puts it back last; its aside is the _old file that the
    // next start deletes.
    std::vector<Placement> placements{{staging / product, program, PathOf(OldProgramFile(FSettings.programFile))}};
    for (const auto& entry : fs::recursive_directory_iterator(staging)) {
        if (entry.is_directory()) continue;
        // Example: staging/lib/a.dll goes to folder/lib/a.dll, and an existing file there goes to
        // replaced/lib/a.dll.
        const fs::path relative = fs::relative(entry.path(), staging);
        // The program was already placed first, so it is skipped here.
        if (relative == product) continue;
        placements.push_back({entry.path(), folder / relative, replaced / relative});
    }
    for (const Placement& placement : placements) {
        // All targets are checked before any move, so a folder in the way stops the update with
        // nothing touched. symlink_status does not follow links, so a link to a folder does not
        // count as a folder.
        const bool folder_in_the_way = fs::is_directory(fs::symlink_status(placement.to));
        if (folder_in_the_way) {
            throw TUpdateError("A pasta " + placement.to.string() + " está no lugar de um arquivo da atualização; " +
                               "nada foi instalado.");
        }
    }

    // Read before the running program is moved aside, then given to the new file at the same path
    // after the moves.
    const fs::perms permissions = fs::status(program).permissions();
    TFileSwap swap;
    try {
        for (const Placement& placement : placements) swap.Move(placement.from, placement.to, placement.aside);
        fs::permissions(program, permissions);
    } catch (const fs::filesystem_error& e) {
        swap.Undo();
        throw TUpdateError("Não foi possível pôr a nova versão no lugar da atual; a versão atual foi mantida.",
                           e.what());
    }
    // The swap is kept so that Inicializar can undo it if the new program does not start.
    FSwap = std::move(swap);
}

}  // namespace qor::gui
