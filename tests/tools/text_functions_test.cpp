// The text functions the site tasks cut pages with.
#include <gtest/gtest.h>

#include "base/Log.h"
#include "tools/WebTextDownloader.h"

namespace lantai {
namespace {

using D = WebTextDownloader;

// The signs put a whole page on one line for cutting: ① stands for U+2000, ★ for a newline and ✸
// for U+3000. The way back is exact only for text that holds none of these signs itself.
TEST(TextFunctions, WhiteSpacePlaceholdersRoundTrip) {
  const std::string text = "第一回\u2000開卷\n\u3000\u3000正文。\n\u3000次行\u2000。";
  const std::string marked = D::replaceWhiteSpace(text);
  EXPECT_EQ(marked, "第一回①開卷★✸✸正文。★✸次行①。");
  EXPECT_EQ(D::restoreWhiteSpace(marked), text);
}

// Each round removes from the first "<" to the first ">", and it ends when either is missing or
// the ">" comes first. In "<a<b>x" one round therefore takes "<a<b>" at once.
TEST(TextFunctions, RemoveHtmlQuote) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"他<b>大</b>笑。", "他大笑。"},
      {"<p class=\"a\">一<br />二</p>", "一二"},
      {"a > b <i>c</i>", "a > b <i>c</i>"},  // a ">" before the first tag stops the stripping
      {"<i>c</i> a > b", "c a > b"},         // ... also when it comes later, once it is the first ">"
      {"無標記", "無標記"},
      {"未閉<合", "未閉<合"},
      {"<a<b>x", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(D::removeHtmlQuote(c.in), c.out) << c.in;
}

// The character 批 inside the brackets decides: 眉批 and 夾批 go, 注 stays.
TEST(TextFunctions, RemovePiZhuRemovesOnlyCommentaryPassages) {
  Log::Capture log;
  EXPECT_EQ(D::removePiZhu("甲【眉批：妙】乙【注：地名】丙【夾批】丁"), "甲乙【注：地名】丙丁");
  EXPECT_TRUE(log.contains("removed pi zhu : 【眉批：妙】"));
  EXPECT_TRUE(log.contains("removed pi zhu : 【夾批】"));
  // Exactly two lines, so a passage that is kept is not logged.
  EXPECT_EQ(log.lines().size(), 2u);

  EXPECT_EQ(D::removePiZhu("沒有方括號的文字"), "沒有方括號的文字");
  // An unclosed bracket ends the scan: what follows stays.
  EXPECT_EQ(D::removePiZhu("甲【批】乙【批未完"), "甲乙【批未完");
}

// The note brackets are still character references here, and a note goes together with both of
// them; one without its closing reference stays whole.
TEST(TextFunctions, RemoveZhuShi) {
  EXPECT_EQ(D::removeZhuShi("天&#91;1&#93;地&#91;23&#93;。"), "天地。");
  EXPECT_EQ(D::removeZhuShi("天&#91;1&#93;地&#91;2"), "天地&#91;2");
  EXPECT_EQ(D::removeZhuShi("無注"), "無注");
}

TEST(TextFunctions, ChapterContentCutsOneStory) {
  const std::string page =
      "<h2><span id=\"甲\"><span>甲</span></span></h2>★<p>一<sup id=\"r\"><a>[1]</a></sup>二<span "
      "class=\"k\">三</span>"
      "<u>四</u>★</p>★<h2><span id=\"乙\"><span>乙</span></span></h2>★<p>五★</p>";
  // The note in the sup element goes with its content, while span and u lose only their tags; the
  // ★ signs are dropped as well.
  EXPECT_EQ(D::chapterContent(page, 0), "一二三四");
  // The offset selects the story: the search starts inside the second headline, so the first story
  // is passed over.
  EXPECT_EQ(D::chapterContent(page, page.find("乙")), "五");
  // An offset at the very end is allowed and gives an empty text, as does a page without a
  // headline.
  EXPECT_EQ(D::chapterContent(page, page.size()), "");
  EXPECT_EQ(D::chapterContent("no story here", 0), "");
}

}  // namespace
}  // namespace lantai
