// Shared by the fuzz targets: the input becomes a data file on disk, and a run is built from a
// copy of the fixture scenario on the in-memory ports.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace rv::fuzz {

inline std::string inputPath() {
  return (std::filesystem::temp_directory_path() /
          ("railvane-fuzz-" + std::to_string(getpid()) + ".dat"))
      .string();
}

inline void writeFile(const std::string& path, std::string_view bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

// The input as a file of this process (removed at exit).
inline std::string writeInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    std::atexit([] { std::remove(inputPath().c_str()); });
    return inputPath();
  }();
  writeFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
  return path;
}

// A private copy of the fixture scenario for this process (made once, removed at exit), ending
// with a separator.
inline const std::string& fixturePack() {
  static const std::string dir = [] {
    namespace fs = std::filesystem;
    const fs::path d =
        fs::temp_directory_path() / ("railvane-fuzz-pack-" + std::to_string(getpid()));
    std::error_code ec;
    fs::remove_all(d, ec);
    fs::copy(RV_FIXTURES_DIR "/scenario", d, fs::copy_options::recursive);
    std::atexit([] {
      std::error_code e;
      fs::remove_all(fs::temp_directory_path() / ("railvane-fuzz-pack-" + std::to_string(getpid())),
                     e);
    });
    return d.string() + "/";
  }();
  return dir;
}

}  // namespace rv::fuzz
