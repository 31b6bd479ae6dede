#pragma once
// The hash the file-server database keeps of each stored file.

#include <string>
#include <string_view>

namespace qor {

// MD5 of the bytes, as 32 upper-case hexadecimal digits.
std::string GerarHash(std::string_view ABytes);

}  // namespace qor
