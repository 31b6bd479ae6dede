#pragma once
// The conversion map as the reconciliation reads it: the committed parts
// only, held in memory, looked up both ways per entity.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qor {

class TMapaLido {
public:
    // Raises, naming the file, when it cannot be read as a conversion map.
    explicit TMapaLido(const std::filesystem::path& AArquivo);
    // A map that holds no record, as before a run.
    TMapaLido() = default;

    struct TEntrada {
        std::string desktop;
        std::int64_t web;
    };
    // Every record of AEntidade, in the order it was written.
    const std::vector<TEntrada>& Entradas(std::string_view AEntidade) const;
    // The web key of a desktop record (the first, when several); none when
    // the map has no such record.
    std::optional<std::int64_t> Web(std::string_view AEntidade, const std::string& ADesktop) const;
    // The desktop key a web row came from; none when it came from no record.
    const std::string* Desktop(std::string_view AEntidade, std::int64_t AWeb) const;

private:
    struct TIndice {
        std::vector<TEntrada> entradas;
        std::unordered_map<std::string, std::int64_t> porDesktop;
        std::unordered_map<std::int64_t, std::size_t> porWeb;
    };
    std::unordered_map<std::string, TIndice> FEntidades;
};

}  // namespace qor
