// The line reader shared by every data file: the current line, the section headers, the list
// end marker and the number conversions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/load_error.h"
#include "state/numeric.h"

namespace rv {

// The k-th comma-separated field of a line, k from 1. Fields are not trimmed; a missing
// trailing field is "0"; k <= 0 gives empty text.
std::string csvField(std::string_view line, int k);

// Number conversions; every one throws ConversionError for text that is not a valid number of
// its kind (including values that do not fit).
int32_t toInt(std::string_view text);
extended toReal(std::string_view text);
fixed4 toFixed4(std::string_view text);

class TextReader {
 public:
  TextReader() = default;
  TextReader(std::string fileName, std::vector<std::string> lines)
      : fileName_(std::move(fileName)), lines_(std::move(lines)) {}

  // Opens and decodes a file; false when it cannot be read.
  bool open(const std::string& path);

  // Reads the next line into currentLine; at the end of the file the line is empty.
  void readLine();
  bool eof() const { return next_ >= lines_.size(); }

  // True when the first `length` characters of the current line equal the header (a shorter
  // line is compared whole). `length` < 0 means the header's own length.
  bool headerMatches(std::string_view header, int length = -1) const;
  // True when the current line begins with "#".
  bool isListEnd() const { return !currentLine.empty() && currentLine[0] == '#'; }
  // True when the current line begins with ";" (an optional value that is not given).
  bool isSkipped() const { return !currentLine.empty() && currentLine[0] == ';'; }

  // Conversions of the current line, or of one of its fields.
  int32_t lineInt() const { return toInt(currentLine); }
  extended lineReal() const { return toReal(currentLine); }
  fixed4 lineFixed4() const { return toFixed4(currentLine); }
  int32_t fieldInt(int k) const { return toInt(csvField(currentLine, k)); }
  extended fieldReal(int k) const { return toReal(csvField(currentLine, k)); }
  fixed4 fieldFixed4(int k) const { return toFixed4(csvField(currentLine, k)); }
  std::string field(int k) const { return csvField(currentLine, k); }

  // Reads the next line of a list: false at the "#" line that ends it (which is consumed) and at
  // the end of the file, so a list without its "#" line ends with the file.
  bool nextListLine() {
    if (eof()) {
      currentLine.clear();
      return false;
    }
    readLine();
    return !isListEnd();
  }

  // Reads a line and converts it (a fixed-length section's data line).
  int32_t nextInt() {
    readLine();
    return lineInt();
  }
  extended nextReal() {
    readLine();
    return lineReal();
  }
  fixed4 nextFixed4() {
    readLine();
    return lineFixed4();
  }
  std::string nextText() {
    readLine();
    return currentLine;
  }

  const std::string& fileName() const { return fileName_; }
  int lineNumber() const { return static_cast<int>(next_); }  // of the current line, 1-based

  std::string currentLine;
  std::string errorLabel;

 private:
  std::string fileName_;
  std::vector<std::string> lines_;
  size_t next_ = 0;
};

}  // namespace rv
