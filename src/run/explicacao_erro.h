#pragma once
// Database errors in the operator's words. The server words its errors in
// English and for developers; the operator reads what happened, told from
// the error's status codes, and the server's own text goes to the run's
// record (or the window's error log), where support reads it.

#include <exception>
#include <optional>
#include <string>

namespace qor {

// What the error means, in Portuguese; none for an error no status code
// explains (raised by this program itself, already in Portuguese).
std::optional<std::string> ExplicacaoDoErro(const std::exception& AErro);

// The error's text as the operator reads it: the server's own words, where
// the text holds them, replaced by their explanation.
std::string TextoParaOperador(const std::exception& AErro);

// "Detalhe do servidor: <the server's own text>", for the record; none when
// the error holds no text of the server's.
std::optional<std::string> DetalheDoServidor(const std::exception& AErro);

// A failure as a report keeps it (its whole text) and as the operator reads
// it (the server's words explained, their own text a detail for the record).
struct TFalha {
    std::string texto;
    std::string operador;
    std::optional<std::string> detalhe;
};
TFalha DescreverFalha(std::exception_ptr AErro);

}  // namespace qor
