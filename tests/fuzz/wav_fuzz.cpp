// WAV files: the chunk layout read from the bytes and from a file, the checks that refuse a
// sound, the length in seconds, the decoder, and the mixer playing what it decoded.
#include <cmath>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "platform/memory/memory_mixer.h"
#include "platform/mixer_kernel.h"
#include "platform/wave_file.h"
#include "view/sound_loading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // A file cut short: the layout never reaches past the bytes the file holds.
  for (uint64_t fileSize : {uint64_t{size}, uint64_t{size / 2}}) {
    if (auto w = rv::parseWaveLayout(bytes, fileSize)) {
      if (w->dataAt <= fileSize && w->dataAt + w->dataSize > fileSize) __builtin_trap();
      if (rv::waveLengthSeconds(*w) < 0 || !(rv::waveLengthMs(*w) >= 0)) __builtin_trap();
    }
  }

  const std::string path = rv::fuzz::writeInput(data, size);
  (void)rv::readWaveLayout(path);
  (void)rv::waveProblem(path);
  if (rv::waveSeconds(path) < 0) __builtin_trap();
  rv::MemoryMixer memory;
  memory.acceptAllFiles = false;
  memory.load(0, path);

  auto wave = rv::decodeWav(bytes);
  if (!wave) return 0;
  for (float v : wave->samples) {
    if (!(v >= -1.0f && v <= 1.0f)) __builtin_trap();
  }
  rv::MixerKernel mixer;
  if (!mixer.load(1, path)) __builtin_trap();  // the file decodes as the bytes did
  mixer.loopPlay(1);
  mixer.setFreqRate(1, size > 0 ? data[0] / 16.0 : 1.0);
  mixer.setPan(1, size > 1 ? (data[1] - 128) * 80 : 0);
  std::vector<float> out(2 * 256);
  for (int block = 0; block < 4; ++block) {
    mixer.render(out.data(), 256, 44100);
    for (float v : out) {
      if (!(v >= -1.0f && v <= 1.0f)) __builtin_trap();
    }
  }
  return 0;
}
