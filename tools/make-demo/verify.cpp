/*
 * Checks a generated pack on disk and collects every problem as a line of text in a VerifyReport,
 * rather than stopping at the first one. verifyPack first checks a fixed list of files, then reads
 * the video folder from the [Path] section of railvane.dat and the codes in mascon.dat. It then
 * walks every file under the root: WAVs go through inspectWav, pictures through QImage, and other
 * data files through readDataFile, namedFiles and sectionBody. The route checks and the final
 * frame-count check both need the video folder found first, and the lastProfileFrame gathered
 * across all routes is compared with the main video at the end.
 */
#include "verify.h"

#include <QImage>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "cp932.h"
#include "pack.h"
#include "video_encoder.h"
#include "wav.h"

namespace fs = std::filesystem;

namespace demo {
namespace {

std::string lower(std::string s) {
  // The cast to unsigned char keeps tolower defined for bytes above 127.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string readAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Lines of a code page 932 file with CR LF line ends; reports what is wrong.
std::vector<std::string> readDataFile(const fs::path& p, const std::string& rel,
                                      std::vector<std::string>& problems) {
  const std::string bytes = readAll(p);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Reports a bare LF once per file, then goes on reading.
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) {
      problems.push_back(rel + ": a line ends without CR LF");
      break;
    }
  }
  const std::optional<std::string> text = fromCp932(bytes);
  // A file that doesn't decode gives no lines, so the section checks that follow report it as
  // empty.
  if (!text) {
    problems.push_back(rel + ": not valid code page 932 text");
    return {};
  }
  std::vector<std::string> lines;
  std::string cur;
  for (char c : *text) {
    // Splits on LF and drops every CR; a last line without a line end is kept, while no empty line
    // is added after a final CR LF.
    if (c == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else if (c != '\r') {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

// The lines after a header up to (not including) the next line starting with "#" or "[".
std::vector<std::string> sectionBody(const std::vector<std::string>& lines,
                                     const std::string& header) {
  std::vector<std::string> out;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Only the first line equal to the header, matched as a whole line, is used.
    if (lines[i] != header) continue;
    for (size_t j = i + 1;
         j < lines.size() && !lines[j].empty() && lines[j][0] != '#' && lines[j][0] != '['; ++j) {
      out.push_back(lines[j]);
    }
    break;
  }
  return out;
}

}  // namespace

std::vector<std::string> namedFiles(const std::string& line) {
  // The extension is tested on the whole lowercased field, so a field with spaces after its
  // extension is not counted.
  static const char* kExt[] = {".wav", ".bmp", ".png", ".jpg", ".avi"};
  std::vector<std::string> out;
  std::stringstream ss(line);
  std::string field;
  while (std::getline(ss, field, ',')) {
    const std::string l = lower(field);
    for (const char* e : kExt) {
      // The field is pushed as written, with its case kept, after passing through toSlashes.
      if (endsWith(l, e)) out.push_back(toSlashes(field));
    }
  }
  return out;
}

VerifyReport verifyPack(const fs::path& root) {
  VerifyReport r;
  auto problem = [&](const std::string& s) { r.problems.push_back(s); };
  // Counts every reference, whether the file is found or not.
  auto exists = [&](const std::string& rel) {
    ++r.referencesChecked;
    if (!fs::is_regular_file(root / rel)) problem("missing: " + rel);
  };
  for (const char* f : {"railvane.dat",
                        "mascon.dat",
                        "operation.dat",
                        "train_209.dat",
                        "train_E233.dat",
                        "dc/train_kiha.dat",
                        "line_Lumen_up1.dat",
                        "line_Lumen_up2.dat",
                        "line_Lumen_up3.dat",
                        "line_lumen_down1.dat",
                        "line_lumen_down2.dat",
                        "image/title/line01.bmp",
                        "image/title/line02.bmp",
                        "image/title/line03.bmp",
                        "image/title/line04.bmp",
                        "image/title/line05.bmp",
                        "image/title/train1.bmp",
                        "image/title/train2.bmp",
                        "image/title/title01.jpg",
                        "image/title/title02.jpg",
                        "image/title/title03.jpg",
                        "image/title/title04.jpg",
                        "image/title/title2.jpg",
                        "move/opening.avi",
                        "sound/44814.wav",
                        "sound/start.wav",
                        "readme.html"}) {
    exists(f);
  }
  std::string videoFolder;
  {
    const auto lines = readDataFile(root / "railvane.dat", "railvane.dat", r.problems);
    const auto path = sectionBody(lines, "[Path]");
    // Without [Path], the video folder stays empty and the final frame check is skipped.
    if (path.empty()) {
      problem("railvane.dat: no [Path]");
    } else {
      videoFolder = toSlashes(path[0]);
    }
    const auto codes = readDataFile(root / "mascon.dat", "mascon.dat", r.problems);
    int n = 0;
    for (const std::string& c : codes) {
      // Codes are the lines before the first line starting with '#'; an empty line counts and is
      // reported as not five characters.
      if (!c.empty() && c[0] == '#') break;
      if (c.size() != 5) problem("mascon.dat: code not five characters: " + c);
      ++n;
    }
    if (n != 26) problem("mascon.dat: " + std::to_string(n) + " codes instead of 26");
  }
  // Data files and the files they name.
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string rel = fs::relative(entry.path(), root).generic_string();
    const std::string ext = lower(entry.path().extension().string());
    r.packBytes += entry.file_size();
    ++r.filesChecked;
    if (ext == ".wav") {
      ++r.wavFiles;
      const WavInfo w = inspectWav(readAll(entry.path()));
      if (!w.canonical) problem(rel + ": " + w.problem);
    } else if (ext == ".png" || ext == ".bmp" || ext == ".jpg") {
      ++r.pictures;
      QImage img;
      if (!img.load(QString::fromStdString(entry.path().string())))
        problem(rel + ": picture does not load");
    } else if (ext == ".dat" && rel != "railvane.dat" && rel != "mascon.dat" &&
               rel != "operation.dat") {
      const auto lines = readDataFile(entry.path(), rel, r.problems);
      // The data file's folder with its '/': dc/train_kiha.dat gives dc/, and a top-level file
      // gives an empty string.
      const std::string base =
          rel.find('/') == std::string::npos ? "" : rel.substr(0, rel.rfind('/') + 1);
      // Route files, whose names start with line_, name files from the pack root; other data files
      // name them from their own folder.
      const bool route = rel.rfind("line_", 0) == 0;
      for (const std::string& l : lines) {
        for (const std::string& f : namedFiles(l)) exists((route ? "" : base) + f);
      }
      if (!route) continue;
      const auto name = sectionBody(lines, "[DataName]");
      if (name.empty()) {
        problem(rel + ": no [DataName]");
      } else {
        exists(videoFolder + name[0] + ".avi");
      }
      for (const std::string& ms : sectionBody(lines, "[MovieSwitch]")) {
        std::stringstream ss(ms);
        std::string field;
        // Reads up to four fields, leaving field holding the fourth, or the last one present if
        // the row is shorter.
        for (int k = 0; k < 4 && std::getline(ss, field, ','); ++k) {
        }
        exists(videoFolder + field + ".avi");
      }
      const size_t sig = sectionBody(lines, "[Signal]").size();
      const size_t chain = sectionBody(lines, "[Signal2]").size();
      if (sig != chain)
        problem(rel + ": " + std::to_string(sig) + " signals but " + std::to_string(chain) +
                " chain rows");
      for (const std::string& c : sectionBody(lines, "[Signal2]")) {
        // Each chain row must be exactly ten digits.
        if (c.size() != 10 || c.find_first_not_of("0123456789") != std::string::npos)
          problem(rel + ": bad chain row " + c);
      }
      const auto units = sectionBody(lines, "[SpeedUnit]");
      int prevTo = -1;
      for (const std::string& u : units) {
        int from = 0, to = 0;
        // Rows are from,to frame pairs that must rise and join up: 0,120 then 120,300 passes,
        // while 0,120 then 130,300 is reported. prevTo moves on even after a bad row.
        if (std::sscanf(u.c_str(), "%d,%d", &from, &to) != 2 || to <= from ||
            (prevTo >= 0 && from != prevTo)) {
          problem(rel + ": bad speed profile row " + u);
        }
        prevTo = to;
      }
      // Keeps the highest end frame across all routes; a route with no rows leaves prevTo at −1
      // and changes nothing.
      r.lastProfileFrame = std::max(r.lastProfileFrame, prevTo);
      const auto kanko = sectionBody(lines, "[KankoSound1]");
      if (kanko.size() < 22) problem(rel + ": [KankoSound1] has fewer than 22 lines");
      if (sectionBody(lines, "[SignImageList]").size() != 9)
        problem(rel + ": [SignImageList] is not 9 lines");
      if (sectionBody(lines, "[SignalImageList]").size() != 4)
        problem(rel + ": [SignalImageList] is not 4 lines");
    }
  }
  if (!videoFolder.empty()) {
    r.mainVideoFrames = probeFrameCount((root / (videoFolder + "lumen.avi")).string());
    // The video needs more frames than the highest profile frame, so a profile reaching frame 300
    // needs at least 301.
    if (r.mainVideoFrames <= r.lastProfileFrame) {
      problem("the route video has " + std::to_string(r.mainVideoFrames) +
              " frames; the profile reaches frame " + std::to_string(r.lastProfileFrame));
    }
  }
  return r;
}

}  // namespace demo
