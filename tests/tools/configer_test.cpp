// The batch settings file and the command-line forms of Configer.
#include <gtest/gtest.h>

#include "ToolFolder.h"
#include "tools/Configer.h"

namespace lantai {
namespace {

using testing::ToolFolder;

// Settings that load() misses keep their defaults, so bytes left on the front of the first key
// would show as bookName still being "gbshz" while endPageIndex reads 7.
TEST(Configer, AByteOrderMarkDoesNotHideTheFirstSetting) {
  ToolFolder folder;
  // The mark stands in a literal of its own because "b" is a hex digit: written together, "\xBF"
  // would run on into the "b" of bookName.
  files::writeText(folder.root + "/cfg.txt",
                   "\xEF\xBB\xBF"
                   "bookName=hlm\nendPageIndex=7\n");
  Configer::load();
  EXPECT_EQ(Configer::bookName, "hlm");
  EXPECT_EQ(Configer::endPageIndex, 7);
}

TEST(Configer, LoadReadsSettingsAndRewritesTheFileWithoutComments) {
  ToolFolder folder;
  files::writeText(folder.root + "/cfg.txt",
                   "// batch settings\r\n"
                   "bookName=hlm\r\n"
                   "rootUrl=http://127.0.0.1:8080/hlm/{0}.htm\r\n"
                   "// the page walk\n"
                   "startPageIndex=3\n"
                   "endPageIndex=120\n"
                   "startSavePageIndex=x12\n"  // not a number: keeps the default
                   "pageIndexPad=3\n"
                   "downloadType=1\n"
                   "pageUrl=http://127.0.0.1/q?a=b\n"  // a value holding "=" reads as empty
                   "pageName=index.htm\n"
                   "pageSaveName=\n"
                   "unknownKey=5\n");
  // load() both parses the file and writes it back, so the settings and the new file are checked
  // after this one call.
  Configer::load();
  EXPECT_EQ(Configer::bookName, "hlm");
  EXPECT_EQ(Configer::rootUrl, "http://127.0.0.1:8080/hlm/{0}.htm");
  EXPECT_EQ(Configer::startPageIndex, 3);
  EXPECT_EQ(Configer::endPageIndex, 120);
  EXPECT_EQ(Configer::startSavePageIndex, 1);
  EXPECT_EQ(Configer::pageIndexPad, 3);
  EXPECT_EQ(Configer::downloadType, 1);
  EXPECT_EQ(Configer::pageUrl, "");
  EXPECT_EQ(Configer::pageName, "index.htm");
  EXPECT_EQ(Configer::pageSaveName, "");
  // The file is written from the settings in effect, in a fixed order: "x12" has become 1, pageUrl
  // has lost its text, and the comments and unknownKey are gone.
  EXPECT_EQ(files::readText(folder.root + "/cfg.txt"),
            "-----BasicInfo------------\n"
            "startPageIndex=3\n"
            "endPageIndex=120\n"
            "startSavePageIndex=1\n"
            "pageIndexPad=3\n"
            "downloadType=1\n"
            "bookName=hlm\n"
            "rootUrl=http://127.0.0.1:8080/hlm/{0}.htm\n"
            "pageUrl=\n"
            "pageName=index.htm\n"
            "pageSaveName=\n");
}

// The settings are shared by the whole process, so these defaults hold only if nothing that an
// earlier test loaded survives.
TEST(Configer, MissingFileIsCreatedWithTheDefaults) {
  ToolFolder folder;
  Configer::load();
  EXPECT_EQ(Configer::bookName, "gbshz");
  EXPECT_EQ(Configer::endPageIndex, 50);
  EXPECT_EQ(
      files::readText(folder.root + "/cfg.txt"),
      "-----BasicInfo------------\nstartPageIndex=1\nendPageIndex=50\nstartSavePageIndex=1\npageIndexPad=2\n"
      "downloadType=0\nbookName=gbshz\nrootUrl=\npageUrl=\npageName=\npageSaveName=\n");
}

// The cases fit a split at every "=" that drops empty pieces and gives a value only when two
// remain: "bookName==hlm" leaves two, "rootUrl=a=b" leaves three and gives "".
TEST(Configer, LineValues) {
  struct Case {
    const char* line;
    const char* value;
  } cases[] = {
      {"bookName=hlm", "hlm"}, {"bookName=", ""},        {"bookName==hlm", "hlm"},
      {"rootUrl=a=b", ""},     {"bookName=hlm=", "hlm"}, {"plain", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Configer::lineStrValue(c.line), c.value) << c.line;
}

// One or two dashes are accepted, ".txt" is added only where it is lacking, and a relative folder
// in the value is kept.
TEST(Configer, ConfigArgumentNamesTheFile) {
  Configer::reset();
  Configer::commandLine = {"/usr/bin/webtext", "-config=batch", "downloadpages"};
  Configer::loadCmdArguments();
  EXPECT_EQ(Configer::fileName, "batch.txt");
  Configer::commandLine = {"webtext", "--config=../other.txt"};
  Configer::loadCmdArguments();
  EXPECT_EQ(Configer::fileName, "../other.txt");
  // The file name and the command line outlive this test, so both are put back for the next one.
  Configer::reset();
  Configer::commandLine.clear();
}

// The pieces between dashes are also split at blanks, which is how pageIndexPad=0 is read without
// a dash of its own; "noise" has no "=" and changes nothing.
TEST(Configer, SettingsFromOneString) {
  Configer::reset();
  Configer::loadCmdString("-bookName=xyj -startPageIndex=5 --endPageIndex=9 pageIndexPad=0 noise");
  EXPECT_EQ(Configer::bookName, "xyj");
  EXPECT_EQ(Configer::startPageIndex, 5);
  EXPECT_EQ(Configer::endPageIndex, 9);
  EXPECT_EQ(Configer::pageIndexPad, 0);
  // The cut at every "-" splits a value that holds one.
  Configer::loadCmdString("-bookName=a-b");
  EXPECT_EQ(Configer::bookName, "a");

  // The program name, "--set" and "x=1" name no setting and must not stop the two arguments behind
  // them from being read.
  Configer::commandLine = {"webtext", "--set", "x=1", "-pageName=p.htm", "-downloadType=2"};
  Configer::loadCmdArgumentsSuffix();
  EXPECT_EQ(Configer::pageName, "p.htm");
  EXPECT_EQ(Configer::downloadType, 2);
  Configer::reset();
  Configer::commandLine.clear();
}

}  // namespace
}  // namespace lantai
