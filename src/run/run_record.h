#pragma once
// Every run leaves its record on disk, whatever its front end: the log lines
// as the run left them (log.txt) and a report per service and script, with
// the stage the run reached (relatorio.json), and the reconciliation when the run made one
// (conciliacao.txt), in a folder named by the run's start time. Neither holds
// connection parameters, so no password can reach them.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "db/date_time.h"
#include "run/conversion_driver.h"

namespace qor {

// Makes the folder of a run started at AStart: "conversao-YYYYMMDD-HHMMSS"
// under AParent (with "-2", "-3"... for runs of the same second). A failure
// names the folder and why.
std::filesystem::path NewRunRecordFolder(const std::filesystem::path& AParent,
                                         std::chrono::system_clock::time_point AStart);
// The same for a folder named APrefix followed by the time ("diagnostico-").
std::filesystem::path NewTimedFolder(const std::filesystem::path& AParent, const std::string& APrefix,
                                     std::chrono::system_clock::time_point AStart);

// Writes the log's lines as they stand into the run's folder (log.txt),
// replacing the earlier copy whole, so that a run that dies leaves its log
// up to that moment. A failure names the file and why.
void WriteRunLog(const std::vector<std::string>& ALines, const std::filesystem::path& AFolder);

// Writes the record into the run's folder. A failure names the file and why.
void WriteRunRecord(const TRunReport& AReport, const std::filesystem::path& AFolder);

// Why no record could be written under AParent (made when missing), found
// by writing a file as large as a record there and removing it; none when
// one can.
std::optional<std::string> RecordFolderProblem(const std::filesystem::path& AParent);

// The record folders under AParent, in the order their runs started.
std::vector<std::filesystem::path> RunRecordFolders(const std::filesystem::path& AParent);

// What a run's record tells about the run.
struct TRunRecordSummary {
    std::filesystem::path folder;
    std::string inicio;
    std::string resultado;               // "sucesso", "falha_servico", "falha_script", "interrompida"
    std::vector<std::string> committed;  // display names of the services that committed, in order
    std::optional<std::string> failed;   // the service that failed, if one did
    // The start as the run's local clock read it, which holds the run's
    // day; none when the record's text is not such a time.
    std::optional<db::DateTime> inicioLocal;
};

// The record of the run started last on the web database at AWebDatabase,
// among the run folders under AParent; none when no record names it.
std::optional<TRunRecordSummary> FindLastRunRecord(const std::filesystem::path& AParent,
                                                   const std::string& AWebDatabase);

}  // namespace qor
