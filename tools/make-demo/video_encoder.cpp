/*
 * Streams frames to an ffmpeg child process that writes the video file. The constructor starts
 * ffmpeg reading raw yuv420p frames from its standard input, add converts each RGB32 image to
 * planar 4:2:0 and writes it down the pipe, and finish closes the pipe and turns ffmpeg's exit
 * status into an exception. Frames must all be added before finish, and the destructor closes the
 * pipe only when finish was never reached. probeFrameCount runs ffprobe on its own to count the
 * frames a file decodes to.
 */
#include "video_encoder.h"

#include <cstdlib>
#include <stdexcept>

namespace demo {

VideoEncoder::VideoEncoder(const std::string& path, int width, int height, int fps,
                           const VideoCoding& coding)
    : path_(path), width_(width), height_(height) {
  const std::string cmd = "ffmpeg -loglevel error -y -f rawvideo -pix_fmt yuv420p -s " +
                          std::to_string(width) + "x" + std::to_string(height) + " -r " +
                          std::to_string(fps) + " -i - " + x264Arguments(coding) + " '" + path +
                          "'";
  pipe_ = popen(cmd.c_str(), "w");
  if (!pipe_) throw std::runtime_error("cannot start ffmpeg for " + path);
}

VideoEncoder::~VideoEncoder() {
  if (pipe_) pclose(pipe_);
}

void VideoEncoder::add(const QImage& frame) {
  if (frame.width() != width_ || frame.height() != height_ ||
      frame.format() != QImage::Format_RGB32) {
    throw std::runtime_error("frame of the wrong size or format for " + path_);
  }
  // Convert to 4:2:0 YCbCr (BT.601, limited range) here: a third of the bytes through the pipe
  // and no conversion work left for the encoder process.
  const int w = width_, h = height_;
  // Full-size luma plane plus two quarter-size chroma planes, so 640×480 needs 307200 + 2 × 76800
  // = 460800 bytes.
  yuv_.resize(static_cast<size_t>(w) * h * 3 / 2);
  uint8_t* Y = yuv_.data();
  uint8_t* U = Y + w * h;
  uint8_t* V = U + (w / 2) * (h / 2);
  for (int y = 0; y < h; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      const int r = qRed(row[x]), g = qGreen(row[x]), b = qBlue(row[x]);
      // The added 4096 is 16 << 8, the limited-range black level: black gives (128 + 4096) >> 8 =
      // 16, and white gives (220 × 255 + 4224) >> 8 = 235.
      Y[y * w + x] = static_cast<uint8_t>((66 * r + 129 * g + 25 * b + 128 + 4096) >> 8);
    }
  }
  // Each chroma sample comes from the rounded average (+2 before >> 2) of a 2×2 block of pixels.
  for (int y = 0; y < h / 2; ++y) {
    const QRgb* r0 = reinterpret_cast<const QRgb*>(frame.constScanLine(2 * y));
    const QRgb* r1 = reinterpret_cast<const QRgb*>(frame.constScanLine(2 * y + 1));
    for (int x = 0; x < w / 2; ++x) {
      const QRgb a = r0[2 * x], b = r0[2 * x + 1], c = r1[2 * x], d = r1[2 * x + 1];
      const int r = (qRed(a) + qRed(b) + qRed(c) + qRed(d) + 2) >> 2;
      const int g = (qGreen(a) + qGreen(b) + qGreen(c) + qGreen(d) + 2) >> 2;
      const int bl = (qBlue(a) + qBlue(b) + qBlue(c) + qBlue(d) + 2) >> 2;
      // The added 32768 is 128 << 8, which centres chroma, so any grey (r = g = b) gives exactly
      // 128.
      U[y * (w / 2) + x] = static_cast<uint8_t>((-38 * r - 74 * g + 112 * bl + 128 + 32768) >> 8);
      V[y * (w / 2) + x] = static_cast<uint8_t>((112 * r - 94 * g - 18 * bl + 128 + 32768) >> 8);
    }
  }
  // A short write means ffmpeg has exited or closed its input.
  if (fwrite(yuv_.data(), 1, yuv_.size(), pipe_) != yuv_.size()) {
    throw std::runtime_error("ffmpeg stopped taking frames for " + path_);
  }
  ++frames_;
}

void VideoEncoder::finish() {
  // pclose waits for ffmpeg to finish the file, and pipe_ is cleared so the destructor does not
  // close it a second time.
  const int rc = pclose(pipe_);
  pipe_ = nullptr;
  if (rc != 0) throw std::runtime_error("ffmpeg failed for " + path_);
}

int probeFrameCount(const std::string& path) {
  const std::string cmd =
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames "
      "-of csv=p=0 '" +
      path + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[64] = {};
  // ffprobe prints one line with the count, and atoi reads its leading digits; no output at all
  // gives -1.
  const bool ok = fgets(buf, sizeof buf, p) != nullptr;
  pclose(p);
  return ok ? std::atoi(buf) : -1;
}

}  // namespace demo
