#pragma once
// What the analyst acts on beyond the summary: each rule's desktop keys and
// each divergence, into the conversion map's file (tables
// conciliacao_regras and conciliacao_divergencias, replaced at every
// reconciliation) and into one CSV file per rule and per check with
// divergences, in the folder "conciliacao" of the run's record (made anew).
// The CSV files are UTF-8 with a byte-order mark and ';' between fields, as
// a spreadsheet set to Portuguese opens them.

#include <filesystem>

#include "reconciliation/conciliacao.h"

namespace qor {

// Raises, naming the file, when one cannot be written.
void GravarDetalhesConciliacao(const TConciliacao& AConciliacao, const std::filesystem::path& AMapa,
                               const std::filesystem::path& ARegistro);

}  // namespace qor
