/*
 * Writes the files of a pack beneath one root folder. Each writer passes its relative path through
 * prepare, which turns backslashes into slashes, joins the path to the root and creates any
 * missing folders before the file is opened.
 */
#include "pack.h"

#include <fstream>
#include <stdexcept>

#include "cp932.h"

namespace demo {

std::filesystem::path Pack::prepare(const std::string& rel) const {
  const std::filesystem::path p = root_ / toSlashes(rel);
  std::filesystem::create_directories(p.parent_path());
  return p;
}

void Pack::writeText(const std::string& rel, const std::vector<std::string>& lines) const {
  std::string bytes;
  for (const std::string& l : lines) {
    bytes += toCp932(l);
    // Every line, the last one included, ends in CR LF, so an empty list gives an empty file.
    bytes += "\r\n";
  }
  writeBytes(rel, bytes);
}

void Pack::writeBytes(const std::string& rel, const std::string& bytes) const {
  std::ofstream f(prepare(rel), std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream failed after the write, so this one check covers both.
  if (!f) throw std::runtime_error("cannot write " + rel);
}

void Pack::writeImage(const std::string& rel, const QImage& image, int quality) const {
  const std::filesystem::path p = prepare(rel);
  // PNG takes the quality as its compression setting; only JPEG gets the given quality.
  const bool jpeg = p.extension() == ".jpg";
  // jpeg holds only for a lowercase ".jpg" extension; any other extension saves with -1, Qt's
  // default quality.
  if (!image.save(QString::fromStdString(p.string()), nullptr, jpeg ? quality : -1)) {
    throw std::runtime_error("cannot write picture " + rel);
  }
}

std::string toSlashes(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

std::string toBackslashes(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace demo
