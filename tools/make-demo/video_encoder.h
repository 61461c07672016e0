// Encodes frames into an AVI file with the ffmpeg command-line program as H.264, coded as
// video_coding.h says (by default without B-frames and with a key frame every 25 frames).
#pragma once

#include <QImage>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "video_coding.h"

namespace demo {

class VideoEncoder {
 public:
  VideoEncoder(const std::string& path, int width, int height, int fps,
               const VideoCoding& coding = kDemoCoding);
  ~VideoEncoder();
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  // The image must be width × height in Format_RGB32.
  void add(const QImage& frame);
  // Waits for the encoder; throws when it failed.
  void finish();
  int frames() const { return frames_; }

 private:
  FILE* pipe_ = nullptr;
  std::string path_;
  int width_, height_;
  int frames_ = 0;
  std::vector<uint8_t> yuv_;
};

// Number of video frames in a file, counted by ffprobe (-1 when it cannot tell).
int probeFrameCount(const std::string& path);

}  // namespace demo
