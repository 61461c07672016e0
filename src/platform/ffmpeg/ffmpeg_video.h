// The route video decoded with FFmpeg: frames addressed by their number from the start of the
// stream, delivered as 32-bit B,G,R,X pictures.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/video.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace rv {

// Frame numbers are found by counting decoder outputs from a key frame, never from timestamps:
// AVI stores none, and with B-frames the decoder's guessed timestamps run ahead by its reorder
// delay. This relies on every key frame starting a closed group of pictures, which holds for
// intra-only codecs (MJPEG) and for H.264 as x264 writes it by default.
class FfmpegVideoSource : public VideoSource {
 public:
  FfmpegVideoSource() = default;
  ~FfmpegVideoSource() override;
  FfmpegVideoSource(const FfmpegVideoSource&) = delete;
  FfmpegVideoSource& operator=(const FfmpegVideoSource&) = delete;

  VideoOpenResult open(const std::string& path) override;
  void close() override;
  bool isOpen() const override { return open_; }
  int length() const override { return isOpen() ? static_cast<int>(packetCount_) : 0; }
  bool decodeFrame(int n, FrameBuffer& out) override;
  void setOutputSize(int width, int height) override;
  // Decoder threads for the files opened from now on (0, the default: as many as the machine
  // has; slice threads only). Benchmarks compare with FFmpeg's own decoding at a fixed count.
  void setThreadCount(int threads) { threads_ = std::max(0, threads); }

 private:
  VideoOpenResult openResolved(const std::string& path);
  VideoOpenResult buildKeyFrameTable();
  bool seekToKeyFrameFor(int n);
  bool readVideoPacket();
  bool decodeNextPicture();
  bool convertPicture(FrameBuffer& out);
  void forgetPosition();

  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* sws_ = nullptr;
  int streamIndex_ = -1;
  bool open_ = false;

  // What the conversion context was set up for; a change of any of these rebuilds it.
  struct ConversionKey {
    int width = 0, height = 0, format = -1, fullRange = 0, colorspace = 0;
    int outWidth = 0, outHeight = 0;
    bool operator==(const ConversionKey&) const = default;
  };
  ConversionKey conversion_;
  int outputWidth_ = 0, outputHeight_ = 0;  // 0: the video's own size
  int threads_ = 0;

  // Every video packet is one frame. The key frames, by packet number in ascending order, with
  // the decode timestamp that identifies each one again after a seek.
  int64_t packetCount_ = 0;
  std::vector<int> keyPackets_;
  std::vector<int64_t> keyDts_;

  // Decoder position: the frame number its next output will have (-1: unknown, a seek is
  // needed), the frame held in frame_ (-1: none), a packet read but not yet sent, and whether
  // the end of the stream has been signalled to the decoder.
  int nextOutput_ = -1;
  int current_ = -1;
  bool packetPending_ = false;
  bool draining_ = false;
};

}  // namespace rv
