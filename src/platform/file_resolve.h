// File names written on Windows: backslashes are separators, and the letter case of a name may
// differ from the file on disk.
#pragma once

#include <string>

namespace rv {

// Turns a Windows-style path into a path of this system: backslashes become slashes; when the
// exact path does not exist, every component that does not exist is matched case-insensitively
// against the entries of its folder. Returns the resolved path, or the path with slashes when
// nothing matches (so that a message can name it).
std::string resolveDataPath(const std::string& windowsPath);

// True when the resolved path names an existing regular file.
bool dataFileExists(const std::string& windowsPath);

// Splits a path at its last separator (backslash or slash): part 0 is the folder including the
// separator, part 1 the file name after it. Any other part gives an empty text.
std::string splitPath(const std::string& path, int part);

}  // namespace rv
