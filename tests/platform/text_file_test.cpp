#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file_resolve.h"
#include "test_util.h"

namespace rv {
namespace {

TEST(TextDecoding, ShiftJisWithExtensionsAndLineEnds) {
  // "あ", NEC special "①", IBM extension "髙", then CR LF, LF and CR line ends.
  std::string bytes = "\x82\xa0\x87\x40\xfb\xfc\r\nline2\nline3\rlast";
  auto lines = decodeTextLines(bytes);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "あ①髙");
  EXPECT_EQ(lines[1], "line2");
  EXPECT_EQ(lines[2], "line3");
  EXPECT_EQ(lines[3], "last");
}

TEST(TextDecoding, Utf8WithByteOrderMark) {
  auto lines = decodeTextLines("\xEF\xBB\xBF[LineName]\r\n東京線\r\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "[LineName]");
  EXPECT_EQ(lines[1], "東京線");
}

TEST(TextDecoding, InvalidBytesNeverAbort) {
  // A lead byte without its trail byte, an undefined byte, and a cut-off sequence at the end.
  auto lines = decodeTextLines(std::string("a\x82\r\nb\xa0\xff\r\nc\x82", 11));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(0, 1), "a");
  EXPECT_NE(lines[0].find("\xEF\xBF\xBD"), std::string::npos);
  EXPECT_EQ(lines[2].substr(0, 1), "c");
  auto bom = decodeTextLines(
      "\xEF\xBB\xBF"
      "ok\xC3(\n");
  EXPECT_EQ(bom[0], "ok\xEF\xBF\xBD(");
}

TEST(TextDecoding, EncodeRoundTrip) {
  std::string text = "路線ファイルに誤りがあります。①";
  EXPECT_EQ(decodeCp932(encodeCp932(text)), text);
}

TEST(BoundedText, CutsLongTextsAndDropsControlCharacters) {
  EXPECT_EQ(boundedText("ab\x01"
                        "c"),
            "abc");
  EXPECT_EQ(boundedText("あいうえお", 3), "あいう…");
  EXPECT_EQ(boundedText(std::string(1000, 'x')).size(), 200u + 3u);
}

TEST(FileResolution, BackslashesAndLetterCase) {
  test::TempDir dir;
  test::writeBytes(dir.file("Image/Title/Line01.BMP"), "x");
  EXPECT_EQ(resolveDataPath(dir.path() + "\\image\\title\\line01.bmp"),
            dir.file("Image/Title/Line01.BMP"));
  EXPECT_TRUE(dataFileExists(dir.path() + "/IMAGE/title/LINE01.bmp"));
  EXPECT_FALSE(dataFileExists(dir.path() + "/image/title/line02.bmp"));
  EXPECT_FALSE(dataFileExists(dir.path() + "/image"));  // a folder is not a file
  // An exact match wins over a case-insensitive one.
  test::writeBytes(dir.file("a.dat"), "1");
  test::writeBytes(dir.file("A.dat"), "2");
  EXPECT_EQ(resolveDataPath(dir.file("A.dat")), dir.file("A.dat"));
}

TEST(FileResolution, SplitPath) {
  EXPECT_EQ(splitPath("C:\\trains\\my\\t.dat", 0), "C:\\trains\\my\\");
  EXPECT_EQ(splitPath("C:\\trains\\my\\t.dat", 1), "t.dat");
  EXPECT_EQ(splitPath("/home/u/t.dat", 0), "/home/u/");
  EXPECT_EQ(splitPath("t.dat", 0), "");
  EXPECT_EQ(splitPath("t.dat", 1), "t.dat");
  EXPECT_EQ(splitPath("t.dat", 2), "");
}

}  // namespace
}  // namespace rv
