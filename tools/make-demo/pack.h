// The output folder of a scenario pack. Paths given to it use forward slashes and are relative
// to the pack root; the data files themselves name them with backslashes.
#pragma once

#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

namespace demo {

class Pack {
 public:
  explicit Pack(std::filesystem::path root) : root_(std::move(root)) {}

  const std::filesystem::path& root() const { return root_; }
  // Absolute path of a pack file; creates its folder.
  std::filesystem::path prepare(const std::string& rel) const;
  // Writes UTF-8 lines as code page 932 text with CR LF line ends.
  void writeText(const std::string& rel, const std::vector<std::string>& lines) const;
  void writeBytes(const std::string& rel, const std::string& bytes) const;
  // Format from the extension; JPEG at the given quality.
  void writeImage(const std::string& rel, const QImage& image, int quality = 90) const;

 private:
  std::filesystem::path root_;
};

// "image\\title\\x.bmp" -> "image/title/x.bmp"
std::string toSlashes(std::string path);
// "image/title/x.bmp" -> "image\\title\\x.bmp"
std::string toBackslashes(std::string path);

}  // namespace demo
