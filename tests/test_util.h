// Helpers shared by the tests: a temporary folder that removes itself, and data files written in
// the encoding the program reads (Shift_JIS with CR LF line ends).
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/text_file.h"

namespace rv::test {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "railvane-test-XXXXXX").string();
    char* p = mkdtemp(tmpl.data());
    path_ = p ? p : tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Replaces the first `from` in a file by `to` (data files are Shift_JIS: keep the replaced parts
// ASCII). False when the file does not hold `from`.
inline bool replaceInFile(const std::string& path, const std::string& from, const std::string& to) {
  auto bytes = readFileBytes(path);
  if (!bytes) return false;
  const auto at = bytes->find(from);
  if (at == std::string::npos) return false;
  bytes->replace(at, from.size(), to);
  writeBytes(path, *bytes);
  return true;
}

// Writes the lines in Shift_JIS with CR LF line ends.
inline void writeSjisLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  writeBytes(path, encodeCp932(text));
}

}  // namespace rv::test
