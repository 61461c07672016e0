// Writes a film of a drive: pictures at a fixed frame rate and 16-bit stereo sound, into one
// file. The file appears under its name only when it is complete: until finish() succeeds it is
// written beside it as NAME.part, which finish() renames and abandon() (or a failed finish, or
// the writer's end) removes. A program that stops the writer from outside (a killed process)
// removes NAME.part itself.
//
// Calls: open() once; then addPicture() and addSound() in any order (each stream in its own
// order of time); then finish() or abandon(). A call that fails leaves the writer failed: later
// calls do nothing and finish() removes the partial file and reports the first error.
#pragma once

#include <cstdint>
#include <string>

namespace rv {

class MovieWriter {
 public:
  struct Format {
    int width = 0;   // pictures as they are given; an odd size is written one pixel larger,
    int height = 0;  // its last column or row repeated, as 4:2:0 pictures need even sizes
    int fps = 30;
    int sampleRate = 44100;
  };

  virtual ~MovieWriter() = default;

  // Creates NAME.part. False, with a message naming `path` and the reason, when it cannot.
  virtual bool open(const std::string& path, const Format& format, std::string& error) = 0;
  // The next picture: width x height pixels of 32 bits (B, G, R, X in memory, as a QImage of
  // Format_RGB32 holds them), rows `strideBytes` apart. Shown for 1/fps seconds.
  virtual bool addPicture(const uint8_t* pixels, int strideBytes) = 0;
  // `frames` stereo frames of sound, left and right interleaved.
  virtual bool addSound(const int16_t* stereo, int frames) = 0;
  // Writes what the encoders hold, completes the file and gives it its name. False with the
  // reason (the partial file removed) when anything failed.
  virtual bool finish(std::string& error) = 0;
  // Stops writing and removes the partial file.
  virtual void abandon() = 0;

  // The name the file is written under until it is complete.
  static std::string partialPath(const std::string& path) { return path + ".part"; }
};

}  // namespace rv
