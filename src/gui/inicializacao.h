#pragma once
// The start-up step: before the wizard appears the program asks the update
// service whether a newer build exists and, when one does, downloads it as a
// zip archive, unpacks it into a staging folder, checks it, puts it in place
// of its own files and starts it. Whatever fails on the way, the program
// that is running stays in place (or is put back) and starts normally.

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "gui/file_swap.h"

namespace qor::gui {

// The name the program bears towards the update service, and the name of
// the program inside the downloaded archive.
QString ProductFileName();

struct TUpdateSettings {
    // Ends with "/" ("https://host:2096/api/"); empty: the service is never asked.
    std::string baseUrl;
    // The running program file and its file version.
    QString programFile;
    QString programVersion;
    // Starts the program file anew; false when it could not be started.
    std::function<bool(const QString&)> restart;
    // The largest archive that is downloaded.
    std::uint64_t maxDownloadBytes = std::uint64_t{512} << 20;
    // Allows plain HTTP to the loopback interface; the tests' server is
    // plain HTTP. FromBuild never sets it.
    bool plainHttpOnLoopback = false;

    // From the build settings and the running program.
    static TUpdateSettings FromBuild();
};

// Files beside the program, derived from its real name: only the final
// extension is ever changed ("conv" -> "conv_old", "conv.zip"; "Conv.exe"
// -> "Conv_old.exe", "Conv.zip").
QString OldProgramFile(const QString& programFile);
QString DownloadFile(const QString& programFile);
QString ProgramFolder(const QString& programFile);
// Where the archive is unpacked and checked ("conv_atualizacao"), and where
// the other files it replaces wait until the new program has started
// ("conv_anterior").
QString StagingFolder(const QString& programFile);
QString ReplacedFolder(const QString& programFile);

// What the update overlay says while it downloads: "Baixando: 12,3 MB de
// 40,0 MB (30%)", or only what has arrived when the size is unknown.
QString DownloadProgressText(std::uint64_t received, std::optional<std::uint64_t> total);

// Deletes a file, trying again `tries` times `interval` apart while it
// cannot be deleted (a file still held by another program); true once it is
// gone.
bool DeleteWithRetries(const QString& file, int tries, std::chrono::milliseconds interval);

class TInicializacao {
public:
    explicit TInicializacao(TUpdateSettings ASettings) : FSettings(std::move(ASettings)) {}

    // True: start normally; false: a new build was installed and started,
    // and this program must end.
    bool Inicializar();
    // True when the service names a version other than the running one.
    // Errors are logged (and, but for an unreachable host, shown) and count
    // as "no update".
    bool VerificarAtualizacao();
    // Downloads the new build and puts it in place behind the wait overlay;
    // false when that failed (the operator has been told, the error logged,
    // and the old program is in place).
    bool AtualizarExecutavel();
    // Unpacks the archive into the staging folder and, when all of it is
    // sound and its program bears the announced version, moves it into
    // place; raises otherwise, with nothing replaced. The download is
    // deleted in the background either way.
    void DescompactarArquivo(const QString& ADownloadFile);

    // The version the service announced (trimmed); empty before it is asked.
    const std::string& VersaoAnunciada() const { return FVersaoAnunciada; }

private:
    std::string Url(const char* resource) const;
    // Tells the operator once that the update cannot be installed here.
    bool ProgramFolderWritable() const;
    void ReportFailedStart();

    TUpdateSettings FSettings;
    std::string FVersaoAnunciada;
    // The files moved into place, until the new program has started.
    std::optional<TFileSwap> FSwap;
};

}  // namespace qor::gui
