// The route video as a frame source: open a file, its length in frames, decode frame n.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace rv {

// A decoded picture, 32 bits per pixel in the byte order B, G, R, X (QImage::Format_RGB32 on a
// little-endian machine), rows `stride` bytes apart. `version` names the content: whoever fills
// the pixels gives it a new number from newFrameVersion(), so that a view can tell a picture it
// has already shown; 0 means unknown (always treated as new).
struct FrameBuffer {
  int width = 0;
  int height = 0;
  int stride = 0;
  std::vector<uint8_t> pixels;
  uint64_t version = 0;
  bool empty() const { return width <= 0 || height <= 0; }
};

// A number no frame content had before (never 0).
inline uint64_t newFrameVersion() {
  static std::atomic<uint64_t> next{0};
  return ++next;
}

// What opening a video came to; each failure has its own message for the user.
enum class VideoOpenResult {
  Ok = 0,
  BadFormat = 1,  // the file is no video this program reads (text, noise, an empty file)
  NoMemory = 2,
  ReadError = 3,   // the file could not be read to its end
  CannotOpen = 4,  // missing, a folder or a FIFO, unreadable, and any other failure
  NoFileInfo = 5,  // the container's stream information cannot be read
  NoStream = 6,    // no video stream (an audio-only file)
  NoDecoder = 7,   // no decoder for the stream's codec
};

class VideoSource {
 public:
  virtual ~VideoSource() = default;
  // Opens the file (a Windows-style path is resolved), closing any file opened before. On
  // failure nothing stays open. Runs on the user-interface thread and may take as long as one
  // read of the file's index.
  virtual VideoOpenResult open(const std::string& path) = 0;
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  // Frame count of the open file; 0 when none is open.
  virtual int length() const = 0;
  // Decodes exactly frame n (counted from the start of the stream) into `out`. Refuses, and
  // leaves `out` untouched, when no file is open or n is outside 0 ... real frame count - 1.
  virtual bool decodeFrame(int n, FrameBuffer& out) = 0;
  // The size decoded frames are delivered at (scaled while they are converted); 0 x 0, the
  // default, keeps the video's own size. Takes effect with the next decodeFrame.
  virtual void setOutputSize(int width, int height) {
    (void)width;
    (void)height;
  }
};

// A source that opens nothing: the headless runner uses it when it skips decoding.
class NullVideoSource : public VideoSource {
 public:
  VideoOpenResult open(const std::string&) override { return VideoOpenResult::Ok; }
  void close() override {}
  bool isOpen() const override { return false; }
  int length() const override { return lengthFrames; }
  bool decodeFrame(int, FrameBuffer&) override { return false; }
  int lengthFrames = 0;
};

}  // namespace rv
