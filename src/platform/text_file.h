// Reading the data files: Shift_JIS (code page 932) text, or UTF-8 with a byte-order mark,
// with CR LF, LF or CR line ends. Invalid bytes never abort the decoding.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rv {

// Decodes code page 932 bytes to UTF-8. Bytes that are not valid become U+FFFD.
std::string decodeCp932(std::string_view bytes);
// Encodes UTF-8 text to code page 932 (used by tools and tests that write data files).
// Characters that have no code become "?".
std::string encodeCp932(std::string_view utf8);

// Decodes a whole file's bytes: UTF-8 when it starts with a byte-order mark (invalid sequences
// become U+FFFD), code page 932 otherwise. Splits it into lines without their line ends.
std::vector<std::string> decodeTextLines(std::string_view bytes);

// Reads and decodes a file; nullopt when it cannot be opened or read.
std::optional<std::vector<std::string>> readTextFileLines(const std::string& path);
// Reads a whole file as bytes; nullopt when it cannot be opened or read.
std::optional<std::string> readFileBytes(const std::string& path);

// Makes a text safe for a message box or a caption: invalid UTF-8 replaced, control characters
// removed, and at most maxChars characters (an ellipsis marks a cut).
std::string boundedText(std::string_view utf8, size_t maxChars = 200);

}  // namespace rv
