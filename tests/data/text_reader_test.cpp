/*
 * Tests for the text-reading helpers: `csvField` picks a 1-based comma field, `toInt`, `toReal`
 * and `toFixed4` convert text or throw a `ConversionError` that carries the text, and `TextReader`
 * walks a list of lines. A reader is driven by `readLine`, after which `headerMatches`,
 * `isListEnd`, `isSkipped` and `lineNumber` inspect the current line, and `nextListLine` reads on
 * until a "#" line or the end of the file.
 */
#include "data/text_reader.h"

#include <gtest/gtest.h>

namespace rv {
namespace {

TEST(CsvField, FieldsAreTakenUntrimmedWithMissingTrailingFieldsAsZero) {
  struct Case {
    const char* line;
    int k;
    const char* field;
  };
  // Index 0 or a negative index gives ""; an index past the last field gives "0". In "x," the
  // trailing comma makes an empty second field, so field 2 is "" and only field 3 is "0".
  const Case cases[] = {
      {"a,b,c", 1, "a"}, {"a,b,c", 3, "c"}, {"a,b,c", 4, "0"},     {"a,b,c", 0, ""},
      {"a,b,c", -2, ""}, {"a,,c", 2, ""},   {"a, b ,c", 2, " b "}, {"", 1, ""},
      {"", 2, "0"},      {"x,", 2, ""},     {"x,", 3, "0"},        {"東京,1", 1, "東京"},
  };
  for (const auto& c : cases) EXPECT_EQ(csvField(c.line, c.k), c.field) << c.line << " #" << c.k;
}

TEST(NumberConversion, ValidNumbers) {
  EXPECT_EQ(toInt("42"), 42);
  EXPECT_EQ(toInt("-7"), -7);
  EXPECT_EQ(toInt("+7"), 7);
  EXPECT_EQ(toInt(" 12"), 12);
  EXPECT_EQ(toInt("2147483647"), 2147483647);
  EXPECT_EQ(toInt("-2147483648"), -2147483647 - 1);
  EXPECT_EQ(toInt("000000000000000000000005"), 5);
  EXPECT_DOUBLE_EQ(toReal("2.5"), 2.5);
  EXPECT_DOUBLE_EQ(toReal("-0.25"), -0.25);
  EXPECT_DOUBLE_EQ(toReal("1e3"), 1000);
  EXPECT_DOUBLE_EQ(toReal(".5"), 0.5);
  // The raw value counts ten-thousandths, so "440" is 4400000; "0.00005" is half a unit and gives
  // 0, "0.00015" is one and a half units and gives 2, and "0.000250001" is just past two and a
  // half units and gives 3.
  EXPECT_EQ(toFixed4("440").raw(), 4400000);
  EXPECT_EQ(toFixed4("0.00005").raw(), 0);
  EXPECT_EQ(toFixed4("0.00015").raw(), 2);
  EXPECT_EQ(toFixed4("0.000150001").raw(), 2);
  EXPECT_EQ(toFixed4("0.000250001").raw(), 3);
  EXPECT_EQ(toFixed4("-1.23456").raw(), -12346);
  EXPECT_EQ(toFixed4("3.6e1").raw(), 360000);
}

TEST(NumberConversion, InvalidTextIsAnErrorNamingTheValue) {
  const char* ints[] = {"",           "abc",         "1.5",
                        "1,5",        "12x",         "--1",
                        "2147483648", "-2147483649", "99999999999999999999",
                        "0x10",       "1e3"};
  for (const char* t : ints) {
    try {
      toInt(t);
      ADD_FAILURE() << "accepted " << t;
    } catch (const ConversionError& e) {
      EXPECT_EQ(e.text, t);
    }
  }
  const char* reals[] = {"", "1,5", "nan", "inf", "1e999", "-1e999", "1.2.3", "e5", "."};
  for (const char* t : reals) {
    EXPECT_THROW(toReal(t), ConversionError) << t;
    EXPECT_THROW(toFixed4(t), ConversionError) << t;
  }
  EXPECT_THROW(toFixed4("1e20"), ConversionError);
  // Multiplied by 10000, this number passes 2^63 − 1.
  EXPECT_THROW(toFixed4("922337203685478"), ConversionError);
}

TEST(TextReader, EndOfFileYieldsEmptyLinesAndEndsLists) {
  TextReader r("f", {"[List]", "1", "2"});
  r.readLine();
  ASSERT_TRUE(r.headerMatches("[List]"));
  int n = 0;
  while (r.nextListLine()) ++n;  // no "#": the list ends with the file
  EXPECT_EQ(n, 2);
  EXPECT_TRUE(r.eof());
  r.readLine();
  EXPECT_EQ(r.currentLine, "");
}

TEST(TextReader, HeaderMatchesByPrefixExceptWholeLineHeaders) {
  TextReader r("f", {"[Disp] comment", "[Stops]", "[Stops] comment", "[EngineRate]",
                     "[EngineRate]x", "[Disp"});
  r.readLine();
  EXPECT_TRUE(r.headerMatches("[Disp]"));
  r.readLine();
  // The second argument is the header's length plus one and demands that the header fill the whole
  // line, so "[Stops] comment" fails where the plain prefix test would pass.
  EXPECT_TRUE(r.headerMatches("[Stops]", 8));
  r.readLine();
  EXPECT_FALSE(r.headerMatches("[Stops]", 8));
  r.readLine();
  EXPECT_TRUE(r.headerMatches("[EngineRate]", 13));
  r.readLine();
  EXPECT_FALSE(r.headerMatches("[EngineRate]", 13));
  r.readLine();
  EXPECT_FALSE(r.headerMatches("[Disp]"));
}

TEST(TextReader, ListEndAndSkippedLines) {
  // Only a "#" at the start marks a list end, and ";" marks a skipped line; lineNumber counts the
  // lines read so far from 1.
  TextReader r("f", {"#end", ";x", "x#"});
  r.readLine();
  EXPECT_TRUE(r.isListEnd());
  r.readLine();
  EXPECT_TRUE(r.isSkipped());
  EXPECT_FALSE(r.isListEnd());
  r.readLine();
  EXPECT_FALSE(r.isListEnd());
  EXPECT_EQ(r.lineNumber(), 3);
}

}  // namespace
}  // namespace rv
