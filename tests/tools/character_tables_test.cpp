// The character table builder, the pair-list tidying and the Simplified-to-Traditional conversion.
#include <gtest/gtest.h>

#include "ToolFolder.h"
#include "tools/WebTextDownloader.h"

namespace lantai {
namespace {

using testing::ToolFolder;

// Each test gets its own folder and runs the tool's tasks inside it. The capture is declared after
// the folder, so it ends before the folder is removed, and it gathers the log of every run in a
// test.
class CharacterTables : public ::testing::Test {
 protected:
  int run(const std::string& task) {
    // The relative roots resolve inside the work folder, which ToolFolder made the current
    // directory, so tasks read and write "res" and "pkg" there.
    return folder.run(
        {"--set", "resourcesRoot=res", "--set", "packagedResources=pkg", "--set", "pageDelay=0", task});
  }
  ToolFolder folder;
  Log::Capture log;
};

TEST_F(CharacterTables, ListsThatAgreeEverywhereGiveThePackagedPairs) {
  // The newlines and the leading space are trimmed before pairing; otherwise the characters would
  // be paired off by one. Pairs such as 東,東 are logged but not written, so only the packaged pairs
  // remain. 門 has no partner and is dropped.
  folder.write("res/cnt.txt", "\n東西南北\n");
  folder.write("res/cns.txt", " 東西南北");
  folder.write("pkg/common/chars.txt", "書,书\r\n\r\n車,车\r\n門\n");
  ASSERT_EQ(run("buildAllCNCharacters"), 0);
  EXPECT_EQ(folder.read("res/chars.txt"), "書,书\n車,车\n");
  EXPECT_TRUE(log.contains(" 1 : 東,東"));
  EXPECT_TRUE(log.contains(" 4 : 北,北"));
  EXPECT_TRUE(log.contains("cnCharTable.Count 2 saved"));
}

TEST_F(CharacterTables, PackagedTableWinsAndKeysKeepTheirFirstOrder) {
  // The lists give 書, 乾 and 馬, and the second 書 adds no line. The packaged 乾,乾 then replaces 干 in
  // place, and 門 is new and goes to the end, which makes four.
  folder.write("res/cnt.txt", "書乾馬書");
  folder.write("res/cns.txt", "书干马书");
  folder.write("pkg/common/chars.txt", "門,门\n乾,乾\n");
  ASSERT_EQ(run("buildAllCNCharacters"), 0);
  EXPECT_EQ(folder.read("res/chars.txt"), "書,书\n乾,乾\n馬,马\n門,门\n");
  EXPECT_TRUE(log.contains("cnCharTable.Count 4 saved"));
}

// Editors put a byte-order mark in front of UTF-8 files; it is not a character of the lists or the table
// (it would make the lists' lengths differ, or the table's first pair start with it).
TEST_F(CharacterTables, AByteOrderMarkIsNotPartOfAList) {
  constexpr const char* kBom = "\xEF\xBB\xBF";
  folder.write("res/cnt.txt", std::string(kBom) + "書車");
  folder.write("res/cns.txt", std::string(kBom) + "书车");
  folder.write("pkg/common/chars.txt", std::string(kBom) + "門,门\n");
  ASSERT_EQ(run("buildAllCNCharacters"), 0);
  EXPECT_EQ(folder.read("res/chars.txt"), "書,书\n車,车\n門,门\n");
  EXPECT_TRUE(log.contains(" 1 : 書,书"));

  folder.write("pkg/common/cnt_cns.txt", std::string(kBom) + "書→书\n");
  ASSERT_EQ(run("buildCNCharacters"), 0);
  EXPECT_EQ(folder.read("res/cnt_cns.txt"), "書,书\n");
}

TEST_F(CharacterTables, ListsOfDifferentLengthsWriteNothing) {
  folder.write("res/cnt.txt", "書車馬");
  // Three characters against two: the pairs up to the shorter length are still logged, but nothing
  // is saved. The task ends with status 0, unlike the missing file in the next test.
  folder.write("res/cns.txt", "书车");
  folder.write("pkg/common/chars.txt", "書,书\n");
  ASSERT_EQ(run("buildAllCNCharacters"), 0);
  EXPECT_TRUE(log.contains("cnt.Length 3 cns.Length 2"));
  EXPECT_TRUE(log.contains(" 2 : 車,车"));
  EXPECT_FALSE(folder.exists("res/chars.txt"));
}

TEST_F(CharacterTables, MissingListEndsTheBuilderWithAFileError) {
  folder.write("res/cnt.txt", "書");
  folder.write("pkg/common/chars.txt", "書,书\n");
  EXPECT_EQ(run("buildAllCNCharacters"), 1);
  EXPECT_TRUE(log.containsSubstring("cns.txt"));
  EXPECT_FALSE(folder.exists("res/chars.txt"));
}

TEST_F(CharacterTables, PairListsAreTidied) {
  // The blanks around the arrow and at the line ends go, the arrow becomes a comma, and CR LF
  // becomes LF.
  folder.write("pkg/common/cnt_cns.txt", "書 → 书\n 車→ 车 \r\n");
  ASSERT_EQ(run("buildCNCharacters"), 0);
  EXPECT_EQ(folder.read("res/cnt_cns.txt"), "書,书\n車,车\n");

  // This task reads its list from "res" and writes the result over it. Both "=" and "|" turn into
  // a comma, and a line without a separator is kept.
  folder.write("res/cns_cnt.txt", "书=書\n车|車\nx\n");
  ASSERT_EQ(run("buildCNSCNTTable"), 0);
  EXPECT_EQ(folder.read("res/cns_cnt.txt"), "书,書\n车,車\nx\n");
}

TEST_F(CharacterTables, SimplifiedTextBecomesTraditionalThroughTheReversedTable) {
  folder.write("pkg/common/chars.txt", "書,书\n車,车\n");
  // The next calls bypass run and its --set options, so the setting is assigned directly.
  WebTextDownloader::settings.packagedResources = folder.work + "/pkg";
  const WebTextDownloader::CharTable table = WebTextDownloader::loadReversedCharTable();
  // The pair 書,书 is read backwards, as 书 to 書. Characters without a pair, such as 我, and the ASCII
  // text stay.
  EXPECT_EQ(WebTextDownloader::chineseTraditionalString("我的书和车, abc 书", table), "我的書和車, abc 書");
  EXPECT_EQ(WebTextDownloader::chineseTraditionalString("书", {}), "书");

  // 读 and 马 have no pair in this table and stay Simplified, while 书 and 车 change. The ideographic
  // spaces that indent the paragraph must survive.
  folder.write("pkg/jpm/book/page_1.txt", "\u3000\u3000读书。\n");
  folder.write("pkg/jpm/book/page_2.txt", "车马");
  ASSERT_EQ(run("buildJpmContents"), 0);
  EXPECT_EQ(folder.read("res/book/jpm/page_1.txt"), "\u3000\u3000读書。\n");
  EXPECT_EQ(folder.read("res/book/jpm/page_2.txt"), "車马");
  EXPECT_TRUE(log.contains("[buildJpmContents] page 2 saved"));
}

}  // namespace
}  // namespace lantai
