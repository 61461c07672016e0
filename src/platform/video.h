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
// has already shown; 0 means unknown (always treated as new). `number` is the frame of its video
// the picture shows (-1: not a video frame, or not known).
struct FrameBuffer {
  int width = 0;
  int height = 0;
  int stride = 0;
  std::vector<uint8_t> pixels;
  uint64_t version = 0;
  int number = -1;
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

// Which decoder turns the video's packets into pictures, for the value display and the runner.
struct DecoderInfo {
  enum class Kind { None, Software, Vaapi };
  Kind kind = Kind::None;  // None: no video open
  std::string codec;       // FFmpeg's short name of the codec ("h264", "mjpeg")
  int threads = 0;         // threads of a software decoder
};

// Whether a hardware decoder may be used: Auto tries VA-API and falls back to software decoding,
// silently, when it does not open or fails; Software never tries.
enum class DecoderChoice { Auto, Software };

// What asking for a frame to be shown came to.
enum class FrameStatus {
  Shown,    // `out` holds the frame now
  Pending,  // a seek is under way: `out` keeps what it showed, the frame comes by deliver()
  Refused,  // no such frame, or it cannot be decoded: `out` is untouched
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

  // The frame the idle pass shows: frame n into `out`, `framesPerPass` saying how the position
  // moves lately (negative backwards, 0 standing) so that a source that decodes ahead knows
  // which frames come next. A source that decodes on the caller's thread (this default) decodes
  // n at once. A source with a decoder thread hands over a frame it has ready or is about to
  // finish, and starts a long seek without waiting for it (Pending).
  virtual FrameStatus showFrame(int n, double framesPerPass, FrameBuffer& out) {
    (void)framesPerPass;
    return decodeFrame(n, out) ? FrameStatus::Shown : FrameStatus::Refused;
  }
  // Called by every idle pass: hands over the frame last asked for by showFrame when it has
  // become ready since (the end of a seek); false when there is nothing new.
  virtual bool deliver(FrameBuffer& out) {
    (void)out;
    return false;
  }
  // Frames a jump may soon land on (the start, the Move menu's stations, the saved states), most
  // wanted first. A source with a decoder thread decodes them while it has nothing else to do
  // and keeps them, so that the jump shows its frame at once; the first one, before any frame
  // was asked for, is the one the run starts at. Replaces the frames given before; a new file
  // forgets them.
  virtual void expectFrames(const std::vector<int>& frames) { (void)frames; }

  // The last key frame at or before frame n: where decoding must begin when the decoder is
  // elsewhere. Constant while the file is open; a source that can begin anywhere returns n.
  virtual int keyFrameAtOrBefore(int n) const { return n; }
  // How many of the pictures it decoded last (in display order, up to the last one) the source
  // keeps, so that asking for one of them again costs no decoding; 0: none.
  virtual int recentPictures() const { return 0; }
  // The frame its decoder output last, from which the next frames come without a seek; -1 when
  // that is not known (nothing decoded yet, a seek is needed).
  virtual int decodePosition() const { return -1; }
  // The decoder in use for the open file.
  virtual DecoderInfo decoderInfo() const { return {}; }

  // What a decoder thread asks of the decoder it drives (a source without them decodes every
  // frame afresh when asked):
  // Decodes frame n and keeps its picture until forgetKeptFrames() or another file, so that a
  // later decodeFrame(n) only converts it. False when nothing is kept (this default).
  virtual bool keepFrame(int n) {
    (void)n;
    return false;
  }
  virtual void forgetKeptFrames() {}
  // While *flag is true a decodeFrame or keepFrame that has many frames to decode stops early and
  // returns false, so that another thread gets the decoder soon; null (the default) never stops.
  virtual void setInterruptFlag(const std::atomic<bool>* flag) { (void)flag; }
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
