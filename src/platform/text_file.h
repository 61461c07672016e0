// Reading the data files: Shift_JIS (code page 932) text, or UTF-8 with a byte-order mark,
// with CR LF, LF or CR line ends. Invalid bytes never abort the decoding.
#pragma once

#include <cstddef>
#include <cstdint>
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

// The largest text data file read (settings, key map, vehicle and route files, help text).
constexpr size_t kMaxTextFileBytes = size_t{64} << 20;

// Reads and decodes a file; nullopt when it cannot be read (see readFileBytes) or is larger than
// kMaxTextFileBytes.
std::optional<std::vector<std::string>> readTextFileLines(const std::string& path);
// Reads a whole regular file as bytes. nullopt when it cannot be opened, when it is not a regular
// file (a folder, a FIFO, a device: never waits for one), when it is larger than maxBytes, or when
// it cannot be read completely.
std::optional<std::string> readFileBytes(const std::string& path, size_t maxBytes = SIZE_MAX);

// Makes a text safe for a message box or a caption: invalid UTF-8 replaced, control characters
// removed, and at most maxChars characters (an ellipsis marks a cut).
std::string boundedText(std::string_view utf8, size_t maxChars = 200);
// Like boundedText, and a text that was cut says how long it was: "start… (52428800 bytes)".
std::string excerpt(std::string_view utf8, size_t maxChars = 200);

}  // namespace rv
