// UTF-8 to Shift_JIS (code page 932) for the data files the pack carries.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace demo {

// Encodes UTF-8 text to code page 932. Throws std::runtime_error when a character has no code:
// every text of the pack must be representable.
std::string toCp932(std::string_view utf8);
// Decodes code page 932 text to UTF-8; nullopt when the bytes are not valid code page 932.
std::optional<std::string> fromCp932(std::string_view bytes);

}  // namespace demo
