#pragma once
// What a service reports: its count line (its plural noun and the rows it
// wrote) and that number, so that no one reads it back from the text.

#include <cstdint>
#include <optional>
#include <string>

#include <fmt/format.h>

namespace qor {

struct TResultadoConversao {
    std::string mensagem;
    // The number the line states; none when it states none.
    std::optional<std::uint64_t> linhas;
};

// A note after the count, in the same line ("... Convertido(s)! (2 anexo(s)
// sem conteúdo, não importado(s))"); the number stays.
inline TResultadoConversao operator+(TResultadoConversao AResultado, const std::string& ANota) {
    AResultado.mensagem += ANota;
    return AResultado;
}
inline TResultadoConversao& operator+=(TResultadoConversao& AResultado, const std::string& ANota) {
    AResultado.mensagem += ANota;
    return AResultado;
}

inline std::string MensagemConvertidos(const std::string& APlural, std::uint64_t ACount) {
    return fmt::format("{}: {} - Registro(s) Convertido(s)!", APlural, ACount);
}
inline TResultadoConversao Convertidos(const std::string& APlural, std::uint64_t ACount) {
    return {MensagemConvertidos(APlural, ACount), ACount};
}

// The document-flow services count the rows they inserted there.
inline std::string MensagemInseridos(const std::string& APlural, std::uint64_t ACount) {
    return fmt::format("{}: {} - Registro(s) Inserido(s)!", APlural, ACount);
}
inline TResultadoConversao Inseridos(const std::string& APlural, std::uint64_t ACount) {
    return {MensagemInseridos(APlural, ACount), ACount};
}

}  // namespace qor
