#include "text/login_usuario.h"

#include <string_view>
#include <vector>

#include "text/string_utils.h"

namespace qor {

std::string GerarLoginUsuario(const std::string& ANome) {
    // Words are cut at runs of blanks, and blanks around the name count for
    // nothing: "MARIA SILVA " gives "maria.silva", not "maria.".
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    std::vector<std::string_view> words;
    const std::string_view nome(ANome);
    for (std::size_t at = 0; at < nome.size();) {
        if (blank(nome[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < nome.size() && !blank(nome[end])) ++end;
        words.push_back(nome.substr(at, end - at));
        at = end;
    }
    if (words.empty()) return "";
    if (words.size() == 1) return std::string(words.front());
    return TStringUtils::LowerCase(std::string(words.front()) + "." + std::string(words.back()));
}

}  // namespace qor
