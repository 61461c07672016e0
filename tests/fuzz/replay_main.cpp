// Runs a fuzz target's entry function once over every file of the folders (or files) given on
// the command line, so that the targets keep building and their corpus keeps passing without
// libFuzzer. Exits 1 when no input was found.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    if (fs::is_directory(argv[i])) {
      for (const auto& e : fs::recursive_directory_iterator(argv[i])) {
        if (e.is_regular_file()) inputs.push_back(e.path());
      }
    } else {
      inputs.emplace_back(argv[i]);
    }
  }
  std::sort(inputs.begin(), inputs.end());
  // RAILVANE_FUZZ_VERBOSE set: names each input before it runs, so that the last name printed
  // before a crash is the input that crashed.
  const bool verbose = std::getenv("RAILVANE_FUZZ_VERBOSE") != nullptr;
  int ran = 0;
  for (const auto& path : inputs) {
    if (verbose) std::fprintf(stderr, "input %s\n", path.c_str());
    auto bytes = rv::readFileBytes(path.string());
    if (!bytes) {
      std::fprintf(stderr, "cannot read %s\n", path.c_str());
      return 1;
    }
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
    ++ran;
  }
  std::printf("%d inputs ran\n", ran);
  return ran > 0 ? 0 : 1;
}
