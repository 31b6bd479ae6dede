/*
 * Writes a CSV for a spreadsheet: GravarCsv writes the leading mark, then the header and each row
 * through Escrever, and checks the stream once, after closing.
 */
#include "text/planilha_csv.h"

#include <fstream>
#include <stdexcept>

namespace qor {
namespace {

void Escrever(std::ofstream& AArquivo, const TLinhaCsv& ALinha) {
    for (std::size_t i = 0; i < ALinha.size(); ++i) {
        if (i) AArquivo << ';';
        AArquivo << '"';
        for (const char c : ALinha[i]) {
            // A quote inside a field is doubled, so a"b is written as "a""b".
            if (c == '"') AArquivo << '"';
            AArquivo << c;
        }
        AArquivo << '"';
    }
    AArquivo << "\r\n";
}

}  // namespace

void GravarCsv(const std::filesystem::path& AArquivo, const TLinhaCsv& ACabecalho,
               const std::vector<TLinhaCsv>& ALinhas) {
    // Binary mode keeps the \r\n line ends from being translated again by the stream.
    std::ofstream arquivo(AArquivo, std::ios::binary | std::ios::trunc);
    arquivo << "\xEF\xBB\xBF";
    Escrever(arquivo, ACabecalho);
    for (const TLinhaCsv& linha : ALinhas) Escrever(arquivo, linha);
    arquivo.close();
    if (!arquivo) throw std::runtime_error("Não foi possível gravar " + AArquivo.string());
}

}  // namespace qor
