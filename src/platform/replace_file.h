// Files the program keeps for the user (the drive history): replaced whole, never half written,
// and a damaged one moved aside instead of being overwritten.
#pragma once

#include <string>
#include <string_view>

namespace rv {

// Makes `bytes` the whole contents of `path`: written into a temporary file beside it, flushed to
// disk and renamed over it, so that the file is at every moment the old one or the new one. The
// folder is made when missing. False with the reason in `error` (the old file stays).
bool replaceFile(const std::string& path, std::string_view bytes, std::string& error);

// Renames `path` to path + suffix, or path + suffix + ".2", ".3", ... when that name is taken:
// nothing is ever replaced. The new name, or an empty text with the reason in `error`.
std::string moveAside(const std::string& path, const std::string& suffix, std::string& error);

}  // namespace rv
