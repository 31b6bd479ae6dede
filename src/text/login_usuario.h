#pragma once
// The login a new user of the document-flow database is given from a name.

#include <string>

namespace qor {

// "Maria da Silva" -> "maria.silva": first and last word, lower case by
// the pt-BR rules; words are separated by runs of blanks, and blanks
// around the name are ignored. A one-word name is returned unchanged
// (without its blanks); a name of blanks only gives an empty login.
std::string GerarLoginUsuario(const std::string& ANome);

}  // namespace qor
