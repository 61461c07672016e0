/*
 * Provides a line reader over a whole text file loaded at open, CSV field access and strict number
 * conversions. toInt, toReal and toFixed4 each first run one parser that splits text into sign,
 * significant digits and a power of ten, then build their value from that. Text that the parser or
 * a range check rejects throws ConversionError carrying the untrimmed text. LoadError::where
 * formats the place of an error for messages.
 */
#include "data/text_reader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/file_resolve.h"
#include "platform/text_file.h"

namespace rv {

std::string LoadError::where() const {
  std::string s = file;
  // A line of 0 and an empty line text are left out, giving "a.dat", "a.dat:3" or "a.dat:3: …".
  if (line > 0) s += ":" + std::to_string(line);
  if (!lineText.empty()) s += ": " + excerpt(lineText);
  return s;
}

std::string csvField(std::string_view line, int k) {
  // Fields are numbered from 1 and not trimmed. Example on "a,b,c": k 2 gives "b", k 3 gives "c"
  // (the text after the last comma), k 4 gives "0" and k 0 gives an empty string.
  if (k <= 0) return {};
  std::string_view rest = line;
  std::string_view field;
  while (k > 0) {
    size_t comma = rest.find(',');
    if (comma != std::string_view::npos) {
      field = rest.substr(0, comma);
      rest = rest.substr(comma + 1);
      --k;
    } else {
      if (k == 1) return std::string(rest);
      return "0";
    }
  }
  return std::string(field);
}

namespace {

bool isBlank(char c) {
  // Only spaces and tabs count as blanks, so any other whitespace left at either end makes a
  // number invalid.
  return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view t) {
  while (!t.empty() && isBlank(t.front())) t.remove_prefix(1);
  while (!t.empty() && isBlank(t.back())) t.remove_suffix(1);
  return t;
}

[[noreturn]] void fail(std::string_view text, const char* what) {
  throw ConversionError{std::string(text), what};
}

// A decimal number split into sign, digits and a power of ten: value = digits x 10^exponent.
struct Decimal {
  bool negative = false;
  // Since parseDecimal also moves trailing zeros into the exponent, equal nonzero values always
  // get the same digits and exponent.
  std::string digits;  // without leading zeros; empty means 0
  int64_t exponent = 0;
};

// Parses [blanks] [+|-] digits [. digits] [(e|E) [+|-] digits] [blanks]; at least one digit in
// the mantissa; "." is the only decimal separator.
bool parseDecimal(std::string_view text, Decimal& out, bool allowFraction) {
  std::string_view t = trimBlanks(text);
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    out.negative = t[i] == '-';
    ++i;
  }
  bool anyDigit = false;
  std::string digits;
  int64_t exponent = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    // Skipped leading zeros still count as digits seen, so "0" and "-000" are valid zeros.
    anyDigit = true;
    if (!(digits.empty() && t[i] == '0')) digits.push_back(t[i]);
  }
  if (allowFraction && i < t.size() && t[i] == '.') {
    ++i;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
      anyDigit = true;
      if (!(digits.empty() && t[i] == '0')) digits.push_back(t[i]);
      // The exponent drops for every fraction digit, skipped zeros too, which keeps the value.
      // Example: "-012.50" gives digits 1250 with exponent -2, then 125 with -1 once the trailing
      // zero moves.
      --exponent;
    }
  }
  // A sign or "." with no digit on either side fails; ".5" and "5." pass.
  if (!anyDigit) return false;
  if (allowFraction && i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool expNeg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
      expNeg = t[i] == '-';
      ++i;
    }
    if (i >= t.size() || t[i] < '0' || t[i] > '9') return false;
    int64_t e = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
      // Digits stop adding once the exponent reaches 100000, so an enormous exponent cannot
      // overflow e.
      if (e < 100000) e = e * 10 + (t[i] - '0');
    }
    exponent += expNeg ? -e : e;
  }
  // Any character left after the number, such as a comma or a second ".", makes the whole text
  // invalid.
  if (i != t.size()) return false;
  // Trailing zeros of the digits move into the exponent.
  while (!digits.empty() && digits.back() == '0') {
    digits.pop_back();
    ++exponent;
  }
  out.digits = digits;
  out.exponent = exponent;
  return true;
}

}  // namespace

int32_t toInt(std::string_view text) {
  Decimal d;
  if (!parseDecimal(text, d, false)) fail(text, "not an integer");
  // The digit count plus the exponent is the number of digits of the whole value; above 10 it
  // cannot fit, and this also keeps v inside int64 below. Example: "3000000000" has 10 digits,
  // passes here, then fails the int32 check.
  if (d.digits.size() + d.exponent > 10) fail(text, "integer out of range");
  int64_t v = 0;
  for (char c : d.digits) v = v * 10 + (c - '0');
  for (int64_t e = 0; e < d.exponent; ++e) v *= 10;
  if (d.negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) fail(text, "integer out of range");
  return static_cast<int32_t>(v);
}

extended toReal(std::string_view text) {
  Decimal d;
  if (!parseDecimal(text, d, true)) fail(text, "not a number");
  // parseDecimal only validates here; strtod does the conversion, and the grammar keeps forms such
  // as hex, "inf" or "nan" from reaching it.
  std::string t(trimBlanks(text));
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  // Only overflow to infinity is rejected, e.g. "1e400"; a value too small for a double passes as
  // its rounded result.
  if (!std::isfinite(v)) fail(text, "number out of range");
  return v;
}

fixed4 toFixed4(std::string_view text) {
  Decimal d;
  if (!parseDecimal(text, d, true)) fail(text, "not a number");
  // Any spelling of zero returns before the range check.
  if (d.digits.empty()) return fixed4();
  // value x 10000 = digits x 10^(exponent + 4), rounded half to even.
  int64_t e = d.exponent + 4;
  // More than 19 digits cannot fit in int64; 19 digits still can exceed it, so v is checked again
  // below.
  if (static_cast<int64_t>(d.digits.size()) + e > 19) fail(text, "number out of range");
  __int128 v = 0;
  if (e >= 0) {
    for (char c : d.digits) v = v * 10 + (c - '0');
    for (int64_t k = 0; k < e; ++k) v *= 10;
  } else {
    // Keep the digits that stay, round on the rest.
    int64_t drop = -e;
    // Example "1.23456": digits 123456, exponent -5, e -1; the first 5 digits give 12345 and the
    // dropped 6 rounds up to 12346, that is 1.2346.
    int64_t keep = static_cast<int64_t>(d.digits.size()) - drop;
    for (int64_t k = 0; k < keep; ++k) v = v * 10 + (d.digits[k] - '0');
    // Compare the dropped part with one half.
    int cmp;
    if (keep < 0) {
      cmp = -1;  // the dropped part starts with zeros: below one half
    } else {
      char firstDropped = d.digits[keep];
      bool restNonZero = false;
      for (size_t k = keep + 1; k < d.digits.size(); ++k) restNonZero |= d.digits[k] != '0';
      cmp = firstDropped > '5' || (firstDropped == '5' && restNonZero) ? 1
            : firstDropped == '5'                                      ? 0
                                                                       : -1;
    }
    // Ties go to the even neighbour: "0.00015" gives 2 (0.0002) and "0.00005" stays 0. The sign is
    // applied afterwards, so negative values round the same way.
    if (cmp > 0 || (cmp == 0 && (v % 2) != 0)) v += 1;
  }
  if (v > INT64_MAX) fail(text, "number out of range");
  int64_t raw = static_cast<int64_t>(v);
  return fixed4::fromRaw(d.negative ? -raw : raw);
}

bool TextReader::open(const std::string& path) {
  auto lines = readTextFileLines(resolveDataPath(path));
  // On failure the reader's file, lines and position are left as they were.
  if (!lines) return false;
  fileName_ = path;
  lines_ = std::move(*lines);
  next_ = 0;
  currentLine.clear();
  return true;
}

void TextReader::readLine() {
  // Past the last line currentLine becomes empty and nothing is raised; the loaders' loops test
  // eof() to stop.
  if (next_ < lines_.size()) {
    currentLine = lines_[next_];
    ++next_;
  } else {
    currentLine.clear();
  }
}

bool TextReader::headerMatches(std::string_view header, int length) const {
  // A length longer than the header matches only a line equal to it, since substr stops at the
  // line's end; a negative length compares the header as a prefix.
  size_t n = length < 0 ? header.size() : static_cast<size_t>(length);
  std::string_view line(currentLine);
  return line.substr(0, n) == header;
}

}  // namespace rv
