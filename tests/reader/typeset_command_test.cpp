// `pwpack typeset`, the built executable: every line of every page as one JSON object, laid out as the
// reading screen lays it out, with the configuration's defaults where a switch is not given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Files.h"
#include "base/Json.h"
#include "base/Utf.h"
#include "platform/RunCommand.h"

namespace lantai {
namespace {

// Both the command's input and, read back in the first test, the text its output must reproduce.
const std::string kDense = std::string(LANTAI_SOURCE_DIR) + "/tests/reader/data/dense.txt";

struct TypesetRun {
  int rc = 0;
  std::string out;
  // Filled only when rc is 0; after a failure, out alone tells what happened.
  std::vector<Json> rows;
};

// The output on stdout alone, or with what it says on stderr.
TypesetRun typeset(const std::string& args, bool messages = false) {
  TypesetRun r;
  const std::string exe = std::string(LANTAI_APPS_DIR) + "/pwpack/pwpack";
  // The parentheses keep the inner 2>/dev/null in force whatever redirection follows them. args
  // goes to the shell as it stands, so one string can carry several switches.
  r.out = testing::runCommand("(" + exe + " typeset " + args + (messages ? ")" : " 2>/dev/null)"), r.rc);
  size_t start = 0;
  while (r.rc == 0 && start < r.out.size()) {
    const size_t end = r.out.find('\n', start);
    // Without a final newline end is npos, and the oversized count makes substr take the rest; the
    // next step then ends the loop.
    const std::string line = r.out.substr(start, end - start);
    start = end == std::string::npos ? r.out.size() : end + 1;
    // A line that is not JSON is dropped here, and shows up as a gap in the line numbers or in the
    // joined text.
    if (auto j = Json::parse(line)) r.rows.push_back(*j);
  }
  return r;
}

TEST(TypesetCommand, PrintsEveryLineAsTheReaderSetsIt) {
  if (!files::isFile(std::string(LANTAI_APPS_DIR) + "/pwpack/pwpack")) GTEST_SKIP() << "pwpack not built";
  struct Case {
    const char* name;
    std::string args;
    // Rows scale with the width, 760 x 1080 / 800 = 1026; columns with the height, 1100 x 2340 /
    // 1280 = 2010.9375.
    float limit;  // the line's length at 1080 x 2340: 760 or 1100 design units
    bool flush;   // broken lines end at the limit
  };
  const Case cases[] = {
      {"rows, the rules by default", "--screen 1080x2340 --font-size 44", 1026, true},
      {"columns", "--screen 1080x2340 --font-size 58 --vertical 1", 2010.9375f, true},
      {"no rules", "--screen 1080x2340 --font-size 44 --rules 0", 1026, false},
      {"Simplified", "--screen 1080x2340 --font-size 58 --simplified", 1026, true},
  };
  const std::string text = files::readText(kDense);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TypesetRun r = typeset(kDense + " " + c.args);
    ASSERT_EQ(r.rc, 0) << r.out;
    ASSERT_GT(r.rows.size(), 10u);
    // Checked on the raw text, since looking members up by name would not reveal their order.
    EXPECT_EQ(r.out.substr(0, 19), "{\"page\":1,\"line\":1,") << "members in order";
    int page = 1, line = 0, ragged = 0;
    std::string joined;
    for (const Json& row : r.rows) {
      const int p = static_cast<int>(row.find("page")->asNumber());
      const int l = static_cast<int>(row.find("line")->asNumber());
      // Pages may only advance by one, and line numbers restart: the reset to 0 makes the first
      // line of a page 1.
      if (p != page) {
        EXPECT_EQ(p, page + 1);
        page = p;
        line = 0;
      }
      EXPECT_EQ(l, ++line);
      const float advance = static_cast<float>(row.find("advance")->asNumber());
      EXPECT_FLOAT_EQ(static_cast<float>(row.find("limit")->asNumber()), c.limit);
      EXPECT_LE(advance, c.limit + 0.01f);
      const bool end = row.find("paragraphEnd")->asBool();
      // A paragraph's last line may be short, so only lines broken inside a paragraph count.
      if (!end && advance < c.limit - 0.01f) ++ragged;
      joined += row.find("text")->asString();
      // Only paragraph ends give back a newline; broken lines join directly, as in the source.
      if (end) joined += "\n";
    }
    // Works both ways: without the rules at least one line must fall short.
    EXPECT_EQ(ragged == 0, c.flush) << ragged << " lines short of the limit";
    // Conversion to Simplified changes characters, so that output cannot equal the file.
    if (!c.args.ends_with("--simplified")) {
      EXPECT_EQ(joined, text) << "every character, in order";
    }
  }
}

TEST(TypesetCommand, RefusesWhatItCannotUse) {
  if (!files::isFile(std::string(LANTAI_APPS_DIR) + "/pwpack/pwpack")) GTEST_SKIP() << "pwpack not built";
  struct Case {
    std::string args;
    int rc;
    const char* says;
  };
  // A missing required switch exits with 2, an unusable value or file with 1.
  const Case cases[] = {
      {kDense + " --font-size 44", 2, "typeset needs --screen WxH"},
      {kDense + " --screen 1080x2340", 2, "typeset needs --font-size PX"},
      {kDense + " --screen 1080 --font-size 44", 1, "--screen must be WxH"},
      {kDense + " --screen 1080x2340 --font-size 0", 1, "--font-size must be a positive number"},
      {kDense + " --screen 1080x2340 --font-size 44 --rules 2", 1, "--rules must be 0 or 1"},
      {"/no/such/file.txt --screen 1080x2340 --font-size 44", 1, "no such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // Stderr is left open here because the refusals are looked for in the output.
    const TypesetRun r = typeset(c.args, true);
    EXPECT_EQ(r.rc, c.rc);
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace lantai
