#pragma once
// CSV files the analyst opens in a spreadsheet set to Portuguese: UTF-8
// with a byte-order mark, ';' between fields, every field quoted.

#include <filesystem>
#include <string>
#include <vector>

namespace qor {

using TLinhaCsv = std::vector<std::string>;

// Writes the header and the rows into AArquivo, replacing it; raises,
// naming the file, when it cannot be written.
void GravarCsv(const std::filesystem::path& AArquivo, const TLinhaCsv& ACabecalho,
               const std::vector<TLinhaCsv>& ALinhas);

}  // namespace qor
