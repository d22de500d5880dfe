// Traditional-to-Simplified conversion, the caption table and the numerals.
#include <gtest/gtest.h>

#include "StateFixture.h"
#include "base/Log.h"
#include "base/Utf.h"

namespace lantai::test {
namespace {

// Adds nothing to StateTest but the suite name. The tests share StaticData's static tables, so a
// test sets the device language and the resource text first, then loads, and only then checks.
class TextServicesTest : public StateTest {};

TEST_F(TextServicesTest, EnglishDeviceLeavesTheCharacterTableEmpty) {
  writeResource("common/chars.txt", "書,书\n");
  writeResource("common/lans.txt", "resume;繼續閱讀\n");
  Runtime::setDeviceLanguage("English");
  // A pair put in by hand shows that the load clears the table even when the language gives it
  // nothing to fill in. If the pair survived, "書x" would come out as "書y" below.
  StaticData::cnCharTable[U'x'] = U'y';
  StaticData::loadCharTable();
  StaticData::loadLanTable();
  EXPECT_TRUE(StaticData::cnCharTable.empty());
  EXPECT_EQ(StaticData::chineseSimplifiedString("書x"), "書x");
  EXPECT_EQ(StaticData::localString("resume"), "繼續閱讀");
  EXPECT_EQ(StaticData::systemLanguage(), "English");
}

TEST_F(TextServicesTest, SimplifiedDeviceConvertsCharacterByCharacter) {
  writeResource("common/chars.txt", "書,书\n國,国\n");
  writeResource("common/lans.txt", "catalog;書庫\n");
  Runtime::setDeviceLanguage("ChineseSimplified");
  // The capture has to exist before the load, because the pair count is logged during
  // loadCharTable.
  Log::Capture log;
  StaticData::loadCharTable();
  StaticData::loadLanTable();
  EXPECT_TRUE(log.contains("cnCharTable Count 2"));
  // 書 and 國 have pairs and change. 讀 has none and stays Traditional, and the ASCII text passes
  // through untouched.
  EXPECT_EQ(StaticData::chineseSimplifiedString("讀書 ok, 書國!"), "讀书 ok, 书国!");
  EXPECT_EQ(StaticData::chineseSimplifiedString(""), "");
  EXPECT_EQ(StaticData::localString("catalog"), "书庫") << "only the table's characters change";
  // A key the table lacks is shown as itself, unconverted.
  EXPECT_EQ(StaticData::localString("書"), "書");

  // The language is read at every use by localString; the character table only on the next load.
  Runtime::setDeviceLanguage("ChineseTraditional");
  // The Traditional text comes back without a reload, so lanTable must keep the file's own text
  // and localString must convert on the way out, not when loading.
  EXPECT_EQ(StaticData::localString("catalog"), "書庫");
  // chineseSimplifiedString goes by the loaded table alone: the pair from the earlier load still
  // applies although the device language is now Traditional.
  EXPECT_EQ(StaticData::chineseSimplifiedString("書"), "书");
}

TEST_F(TextServicesTest, TableFileFormat) {
  Runtime::setDeviceLanguage("ChineseSimplified");
  struct Case {
    const char* name;
    std::string text;
    std::unordered_map<char32_t, char32_t> expected;
  };
  // Empty pieces are dropped before the first two are taken: ",,書,,书,x" leaves 書, 书, x and gives 書
  // to 书. A line with fewer than two pieces left, such as "書" or ",", adds no pair.
  const Case cases[] = {
      {"LF", "書,书\n國,国\n", {{U'書', U'书'}, {U'國', U'国'}}},
      {"CR LF", "書,书\r\n國,国\r\n", {{U'書', U'书'}, {U'國', U'国'}}},
      {"CR", "書,书\r國,国", {{U'書', U'书'}, {U'國', U'国'}}},
      {"empty pieces and extra pieces", ",,書,,书,x\n\n\n國,国,y,z", {{U'書', U'书'}, {U'國', U'国'}}},
      {"later line replaces", "書,书\n書,x", {{U'書', U'x'}}},
      {"short lines skipped", "書\n,\n國,国", {{U'國', U'国'}}},
      {"first character of each piece", "書本,书本", {{U'書', U'书'}}},
      {"beyond the BMP maps the whole code point", "\xF0\xA0\x80\x80,\xE4\xB8\x80", {{U'\U00020000', U'一'}}},
  };
  for (const Case& c : cases) {
    // The cases rewrite one file and reload it, so comparing whole tables also shows that pairs of
    // the case before are gone.
    writeResource("common/chars.txt", c.text);
    StaticData::loadCharTable();
    EXPECT_EQ(StaticData::cnCharTable, c.expected) << c.name;
  }
}

TEST_F(TextServicesTest, CaptionFileFormat) {
  // The rules match the character table's, with ";" as separator: "catalog;;書庫;ignored" gives
  // catalog the text 書庫, "short" and ";" add nothing, and the second "resume" line replaces the
  // first.
  writeResource("common/lans.txt",
                "resume;繼續\r\ncatalog;;書庫;ignored\nshort\n;\nresume;繼續閱讀\nsmall;小;\n");
  // Comparing the whole map below fails if the load merges into old entries instead of replacing
  // them.
  StaticData::lanTable["stale"] = "x";
  StaticData::loadLanTable();
  const std::map<std::string, std::string> expected = {
      {"resume", "繼續閱讀"}, {"catalog", "書庫"}, {"small", "小"}};
  EXPECT_EQ(StaticData::lanTable, expected);
}

// The test writes neither file. Loading must still succeed, after which a caption falls back to
// its key and a conversion returns its input.
TEST_F(TextServicesTest, MissingResourcesLeaveTablesEmpty) {
  Runtime::setDeviceLanguage("ChineseSimplified");
  StaticData::loadCharTable();
  StaticData::loadLanTable();
  EXPECT_TRUE(StaticData::cnCharTable.empty());
  EXPECT_TRUE(StaticData::lanTable.empty());
  EXPECT_EQ(StaticData::localString("resume"), "resume");
  EXPECT_EQ(StaticData::chineseSimplifiedString("書"), "書");
}

// Long texts go through the flat table, short ones through the map; both must agree with a plain
// per-character conversion, also after the map is changed directly.
TEST_F(TextServicesTest, LongAndShortTextsConvertAlike) {
  // The plain model to compare with: one pass, one lookup for a code point, and the replacement is
  // not looked up again. It reads cnCharTable at each call, so it follows the assignments further
  // down.
  auto reference = [](const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
      const size_t start = i;
      const char32_t cp = utf::next(s, i);
      const auto it = StaticData::cnCharTable.find(cp);
      // utf::next moves i past what it read and gives U+FFFD for invalid bytes, but a real U+FFFD
      // in the text decodes to the same value. Comparing the source bytes with its encoding, EF BF
      // BD, tells the two apart.
      if (cp == 0xFFFD && s.compare(start, 3, "\xEF\xBF\xBD") != 0)
        out.append(s, start, i - start);  // invalid bytes are kept as they are
      else if (it != StaticData::cnCharTable.end())
        utf::append(out, it->second);
      else
        out.append(s, start, i - start);
    }
    return out;
  };
  // Mixes encoded lengths of one to four bytes with broken input: FF can't occur in UTF-8, and E6
  // 9B is a three-byte sequence cut short by the space after it.
  std::string unit = "話說天下大勢，分久必合，合久必分。abc 123 \xFF\xE6\x9B \xF0\xA0\x80\x80 é 書\n";
  std::string longText;
  while (longText.size() < 40000) longText += unit;

  // In the second table 話 becomes "a" while "a" becomes 說, so a converter that ran over its own
  // output would turn 話 into 說 and differ from the reference. The three tables hold four pairs
  // each, so size alone can't tell them apart.
  const std::vector<std::unordered_map<char32_t, char32_t>> tables = {
      {{U'話', U'话'}, {U'說', U'说'}, {U'勢', U'势'}, {U'書', U'书'}},
      // Replacements that change the encoded length, ASCII keys and a key beyond the BMP.
      {{U'話', U'a'}, {U'a', U'說'}, {U'\U00020000', U'一'}, {U'é', U'\U00020001'}},
      // Same size as the first table, different values: a stale flat table would be caught here.
      {{U'話', U'x'}, {U'說', U'y'}, {U'勢', U'z'}, {U'書', U'w'}},
  };
  for (const auto& table : tables) {
    // The table is assigned directly, with no load call in between, so the conversion itself has
    // to notice the change.
    StaticData::cnCharTable = table;
    EXPECT_EQ(StaticData::chineseSimplifiedString(longText), reference(longText));
    EXPECT_EQ(StaticData::chineseSimplifiedString(unit), reference(unit));
  }
  // Back to the first table, whose pairs swap one UTF-16 unit for one. The second would not keep
  // the length: é takes one unit and U+20001 takes two.
  StaticData::cnCharTable = tables[0];
  const std::string converted = StaticData::chineseSimplifiedString(longText);
  EXPECT_EQ(utf::utf16Length(converted), utf::utf16Length(longText));
  EXPECT_NE(converted.find("话说天下大势"), std::string::npos);
}

TEST_F(TextServicesTest, PackagedCharacterTable) {
  // The root must point to the packaged resources before either load, or the tables would be read
  // from the previous root.
  ResourceStore::setRoot(LANTAI_RESOURCES_DIR);
  Runtime::setDeviceLanguage("ChineseSimplified");
  StaticData::loadCharTable();
  EXPECT_GT(StaticData::cnCharTable.size(), 2000u);
  EXPECT_EQ(StaticData::chineseSimplifiedString("書國後麼"), "书国后么");
  EXPECT_EQ(StaticData::chineseSimplifiedString("三國演義"), "三国演义");
  // With both sides below 0x10000, a replacement takes one UTF-16 unit like the character it
  // replaces, so converting with this table keeps a text's UTF-16 length.
  for (const auto& [from, to] : StaticData::cnCharTable) {
    EXPECT_LT(from, 0x10000u);
    EXPECT_LT(to, 0x10000u);
  }

  // Every caption key has a Traditional text in the packaged caption table.
  StaticData::loadLanTable();
  for (const char* key :
       {"clicktoget", "clicktoread", "downloading", "clicktoupdate", "downloadfailedretry", "linespace",
        "tight", "loose", "sidespace", "small", "big", "resume", "catalog", "newbook"}) {
    // Checked first because localString returns the key itself when there is no entry. The
    // assertion ends the test at the first missing key and names it.
    ASSERT_TRUE(StaticData::lanTable.count(key)) << key;
    EXPECT_NE(StaticData::localString(key), key);
  }
  EXPECT_EQ(StaticData::localString("resume"), "继续阅读");
  Runtime::setDeviceLanguage("English");
  EXPECT_EQ(StaticData::localString("resume"), "繼續閱讀");
}

// Uses no fixture, as the numerals need neither tables nor a language. The array index is the
// number: 1 to 12 have numerals, while 0, 13 and -1 probe just outside the range and give an empty
// string.
TEST(NumToCharacter, Numerals) {
  const char* expected[] = {"",   "一", "二", "三", "四",   "五",   "六",
                            "七", "八", "九", "十", "十一", "十二", ""};
  for (int n = 0; n <= 13; ++n) EXPECT_EQ(StaticData::numToCharacter(n), expected[n]) << n;
  EXPECT_EQ(StaticData::numToCharacter(-1), "");
}

}  // namespace
}  // namespace lantai::test
