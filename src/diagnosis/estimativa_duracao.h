#pragma once
// How long a run should take, from the volumes the diagnosis read: the
// records to convert and the bytes of file contents to move, at rates
// measured on this server when a run of the last diagnosed data exists, or
// at the reference rates otherwise.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace qor {

struct TVolumes {
    std::int64_t registros = 0;  // desktop records of every entity the run converts
    std::int64_t arquivos = 0;   // attachments and photos with content
    std::int64_t bytes = 0;      // their contents
};

struct TTaxas {
    double registrosPorSegundo = 0;
    double bytesPorSegundo = 0;
    double segundosFixos = 0;  // the preparation and finishing scripts, and opening the databases
    std::string origem;        // where the rates come from, as the report says it
};

struct TEstimativa {
    std::chrono::seconds duracao{0};
    std::string origem;
};

// Rates measured on a 2-core machine with the server on the same machine,
// converting the large and city sample municipalities.
TTaxas TaxasDeReferencia();

// The reference rates scaled by how the last clean run under AParent
// compared with what the reference rates give for the volumes the
// diagnosis before it read, in the same folder; the reference rates when
// there is no such pair.
TTaxas TaxasDaPasta(const std::filesystem::path& AParent);

TEstimativa Estimar(const TVolumes& AVolumes, const TTaxas& ATaxas);

}  // namespace qor
