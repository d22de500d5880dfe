// Stage 4 of the splitter: the title block gives the book's own title and author, and the front matter
// before the first chapter gives the description and the opening chapters, nothing of it lost.
#include <gtest/gtest.h>

#include "import/ContentsLists.h"
#include "import/FrontMatter.h"
#include "import/NovelLines.h"

namespace lantai::test {
namespace {

// Two U+3000 spaces and 68 more characters, 70 in all, on one line. The opening cases depend on
// this length, since they repeat the paragraph until the description can no longer hold it.
const std::string kProse =
    "\u3000\u3000話說天下大勢，分久必合，合久必分。卻說那人聽了，心中大喜，便與眾人商議。次日天明，眾將各引本"
    "部人馬"
    "出城。且說城中百姓聞知此事，無不驚恐。";

// The result is read after the text and its lines are gone, so it must not refer into either of
// them.
FrontMatter frontOf(const std::string& text) {
  const NovelLines lines(text);
  return readFrontMatter(lines, markContents(lines), 0, lines.size());
}

TEST(FrontMatterTest, TitleAndAuthorComeFromTheTitleBlock) {
  struct Case {
    const char* name;
    std::string head;
    const char* title;
    const char* author;
  };
  // An empty author means that none may be reported, even where 作者： is present but a sentence
  // follows it. In the number and poem cases a short line stands after the blank line that closes
  // the block, and it must not displace the title.
  const std::vector<Case> cases = {
      {"作者：", "三國演義\n作者：羅貫中\n", "三國演義", "羅貫中"},
      {"《》 and 著", "《三國演義》\n羅貫中 著\n", "三國演義", "羅貫中"},
      {"a dynasty before the author", "三國演義\n（明）羅貫中 著\n", "三國演義", "羅貫中"},
      {"清 … 著", "三國演義\n清 羅貫中 著\n", "三國演義", "羅貫中"},
      {"撰 on the title's line", "三國演義　　羅貫中 撰\n", "三國演義", "羅貫中"},
      {"編次", "三國演義\n\n羅貫中 編次\n", "三國演義", "羅貫中"},
      {"a number after the block is no title", "三國演義\n作者：羅貫中\n\n一\n", "三國演義", "羅貫中"},
      {"a poem's title is no title", "三國演義\n羅貫中 著\n\n西江月\n", "三國演義", "羅貫中"},
      {"a file that names nobody", "三國演義\n", "三國演義", ""},
      {"a sentence is no author", "三國演義\n作者生於元末，曾從張士誠，後隱居著書，寫成此書。\n", "三國演義",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FrontMatter f = frontOf(c.head + "\n" + kProse + "\n");
    EXPECT_EQ(f.titleBlock.title, c.title);
    EXPECT_EQ(f.titleBlock.author, c.author);
  }
}

TEST(FrontMatterTest, FrontMatterOpensTheBookInItsOrder) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> openings;
  };
  const std::string p = kProse + "\n";
  // Two unlabelled paragraphs, about 140 characters, must fit the description and open nothing;
  // six, about 420, must give a 序. A change to the description's limit has to stay between these
  // two.
  const std::vector<Case> cases = {
      {"a series of prefaces",
       "書名\n\n校點記\n" + p + p + "序一\n" + p + "序二\n" + p + "答問\n" + p,
       {"校點記", "序一", "序二", "答問"}},
      {"凡例, 弁言, 引起", "書名\n\n凡例\n" + p + "弁言\n" + p + "引起\n" + p, {"凡例", "弁言", "引起"}},
      {"unlabelled prose the description cannot hold is a 序", "書名\n\n" + p + p + p + p + p + p, {"序"}},
      {"unlabelled prose the description holds whole", "書名\n\n" + p + p, {}},
      {"a short description opens nothing", "書名\n\n簡介\n　　一部好書。\n", {}},
      {"a contents list opens nothing", "書名\n\n目錄\n第一回　甲\n第二回　乙\n第三回　丙\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FrontMatter f = frontOf(c.text);
    std::vector<std::string> titles;
    for (const auto& o : f.openings) titles.push_back(o.title);
    EXPECT_EQ(titles, c.openings);
    // Wherever openings are found the description must have text too. With no openings an empty
    // description passes, so the contents-list case does not demand one.
    EXPECT_FALSE(f.description.empty() && !c.openings.empty());
  }
}

TEST(FrontMatterTest, ASecondBooksTitleBlockIsFound) {
  const std::string text =
      "《前書》\n作者：某甲\n\n" + kProse + "\n" + kProse + "\n\n\n《後書》\n作者：某乙\n\n" + kProse + "\n";
  const NovelLines lines(text);
  const auto contents = markContents(lines);
  const size_t at = findBookBreak(lines, contents, 1, lines.size());
  // SIZE_MAX means that no break was found; stopping here keeps it from being used as a line
  // index.
  ASSERT_NE(at, SIZE_MAX);
  EXPECT_EQ(lines.text(at), "《後書》");
  EXPECT_EQ(readTitleBlock(lines, contents, at, lines.size()).author, "某乙");
  // With the end set to the break itself nothing may be found, so the end is exclusive and the
  // first book's author line and prose are no break.
  EXPECT_EQ(findBookBreak(lines, contents, 1, at), SIZE_MAX);
}

}  // namespace
}  // namespace lantai::test
