/*
 * Records stereo sound to a WAV file. open writes a header for zero frames, and write appends
 * 16-bit little-endian samples and counts frames. close seeks back and rewrites the header with
 * the final count. A failed write does not stop recording; it is remembered and reported by close.
 */
#include "platform/wave_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

namespace rv {
namespace {

void put16(std::string& b, uint16_t v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& b, uint32_t v) {
  put16(b, static_cast<uint16_t>(v & 0xFFFF));
  put16(b, static_cast<uint16_t>(v >> 16));
}

void put64(std::string& b, uint64_t v) {
  put32(b, static_cast<uint32_t>(v & 0xFFFFFFFF));
  put32(b, static_cast<uint32_t>(v >> 32));
}

}  // namespace

std::string WavWriter::header(int rate, uint64_t frames) {
  // 4 bytes per frame: two channels of 16 bits. The 80 header bytes are 12 for RIFF and WAVE, 36
  // for JUNK or ds64, 24 for "fmt " and 8 for the data chunk's head.
  const uint64_t data = frames * 4;
  // What follows the RIFF size field: "WAVE", the JUNK or ds64 chunk, "fmt " and the data chunk.
  const uint64_t riff = kHeaderBytes - 8 + data;
  // Beyond 32 bits both RIFF and data sizes read 0xFFFFFFFF and the true sizes go into ds64.
  const bool rf64 = riff > 0xFFFFFFFFull;
  std::string h = rf64 ? "RF64" : "RIFF";
  put32(h, rf64 ? 0xFFFFFFFFu : static_cast<uint32_t>(riff));
  h += "WAVE";
  h += rf64 ? "ds64" : "JUNK";
  put32(h, 28);
  if (rf64) {
    put64(h, riff);
    put64(h, data);
    put64(h, frames);  // samples per channel
    put32(h, 0);       // no table of other chunk sizes
  } else {
    // The zeroed JUNK body is as long as the ds64 one, so the header stays 80 bytes and the
    // samples never move when close rewrites it.
    h.append(28, '\0');
  }
  h += "fmt ";
  put32(h, 16);
  put16(h, 1);  // PCM
  put16(h, 2);  // stereo
  put32(h, static_cast<uint32_t>(rate));
  put32(h, static_cast<uint32_t>(rate) * 4);
  put16(h, 4);
  put16(h, 16);
  h += "data";
  put32(h, rf64 ? 0xFFFFFFFFu : static_cast<uint32_t>(data));
  return h;
}

WavWriter::~WavWriter() {
  if (file_) std::fclose(file_);
}

bool WavWriter::open(const std::string& path, int rate, std::string& error) {
  path_ = path;
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  rate_ = rate;
  const std::string h = header(rate, 0);
  // A failed header write still returns true; close reports it.
  failed_ = std::fwrite(h.data(), 1, h.size(), file_) != h.size();
  return true;
}

void WavWriter::toPcm16(const float* samples, size_t count, int16_t* out) {
  for (size_t i = 0; i < count; ++i) {
    // NaN and infinities become silence; 1.0 maps to 32767, -1.0 to -32767, and 0.5 to 16384.
    const float x = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
    out[i] = static_cast<int16_t>(std::lround(x * 32767.0f));
  }
}

void WavWriter::write(const float* stereo, int frames) {
  if (!file_ || frames <= 0) return;
  std::vector<int16_t> pcm(2 * static_cast<size_t>(frames));
  toPcm16(stereo, pcm.size(), pcm.data());
  // Written byte by byte: little-endian whatever the machine.
  std::string bytes;
  bytes.reserve(pcm.size() * 2);
  for (int16_t v : pcm) put16(bytes, static_cast<uint16_t>(v));
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
  // Frames are counted even when their write failed, so the header states what was sent.
  frames_ += static_cast<uint64_t>(frames);
}

bool WavWriter::close(std::string& error) {
  if (!file_) return true;
  const std::string h = header(rate_, frames_);
  // The placeholder header written by open is overwritten in place at the start of the file.
  if (std::fseek(file_, 0, SEEK_SET) != 0 ||
      std::fwrite(h.data(), 1, h.size(), file_) != h.size()) {
    failed_ = true;
  }
  const bool flushed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (failed_ || !flushed) {
    error = "cannot write " + path_ + ": " + (errno ? std::strerror(errno) : "a write failed");
    return false;
  }
  return true;
}

}  // namespace rv
