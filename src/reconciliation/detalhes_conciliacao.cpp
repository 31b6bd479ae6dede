/*
 * Writes the reconciliation's details twice: as rows of two tables recreated inside the conversion
 * map's SQLite file, and as CSV files in a freshly emptied folder under the run's record. TBase
 * wraps the SQLite connection, turns every failed call into a runtime_error naming the file, and
 * keeps one prepared insert per table through the caller's statement pointer. TCsv writes a
 * byte-order mark, a header and semicolon-separated quoted lines, checking the stream after each
 * line. GravarDetalhesConciliacao commits the database before touching the folder, so a failure
 * while writing CSV leaves the tables already saved.
 */
#include "reconciliation/detalhes_conciliacao.h"

#include <sqlite3.h>

#include <fstream>
#include <stdexcept>

namespace qor {
namespace {

// Dropped and recreated inside the same transaction as the inserts, so each reconciliation
// replaces the previous details. Every column is not-null text.
constexpr const char* kTabelas = R"(
drop table if exists conciliacao_regras;
drop table if exists conciliacao_divergencias;
create table conciliacao_regras (
  entidade text not null,
  regra text not null,
  chave_desktop text not null
);
create table conciliacao_divergencias (
  verificacao text not null,
  entidade text not null,
  chave_desktop text not null,
  chave_web text not null,
  campo text not null,
  valor_desktop text not null,
  valor_web text not null
);
)";

class TBase {
public:
    explicit TBase(const std::filesystem::path& AArquivo) : FArquivo(AArquivo) {
        // Opens read-write without the create flag, so a map file that does not exist fails here.
        // The 5-second busy timeout lets statements wait for another connection's lock instead of
        // failing at once.
        if (sqlite3_open_v2(AArquivo.c_str(), &FBase, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) Falhar();
        sqlite3_busy_timeout(FBase, 5000);
    }
    // Runs after GravarDetalhesConciliacao has finalized its statements on both the normal and the
    // exception path. On a failed run, closing the connection rolls back the transaction that was
    // never committed.
    ~TBase() { sqlite3_close(FBase); }
    void Executar(const char* ASql) {
        if (sqlite3_exec(FBase, ASql, nullptr, nullptr, nullptr) != SQLITE_OK) Falhar();
    }
    // Inserts one row of texts with ASql, whose statement is kept.
    void Inserir(sqlite3_stmt*& AComando, const char* ASql, const std::vector<const std::string*>& AValores) {
        // The statement is prepared only while the pointer is null, then reused by later calls for
        // the same table. The caller owns it and must finalize it.
        if (!AComando && sqlite3_prepare_v2(FBase, ASql, -1, &AComando, nullptr) != SQLITE_OK) Falhar();
        // Reset before rebinding, so the previous row's execution does not block this one.
        sqlite3_reset(AComando);
        for (std::size_t i = 0; i < AValores.size(); ++i)
            sqlite3_bind_text(AComando, static_cast<int>(i + 1), AValores[i]->data(),
                              static_cast<int>(AValores[i]->size()), SQLITE_STATIC);
        if (sqlite3_step(AComando) != SQLITE_DONE) Falhar();
    }

private:
    // Falls back to a fixed message when FBase is null, because no error text can then be read
    // from SQLite.
    [[noreturn]] void Falhar() {
        throw std::runtime_error("Detalhes da conciliação não gravados em " + FArquivo.string() + ": " +
                                 (FBase ? sqlite3_errmsg(FBase) : "sem memória"));
    }
    std::filesystem::path FArquivo;
    sqlite3* FBase = nullptr;
};

// Quotes every value and doubles any inner quote, so a"b is written as "a""b". Separators and line
// breaks inside a value therefore stay within one field.
std::string Campo(const std::string& AValor) {
    std::string campo = "\"";
    for (const char c : AValor) campo += c == '"' ? std::string("\"\"") : std::string(1, c);
    return campo + "\"";
}

class TCsv {
public:
    TCsv(const std::filesystem::path& AArquivo, const std::vector<std::string>& ACabecalho)
        : FArquivo(AArquivo), FSaida(AArquivo, std::ios::binary) {
        // The UTF-8 byte-order mark goes first, ahead of the header line.
        FSaida << "\xEF\xBB\xBF";
        Linha(ACabecalho);
    }
    void Linha(const std::vector<std::string>& AValores) {
        for (std::size_t i = 0; i < AValores.size(); ++i) FSaida << (i ? ";" : "") << Campo(AValores[i]);
        FSaida << "\r\n";
        // Checks the stream after each line, so a file that failed to open raises as soon as the
        // constructor writes the header.
        if (!FSaida) throw std::runtime_error("Detalhes da conciliação não gravados em " + FArquivo.string());
    }

private:
    std::filesystem::path FArquivo;
    std::ofstream FSaida;
};

// A name fit for a file: lower-case letters and digits, '-' between words.
std::string NomeDeArquivo(const std::string& ATexto) {
    std::string nome;
    for (const unsigned char c : ATexto) {
        // Keeps only ASCII letters and digits, lower-cased. Any run of other bytes, accented UTF-8
        // bytes included, becomes one '-', and none leads the name. For example, 'Anexos de
        // famílias' gives 'anexos-de-fam-lias'.
        if (std::isalnum(c) && c < 0x80)
            nome += static_cast<char>(std::tolower(c));
        else if (!nome.empty() && nome.back() != '-')
            nome += '-';
        // Stops once 60 characters are built, and the trailing '-' is trimmed after the loop.
        if (nome.size() >= 60) break;
    }
    while (!nome.empty() && nome.back() == '-') nome.pop_back();
    return nome;
}

}  // namespace

void GravarDetalhesConciliacao(const TConciliacao& AConciliacao, const std::filesystem::path& AMapa,
                               const std::filesystem::path& ARegistro) {
    TBase base(AMapa);
    // begin precedes the drops, so replacing the tables and inserting the rows commit together.
    base.Executar("begin");
    base.Executar(kTabelas);
    sqlite3_stmt* regra = nullptr;
    sqlite3_stmt* divergencia = nullptr;
    try {
        for (const auto& e : AConciliacao.entidades)
            for (const auto& r : e.regras)
                for (const auto& chave : r.chaves)
                    base.Inserir(regra, "insert into conciliacao_regras values (?, ?, ?)", {&e.nome, &r.texto, &chave});
        for (const auto& c : AConciliacao.comparacoes)
            for (const auto& d : c.divergencias)
                base.Inserir(
                    divergencia, "insert into conciliacao_divergencias values (?, ?, ?, ?, ?, ?, ?)",
                    {&c.nome, &d.entidade, &d.chaveDesktop, &d.chaveWeb, &d.campo, &d.valorDesktop, &d.valorWeb});
    } catch (...) {
        sqlite3_finalize(regra);
        sqlite3_finalize(divergencia);
        // Rethrows only after both statements are finalized; finalizing a still-null pointer does
        // nothing.
        throw;
    }
    sqlite3_finalize(regra);
    sqlite3_finalize(divergencia);
    base.Executar("commit");

    const auto pasta = ARegistro / "conciliacao";
    // Removes the previous run's folder so that CSV files of rules or checks that no longer have
    // rows do not remain.
    std::filesystem::remove_all(pasta);
    std::filesystem::create_directories(pasta);
    for (const auto& e : AConciliacao.entidades)
        for (const auto& r : e.regras) {
            // Rules without keys get no file, as do comparisons without divergences below.
            if (r.chaves.empty()) continue;
            TCsv csv(pasta / ("regra-" + NomeDeArquivo(e.nome) + "--" + NomeDeArquivo(r.texto) + ".csv"),
                     {"entidade", "regra", "chave_desktop"});
            for (const auto& chave : r.chaves) csv.Linha({e.nome, r.texto, chave});
        }
    for (const auto& c : AConciliacao.comparacoes) {
        if (c.divergencias.empty()) continue;
        // The file is named by the comparison's tipo as it stands, while each line names its own
        // entity.
        TCsv csv(pasta / ("divergencias-" + c.tipo + ".csv"),
                 {"entidade", "chave_desktop", "chave_web", "campo", "valor_desktop", "valor_web"});
        for (const auto& d : c.divergencias)
            csv.Linha({d.entidade, d.chaveDesktop, d.chaveWeb, d.campo, d.valorDesktop, d.valorWeb});
    }
}

}  // namespace qor
