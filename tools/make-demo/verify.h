// Self-check of a generated pack: every file the data files name is there, the text files are
// code page 932 with CR LF line ends, every WAV has the canonical header, every picture loads,
// and the videos hold the frames the route files refer to.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace demo {

struct VerifyReport {
  std::vector<std::string> problems;
  int filesChecked = 0;
  int referencesChecked = 0;
  int wavFiles = 0;
  int pictures = 0;
  int mainVideoFrames = -1;
  int lastProfileFrame = -1;  // highest frame of the routes' speed profiles
  uintmax_t packBytes = 0;
};

VerifyReport verifyPack(const std::filesystem::path& root);

// Pack-relative file names in a data file's fields: every comma-separated field that ends with a
// picture, sound or video extension (case-insensitive), with backslashes turned into slashes.
std::vector<std::string> namedFiles(const std::string& utf8Line);

}  // namespace demo
