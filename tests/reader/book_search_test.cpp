// The book search on its own: folding with the build's real character table, hit places against a plain
// reference search, stepping within a budget and waiting for chapters not read yet, the cap on kept hits,
// long and empty queries, and the context a hit is shown in.
#include "reader/BookSearch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "base/Log.h"
#include "base/Utf.h"
#include "platform/ResourceStore.h"
#include "state/StaticData.h"

namespace lantai {
namespace {

using Hit = BookSearch::Hit;
using Clock = BookSearch::Clock;

// Runs a search over the chapters to its end, as many steps as it takes.
BookSearch searchAll(const SearchFolding& folding, const std::string& query,
                     const std::vector<std::string>& book) {
  BookSearch s(folding, query, static_cast<int>(book.size()),
               [&book](int i) { return &book[static_cast<size_t>(i)]; });
  for (int i = 0; i < 100000 && !s.step(Clock::now() + std::chrono::seconds(1)); ++i) {
  }
  return s;
}

const SearchFolding& realFolding() {
  static const SearchFolding folding = [] {
    ResourceStore::setRoot(LANTAI_RESOURCES_DIR);
    auto pairs = StaticData::loadCharPairs();
    ResourceStore::setRoot("");
    return SearchFolding(pairs);
  }();
  return folding;
}

TEST(BookSearchTest, TraditionalSimplifiedWidthAndCaseFoldAsOne) {
  const SearchFolding& folding = realFolding();
  ASSERT_EQ(folding.fold(U'\u5289'), U'\u5218') << "the character table is loaded: 劉 folds to 刘";
  struct Case {
    const char* query;
    const char* text;
    int hits;
  } cases[] = {
      {"刘备", "玄德姓劉名備，劉備字玄德。", 1},
      {"劉備", "刘备字玄德，又见刘备。", 2},
      {"劉备", "劉備", 1},  // mixed forms in the query too
      {"三顧茅廬", "於是三顾茅庐，乃见孔明。", 1},
      {"ABC", "ａｂｃ and Abc", 2},
      {"ｘｙ", "xy XY", 2},
      {"！？", "何也!?何也！？", 2},
      {"  劉備　", "劉備", 1},  // white space around the query is not searched for
      {"關羽", "张飞", 0},
      {"。。", "。。。。。", 2},  // occurrences never overlap
  };
  for (const Case& c : cases) {
    const BookSearch s = searchAll(folding, c.query, {c.text});
    EXPECT_TRUE(s.done());
    EXPECT_EQ(s.hitCount(), c.hits) << c.query << " in " << c.text;
  }
}

// The reference: every non-overlapping occurrence of the folded query in the folded text, left to right.
std::vector<int32_t> naiveOffsets(const SearchFolding& f, const std::string& query, const std::string& text) {
  const std::u32string q = f.fold(utf::trim(query));
  const std::u32string t = f.fold(text);
  std::vector<int32_t> out;
  if (q.empty()) return out;
  for (size_t at = t.find(q); at != std::u32string::npos; at = t.find(q, at + q.size()))
    out.push_back(static_cast<int32_t>(at));
  return out;
}

TEST(BookSearchTest, HitPlacesMatchAPlainSearchOnRandomTexts) {
  // A small alphabet with two forms of one character and full-width letters: many partial matches, the
  // cases a prefix table gets wrong.
  const SearchFolding folding({{U'\u5289', U'\u5218'}});  // 劉 -> 刘
  const std::vector<std::string> alphabet = {"a", "b", "\xEF\xBD\x81", "\xE5\x8A\x89", "\xE5\x88\x98", "\n"};
  std::mt19937 rng(20);
  auto randomText = [&](size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += alphabet[rng() % alphabet.size()];
    return s;
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> book = {randomText(200), randomText(3), randomText(150)};
    std::string query = randomText(1 + rng() % 4);
    if (query.find('\n') != std::string::npos || utf::trim(query).empty()) continue;
    const BookSearch s = searchAll(folding, query, book);
    std::vector<Hit> expected;
    int chaptersHit = 0;
    for (size_t c = 0; c < book.size(); ++c) {
      const std::vector<int32_t> offsets = naiveOffsets(folding, query, book[c]);
      chaptersHit += !offsets.empty();
      for (int32_t cp : offsets) {
        size_t b = 0;
        for (int32_t k = 0; k < cp; ++k) utf::next(book[c], b);
        size_t e = b;
        for (size_t k = 0; k < folding.fold(utf::trim(query)).size(); ++k) utf::next(book[c], e);
        expected.push_back({static_cast<int32_t>(c), static_cast<int32_t>(b), static_cast<int32_t>(e), cp});
      }
    }
    ASSERT_EQ(s.hits().size(), expected.size()) << "query " << query << " round " << round;
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(s.hits()[i].chapter, expected[i].chapter);
      EXPECT_EQ(s.hits()[i].byteBegin, expected[i].byteBegin);
      EXPECT_EQ(s.hits()[i].byteEnd, expected[i].byteEnd);
      EXPECT_EQ(s.hits()[i].codePointOffset, expected[i].codePointOffset);
    }
    EXPECT_EQ(s.chaptersWithHits(), chaptersHit);
  }
}

TEST(BookSearchTest, StepsWithinTheBudgetAndWaitsForChaptersNotReadYet) {
  const SearchFolding folding;
  // Four chapters of 20 000 characters, "xy" once at the end of each.
  std::vector<std::string> book(4, std::string(20000, 'a') + "xy");
  int read = 2;
  BookSearch s(folding, "xy", 4, [&](int i) { return i < read ? &book[static_cast<size_t>(i)] : nullptr; });

  // A deadline already passed: every step still gets on by a check interval, and no further.
  int steps = 0;
  while (!s.step(Clock::now()) && s.chaptersSearched() < 2) ++steps;
  EXPECT_GE(steps, 2 * 20000 / BookSearch::kCheckEvery - 1);
  EXPECT_LE(steps, 2 * 20000 / BookSearch::kCheckEvery + 2);
  // The chapters read are searched and their hits are there while the next one is not read.
  EXPECT_FALSE(s.step(Clock::now() + std::chrono::seconds(1)));
  EXPECT_FALSE(s.done());
  EXPECT_EQ(s.chaptersSearched(), 2);
  EXPECT_EQ(s.hitCount(), 2);

  Log::Capture log;
  read = 4;
  while (!s.step(Clock::now() + std::chrono::seconds(1))) {
  }
  EXPECT_EQ(s.hitCount(), 4);
  EXPECT_EQ(s.hits().back().chapter, 3);
  EXPECT_EQ(s.hits().back().codePointOffset, 20000);
  EXPECT_TRUE(log.contains("search \"xy\": 4 hits in 4 chapters"));
  EXPECT_TRUE(s.step(Clock::now()));
  EXPECT_EQ(log.count("search \"xy\": 4 hits in 4 chapters"), 1u) << "logged once";
}

TEST(BookSearchTest, EachChaptersTitleIsSearchedBeforeItsText) {
  const SearchFolding folding;
  const std::vector<std::string> titles = {"one xy", "two", "xy three xy"};
  const std::vector<std::string> texts = {"xy", "no", "a xy"};
  Log::Capture log;
  BookSearch s(
      folding, "xy", 3, [&](int i) { return &texts[static_cast<size_t>(i)]; },
      [&](int i) { return &titles[static_cast<size_t>(i)]; });
  while (!s.step(Clock::now() + std::chrono::seconds(1))) {
  }
  const std::vector<std::tuple<int, bool, int32_t>> expected = {
      {0, true, 4}, {0, false, 0}, {2, true, 0}, {2, true, 9}, {2, false, 2}};
  ASSERT_EQ(s.hits().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(s.hits()[i].chapter, std::get<0>(expected[i]));
    EXPECT_EQ(s.hits()[i].inTitle, std::get<1>(expected[i]));
    EXPECT_EQ(s.hits()[i].byteBegin, std::get<2>(expected[i]));
  }
  EXPECT_TRUE(log.contains("search \"xy\": 5 hits in 2 chapters")) << "a chapter counts once";
  // The context of a title hit is the title.
  EXPECT_EQ(BookSearch::context(titles[2], s.hits()[3]).before, "xy three ");
}

TEST(BookSearchTest, HugeLongEmptyAndMissingQueries) {
  const SearchFolding folding;
  {
    // More hits than the list keeps: the count goes on.
    Log::Capture log;
    const BookSearch s = searchAll(folding, "a", {std::string(BookSearch::kMaxHits + 500, 'a'), "a"});
    EXPECT_EQ(s.hitCount(), static_cast<int64_t>(BookSearch::kMaxHits + 501));
    EXPECT_EQ(s.hits().size(), BookSearch::kMaxHits);
    EXPECT_EQ(s.chaptersWithHits(), 2);
    EXPECT_TRUE(log.contains("search \"a\": 100501 hits in 2 chapters"));
  }
  {
    // A query of 10 000 characters, found where it stands whole and not where one differs.
    std::string q;
    for (int i = 0; i < 10000; ++i) q += i % 7 ? "\xE4\xB8\x80" : "\xE4\xBA\x8C";  // 一 and 二
    std::string near = q;
    near.replace(near.size() - 3, 3, "\xE4\xB8\x89");  // 三 at the end
    const BookSearch s = searchAll(folding, q, {"x" + q + "x", near, q + q});
    EXPECT_EQ(s.hitCount(), 3);
    EXPECT_EQ(s.hits()[0].byteBegin, 1);
    EXPECT_EQ(s.hits()[0].byteEnd, 1 + static_cast<int32_t>(q.size()));
    EXPECT_EQ(s.hits()[2].codePointOffset, 10000);
  }
  {
    Log::Capture log;
    for (const char* empty : {"", "   ", "\xE3\x80\x80\t"}) {
      BookSearch s(folding, empty, 3, [](int) { return nullptr; });
      EXPECT_TRUE(s.done());
      EXPECT_TRUE(s.step(Clock::now()));
      EXPECT_EQ(s.hitCount(), 0);
    }
    EXPECT_TRUE(log.lines().empty()) << "an empty query is no search";
  }
  {
    Log::Capture log;
    const BookSearch s = searchAll(folding, "%{0}\"", {"100%{0}\" of it", ""});
    EXPECT_EQ(s.hitCount(), 1);
    EXPECT_TRUE(log.contains("search \"%{0}\"\": 1 hits in 1 chapters")) << "the query is not a pattern";
  }
}

TEST(BookSearchTest, ContextAroundAHit) {
  const std::string indent = "\xE3\x80\x80\xE3\x80\x80";  // two ideographic spaces
  auto hitOf = [](const std::string& text, const std::string& word) {
    const size_t at = text.find(word);
    return Hit{0, static_cast<int32_t>(at), static_cast<int32_t>(at + word.size()), 0};
  };
  struct Case {
    std::string text;
    std::string word;
    int around;
    std::string before, match, after;
    bool cutBefore, cutAfter;
  } cases[] = {
      // Within its paragraph, without the indent.
      {"上一段\n" + indent + "玄德見孔明\n下一段", "孔明", 30, "玄德見", "孔明", "", false, false},
      // A third of the characters before it at most, the rest after.
      {"一二三四五六七八九十甲乙", "甲", 9, "八九十", "甲", "乙", true, false},
      {"甲一二三四五六七八九十", "甲", 6, "", "甲", "一二三四五", false, true},
      // A hit longer than the context is cut.
      {"甲一二三四五六七八九十", "甲一二三四五六七八九十", 4, "", "甲一二三", "", false, true},
  };
  for (const Case& c : cases) {
    const BookSearch::Context ctx = BookSearch::context(c.text, hitOf(c.text, c.word), c.around);
    EXPECT_EQ(ctx.before, c.before) << c.text;
    EXPECT_EQ(ctx.match, c.match) << c.text;
    EXPECT_EQ(ctx.after, c.after) << c.text;
    EXPECT_EQ(ctx.cutBefore, c.cutBefore) << c.text;
    EXPECT_EQ(ctx.cutAfter, c.cutAfter) << c.text;
  }
}

}  // namespace
}  // namespace lantai
