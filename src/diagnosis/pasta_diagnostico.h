#pragma once
// The diagnosis on disk, for the analyst who corrects the desktop data: a
// folder "diagnostico-<time>" with the report (diagnostico.txt), its figures
// (diagnostico.json, which the next diagnosis reads to measure this server)
// and one CSV file per finding, and per rule that names its records,
// listing them.

#include <chrono>
#include <filesystem>

#include "diagnosis/diagnostico.h"

namespace qor {

// Writes the diagnosis made at AInicio into a new folder under AParent and
// returns the folder; raises, naming the file, when one cannot be written.
std::filesystem::path GravarDiagnostico(const TDiagnostico& ADiagnostico, const std::filesystem::path& AParent,
                                        std::chrono::system_clock::time_point AInicio);

}  // namespace qor
