// The film of a drive written with FFmpeg's libraries: H.264 (libx264, 4:2:0) and AAC (FFmpeg's
// own encoder) in an MP4 file whose index stands at its start, so that a player can begin before
// the whole file has arrived.
//
// The same pictures and sound give the same file on every machine: the encoders run with a fixed
// number of threads, and nothing depends on the time of day.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/movie_writer.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

namespace rv {

class FfmpegMovieWriter : public MovieWriter {
 public:
  FfmpegMovieWriter() = default;
  ~FfmpegMovieWriter() override;
  FfmpegMovieWriter(const FfmpegMovieWriter&) = delete;
  FfmpegMovieWriter& operator=(const FfmpegMovieWriter&) = delete;

  bool open(const std::string& path, const Format& format, std::string& error) override;
  bool addPicture(const uint8_t* pixels, int strideBytes) override;
  bool addSound(const int16_t* stereo, int frames) override;
  bool finish(std::string& error) override;
  void abandon() override;

  // Pictures and sound frames taken so far.
  int64_t pictures() const { return pictures_; }
  int64_t soundFrames() const { return soundFrames_; }

 private:
  // Sends one frame (null: the end of the stream) to an encoder and writes every packet it gives.
  bool encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame);
  // Encodes the buffered sound in the encoder's frame size; `all` also the last, shorter part.
  bool encodeSound(bool all);
  bool fail(const std::string& what, int averror = 0);
  // Releases every FFmpeg object; the partial file stays where it is.
  void release();

  Format format_;
  std::string path_;     // the name the file gets when it is complete
  std::string partial_;  // the name it is written under until then
  std::string error_;    // the first failure; empty while all is well
  bool open_ = false;
  int codedWidth_ = 0, codedHeight_ = 0;  // the picture size rounded up to even numbers

  AVFormatContext* muxer_ = nullptr;  // owns the streams and the file
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  AVStream* videoStream_ = nullptr;  // owned by muxer_
  AVStream* audioStream_ = nullptr;
  AVFrame* picture_ = nullptr;  // the 4:2:0 picture handed to the video encoder
  AVFrame* sound_ = nullptr;    // one encoder frame of planar float sound
  AVPacket* packet_ = nullptr;
  SwsContext* sws_ = nullptr;
  std::vector<uint8_t> padded_;   // the picture converted, rows 64 bytes apart, even sized
  std::vector<int16_t> pending_;  // sound not yet encoded, interleaved
  int64_t pictures_ = 0;
  int64_t soundFrames_ = 0;
  int64_t soundEncoded_ = 0;  // the next sound frame's time in samples
};

}  // namespace rv
