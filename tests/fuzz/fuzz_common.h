// Shared by the reader fuzz targets: the input becomes a data file on disk.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace rv::fuzz {

inline std::string writeInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/railvane-fuzz-" + std::to_string(getpid()) + ".dat";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  return path;
}

}  // namespace rv::fuzz
