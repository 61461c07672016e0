/*
 * Writes and reads WAV bytes. encodeWav builds the canonical 44-byte header followed by
 * little-endian 16-bit samples. inspectWav checks bytes against exactly that layout and names the
 * first mismatch. decodeWav walks the RIFF chunks of any 16-bit PCM file into float samples at
 * kSampleRate, and speakJapanese feeds espeak-ng's WAV output through decodeWav.
 */
#include "wav.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace demo {
namespace {

void put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xff));
  s.push_back(static_cast<char>(v >> 8));
}
uint32_t get32(const std::string& s, size_t at) {
  uint32_t v = 0;
  // Walks from the highest byte down, so the bytes are read as little-endian.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}
uint16_t get16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) |
                               (static_cast<unsigned char>(s[at + 1]) << 8));
}

// Escapes a text for a single-quoted shell argument.
std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      // Ends the quote, adds an escaped quote and reopens, so a'b becomes 'a'\''b'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace

std::string encodeWav(const Samples& samples) {
  // Two bytes per sample, so one second (22050 samples) is 44100 bytes.
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::string s;
  s.reserve(44 + dataBytes);
  s += "RIFF";
  // The RIFF size counts everything after its own 8 bytes: the other 36 header bytes plus the
  // data.
  put32(s, 36 + dataBytes);
  s += "WAVEfmt ";
  put32(s, 16);
  put16(s, 1);  // PCM
  put16(s, 1);  // mono
  put32(s, kSampleRate);
  // Byte rate and block align follow from one 2-byte frame per sample.
  put32(s, kSampleRate * 2);
  put16(s, 2);
  put16(s, 16);
  s += "data";
  put32(s, dataBytes);
  for (float x : samples) {
    const float c = std::clamp(x, -1.0f, 1.0f);
    // Scaling by 32767 maps -1 to -32767 and 1 to 32767, and going through int16_t keeps the
    // two's-complement bits in the stored value.
    put16(s, static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * 32767.0f))));
  }
  return s;
}

WavInfo inspectWav(const std::string& b) {
  WavInfo w;
  // fmt must come straight after the RIFF header, at byte 12.
  if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 8, "WAVEfmt ") != 0) {
    w.problem = "not a RIFF WAVE file with fmt first";
    return w;
  }
  // Offsets of the fields in the canonical layout, read before the checks so the result reports
  // them even for a rejected file.
  w.channels = get16(b, 22);
  w.sampleRate = static_cast<int>(get32(b, 24));
  w.bitsPerSample = get16(b, 34);
  w.dataBytes = get32(b, 40);
  if (get32(b, 16) != 16 || get16(b, 20) != 1) {
    w.problem = "fmt chunk is not plain PCM";
  } else if (b.compare(36, 4, "data") != 0) {
    w.problem = "data chunk not at byte 36";
  } else if (w.channels != 1 || w.bitsPerSample != 16 || w.sampleRate != kSampleRate) {
    w.problem = "not 22050 Hz mono 16-bit";
  } else if (get32(b, 28) != static_cast<uint32_t>(kSampleRate * 2)) {
    w.problem = "wrong bytes per second";
  } else if (static_cast<size_t>(w.dataBytes) + 44 != b.size() || get32(b, 4) + 8 != b.size()) {
    w.problem = "chunk sizes do not match the file size";
  } else {
    w.canonical = true;
  }
  return w;
}

Samples decodeWav(const std::string& b) {
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return {};
  size_t at = 12;
  int channels = 0, rate = 0, bits = 0;
  while (at + 8 <= b.size()) {
    const std::string id = b.substr(at, 4);
    uint32_t len = get32(b, at + 4);
    at += 8;
    if (id == "fmt " && at + 16 <= b.size()) {
      channels = get16(b, at + 2);
      rate = static_cast<int>(get32(b, at + 4));
      bits = get16(b, at + 14);
    } else if (id == "data") {
      // A data chunk met before any fmt chunk leaves bits at 0 and gives no samples.
      if (bits != 16 || channels < 1 || rate <= 0) return {};
      const size_t avail = b.size() - at;
      // Capping by the bytes present tolerates a streamed size field. For several channels, only
      // the first sample of each frame is read.
      const size_t n = std::min<size_t>(len, avail) / (2 * channels);
      Samples src(n);
      for (size_t i = 0; i < n; ++i) {
        src[i] = static_cast<int16_t>(get16(b, at + i * 2 * channels)) / 32768.0f;
      }
      if (rate == kSampleRate) return src;
      // Linear resampling to the pack's rate.
      const double ratio = static_cast<double>(rate) / kSampleRate;
      // For example, a 44100 Hz source gives ratio 2, so 1000 samples become 500 with out[i] =
      // src[2i]. At 11025 Hz the ratio is 0.5, and every other output sample lies halfway between
      // two inputs.
      const size_t m = static_cast<size_t>(n / ratio);
      Samples out(m);
      for (size_t i = 0; i < m; ++i) {
        const double p = i * ratio;
        const size_t k = static_cast<size_t>(p);
        const double f = p - k;
        // Clamping to n - 1 keeps the last interpolation inside src.
        const float a = src[std::min(k, n - 1)], c = src[std::min(k + 1, n - 1)];
        out[i] = static_cast<float>(a + (c - a) * f);
      }
      return out;
    }
    // RIFF pads odd-length chunks to an even size.
    at += len + (len & 1);
  }
  return {};
}

Samples speakJapanese(const std::string& kana, int speed, int pitch) {
  const std::string cmd = "espeak-ng -v ja -s " + std::to_string(speed) + " -p " +
                          std::to_string(pitch) + " --stdout " + shellQuote(kana);
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) throw std::runtime_error("cannot run espeak-ng");
  std::string bytes;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) bytes.append(buf, n);
  if (pclose(p) != 0) throw std::runtime_error("espeak-ng failed for: " + kana);
  Samples s = decodeWav(bytes);
  // Empty samples mean the output was not a 16-bit PCM WAV that decodeWav could read.
  if (s.empty()) throw std::runtime_error("espeak-ng gave no sound for: " + kana);
  return s;
}

}  // namespace demo
