// The route video decoded with FFmpeg: frames addressed by their number from the start of the
// stream, delivered as 32-bit B,G,R,X pictures.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/video.h"

struct AVBufferRef;
struct AVCodecContext;
struct AVCodecParserContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace rv {

// Frame numbers are found by counting decoder outputs from a key frame, never from timestamps:
// AVI stores none, and with B-frames the decoder's guessed timestamps run ahead by its reorder
// delay. This relies on every key frame starting a closed group of pictures, which holds for
// intra-only codecs (MJPEG) and for H.264 as x264 writes it by default.
//
// A seek into a long H.264 group of pictures decodes only what the wanted frame depends on: the
// group's pictures are read once beforehand for their display order (the picture order count
// in their slice headers) and whether any picture refers to them; the pictures that no other
// picture refers to and that are shown before the wanted frame are not decoded at all. Every
// other picture, and the wanted frame itself, is decoded exactly, so the frame delivered is the
// one a decode of every frame from the key frame gives, bit for bit. A high-definition video is
// decoded with frame threads (one picture per thread), which single-slice H.264 needs for any
// parallelism.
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
  int keyFrameAtOrBefore(int n) const override;
  int recentPictures() const override;
  int decodePosition() const override;
  DecoderInfo decoderInfo() const override { return info_; }
  bool keepFrame(int n) override;
  void forgetKeptFrames() override;
  void setInterruptFlag(const std::atomic<bool>* flag) override { interrupt_ = flag; }

  // Decoder threads for the files opened from now on (0, the default: as many as the machine
  // has for a video of 1280 x 720 or more, one for smaller ones). Benchmarks compare with
  // FFmpeg's own decoding at a fixed count.
  void setThreadCount(int threads) { threads_ = std::max(0, threads); }
  // Whether a seek leaves out the pictures nothing needs (the default); off, it decodes every
  // picture from the key frame, as the tests' and the benchmark's reference.
  void setFastSeek(bool on) { fastSeek_ = on; }
  // Whether VA-API is tried for the files opened from now on (Auto, the default).
  void setDecoderChoice(DecoderChoice choice) { choice_ = choice; }

  // What the last seek did, for tests and benchmarks: the pictures it read from the key frame
  // up to the wanted frame, and how many of them it left out.
  struct SeekStats {
    int packetsRead = 0;
    int packetsSkipped = 0;
  };
  SeekStats lastSeek() const { return lastSeek_; }

 private:
  // A decoded picture kept by reference, with the frame number it shows.
  struct Picture {
    int number = -1;
    AVFrame* frame = nullptr;
  };
  // What a read of one group of pictures found: each picture's place in display order (0 is the
  // key frame) and whether no other picture refers to it. Empty `rank`: not read yet;
  // `usable` false: nothing may be left out (another codec, odd order counts, a read error).
  struct GroupOrder {
    bool read = false;
    bool usable = false;
    std::vector<int> rank;
    std::vector<uint8_t> unreferenced;
  };

  VideoOpenResult openResolved(const std::string& path);
  VideoOpenResult openDecoder(bool hardware);
  VideoOpenResult buildKeyFrameTable();
  int groupOf(int n) const;
  const GroupOrder& readGroupOrder(int group);
  bool seekToKeyFrameFor(int n);
  bool readVideoPacket();
  bool decodeNextPicture();
  bool decodeUpTo(int n);
  bool decodeUpToOnce(int n);
  const AVFrame* heldPicture(int n) const;
  void remember(int number);
  bool convertPicture(const AVFrame* picture, int number, FrameBuffer& out);
  void forgetPosition();
  void dropPictures();
  bool interrupted() const { return interrupt_ && interrupt_->load(std::memory_order_relaxed); }

  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVFrame* transfer_ = nullptr;  // a hardware picture copied to memory
  AVPacket* packet_ = nullptr;
  SwsContext* sws_ = nullptr;
  AVBufferRef* hardwareDevice_ = nullptr;
  int streamIndex_ = -1;
  bool open_ = false;
  DecoderInfo info_;
  bool hardwareWorked_ = false;  // the hardware decoder has delivered a picture
  bool decoderBroken_ = false;   // neither decoder could take the stream

  // What the conversion contexts were set up for; a change of any of these rebuilds them.
  struct ConversionKey {
    int width = 0, height = 0, format = -1, fullRange = 0, colorspace = 0;
    int outWidth = 0, outHeight = 0;
    bool operator==(const ConversionKey&) const = default;
  };
  ConversionKey conversion_;
  // A 4:2:0 picture shown at another size is scaled as YUV first (scaler_, into scaled_) and
  // then converted at its new size: swscale converts 4:2:0 to 32-bit pixels of the same size on
  // a fast path of its own, where scaling while converting writes every pixel on a slow one.
  SwsContext* scaler_ = nullptr;
  AVFrame* scaled_ = nullptr;
  int outputWidth_ = 0, outputHeight_ = 0;  // 0: the video's own size
  int threads_ = 0;
  bool fastSeek_ = true;
  DecoderChoice choice_ = DecoderChoice::Auto;
  const std::atomic<bool>* interrupt_ = nullptr;

  // Every video packet is one frame. The key frames, by packet number in ascending order, with
  // the decode timestamp that identifies each one again after a seek, and the display order of
  // the groups of pictures read so far (by key frame index).
  int64_t packetCount_ = 0;
  std::vector<int> keyPackets_;
  std::vector<int64_t> keyDts_;
  std::vector<GroupOrder> groups_;
  // Reads the picture order counts of H.264 slice headers (null for other codecs), and the
  // length field size of length-prefixed H.264 (0: start codes).
  AVCodecParserContext* parser_ = nullptr;
  AVCodecContext* parserCodec_ = nullptr;
  int nalLengthSize_ = 0;

  // Decoder position: the frame number its next output will have (-1: unknown, a seek is
  // needed), the frame held in frame_ (-1: none), a packet read but not yet sent, and whether
  // the end of the stream has been signalled to the decoder.
  int nextOutput_ = -1;
  int current_ = -1;
  bool packetPending_ = false;
  bool draining_ = false;
  // While a seek catches up: the number of the next packet read, the group it decodes in, and
  // the display rank from which on every picture is sent (those below it that nothing refers to
  // are left out); -1: nothing is left out. Outputs are then numbered by the rank of the packet
  // they came from (carried in the packet's time stamp).
  int nextPacket_ = -1;
  int skipGroup_ = -1;
  int sendFromRank_ = -1;
  bool catchingUp_ = false;  // between a seek and its wanted frame
  SeekStats lastSeek_;

  // The last pictures decoded (so that a step back or a frame just passed needs no seek), and
  // the pictures kept on request.
  std::deque<Picture> recent_;
  std::vector<Picture> kept_;
};

}  // namespace rv
