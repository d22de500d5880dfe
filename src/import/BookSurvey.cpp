#include "import/BookSurvey.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_set>

#include "base/Format.h"
#include "base/Utf.h"
#include "import/Headings.h"
#include "import/NovelLines.h"

namespace lantai {
namespace {

constexpr size_t kMinChapter = 20;
constexpr size_t kMergedFactor = 6;
constexpr size_t kMergedMin = 10000;
constexpr size_t kMergedBooks = 8;
constexpr size_t kLostLine = 40;
constexpr size_t kLostPiece = 4;
constexpr size_t kHeadingLines = 2;
// The lines a file's title block can be in.
constexpr size_t kHeadLines = 10;

void appendCjk(std::string& out, std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const size_t at = i;
    if (isIdeograph(utf::next(s, i))) out.append(s.substr(at, i - at));
  }
}

std::string cjkCore(std::string_view s) {
  std::string out;
  appendCjk(out, s);
  return out;
}

template <typename F>
void forEachLine(std::string_view text, F&& f) {
  for (size_t start = 0; start < text.size();) {
    size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) nl = text.size();
    f(text.substr(start, nl - start));
    start = nl + 1;
  }
}

// The heading a chapter title ends its number part with: "第二卷　第三回\u2000名" -> 第三回.
bool titleHeading(const std::string& title, Heading& h) {
  std::string head = title.substr(0, title.find("\u2000"));
  const size_t level = head.rfind("\u3000");
  if (level != std::string::npos) head = head.substr(level + 3);
  return parseHeading(head, h) && h.number >= 0 && h.form != HeadingForm::Opener;
}

std::string familyKey(const Heading& h) {
  std::string key(1, static_cast<char>('0' + static_cast<int>(h.form)));
  utf::append(key, h.kind);
  return key;
}

std::string listed(const std::vector<std::string>& items) {
  std::string list;
  for (size_t i = 0; i < items.size() && i < 5; ++i) list += (i ? ", " : "") + items[i];
  return list;
}

// Every 第<numeral><kind> the source holds, anywhere in a line: numbers it has, so a skip over a number it
// never has is the source's own.
std::set<std::pair<std::string, long>> numbersInSource(std::string_view text) {
  std::set<std::pair<std::string, long>> out;
  forEachLine(text, [&](std::string_view line) {
    for (size_t p = line.find("第"); p != std::string_view::npos; p = line.find("第", p + 1)) {
      // A heading stands at the line's start or after a sentence or white space; 「（第二十七回）」 in a
      // preface's sentence only names one.
      if (p > 0) {
        size_t b = p - 1;
        while (b > 0 && (static_cast<unsigned char>(line[b]) & 0xC0) == 0x80) --b;
        size_t q = b;
        const char32_t before = utf::next(line, q);
        if (!isNovelSpace(before) && before != U'。' && before != U'！' && before != U'？' &&
            before != U'」' && before != U'』' && !isIdeograph(before))
          continue;
      }
      Heading h;
      // Only the first 20 code points past 第 can hold a heading's number part.
      std::string_view from = line.substr(p);
      size_t cut = 0;
      for (int n = 0; n < 20 && cut < from.size(); ++n) utf::next(from, cut);
      if (parseHeading(std::string(from.substr(0, cut)), h) && h.form == HeadingForm::Numbered &&
          h.number >= 0)
        out.insert({familyKey(h), h.number});
    }
  });
  return out;
}

void checkSizes(const NovelBook& book, const std::vector<size_t>& sizes, std::vector<std::string>& problems) {
  if (book.chapters.size() < 2)
    problems.push_back(format("{0} chapter(s), fewer than 2", book.chapters.size()));
  std::vector<std::string> small;
  for (size_t i = 0; i < sizes.size(); ++i)
    if (sizes[i] < kMinChapter) small.push_back(format("{0} ({1})", i + 1, book.chapters[i].title));
  if (!small.empty())
    problems.push_back(
        format("{0} chapter(s) with fewer than 20 CJK characters: {1}", small.size(), listed(small)));
  // Two books in one file are judged each by its own chapters: its title is the level of their titles.
  std::map<std::string, std::vector<size_t>> books;
  for (size_t i = 0; i < sizes.size(); ++i) {
    const std::string& title = book.chapters[i].title;
    const size_t level = title.find("\u3000");
    Heading h;
    const std::string label = level == std::string::npos ? "" : title.substr(0, level);
    books[label.empty() || parseHeading(label, h) ? "" : label].push_back(i);
  }
  std::vector<std::string> merged;
  size_t shownMedian = 0;
  for (const auto& [label, members] : books) {
    if (members.size() < kMergedBooks) continue;
    std::vector<size_t> sorted;
    for (size_t i : members) sorted.push_back(sizes[i]);
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
    const size_t median = sorted[sorted.size() / 2];
    for (size_t i : members)
      if (sizes[i] > kMergedMin && sizes[i] > kMergedFactor * median) {
        if (merged.empty()) shownMedian = median;
        merged.push_back(format("{0} ({1}, {2})", i + 1, book.chapters[i].title, sizes[i]));
      }
  }
  if (!merged.empty())
    problems.push_back(format("{0} chapter(s) over 6 times the median of {1} CJK characters: {2}",
                              merged.size(), shownMedian, listed(merged)));
}

void checkNumbers(const NovelBook& book, const std::string& source, std::vector<std::string>& problems) {
  // Per kind: the last number seen; consecutive chapters with the same number are pieces of one volume.
  std::map<std::string, long> last;
  std::optional<std::set<std::pair<std::string, long>>> inSource;
  for (size_t i = 0; i < book.chapters.size(); ++i) {
    Heading h;
    if (!titleHeading(book.chapters[i].title, h)) continue;
    const std::string kind = familyKey(h);
    auto it = last.find(kind);
    const bool sameVolume = h.form == HeadingForm::Volume && it != last.end() && h.number == it->second;
    if (it != last.end() && !sameVolume && h.number != it->second + 1 && h.number != 1) {
      bool own = false;
      if (h.number > it->second + 1 && h.number - it->second < 100000) {
        if (!inSource) inSource = numbersInSource(source);
        own = true;
        for (long n = it->second + 1; n < h.number && own; ++n) own = !inSource->count({kind, n});
      }
      if (!own)
        problems.push_back(format("chapter {0} ({1}) is numbered {2} after {3}", i + 1,
                                  book.chapters[i].title, h.number, it->second));
    }
    last[kind] = h.number;
  }
}

// The CJK of the book in reading order (each chapter's text, and again with its title before it: a heading
// glued to the text before it reads across the cut), of all titles, and of the description; a source line
// is found in them piece by piece (pieces between white space).
class Finder {
 public:
  explicit Finder(const NovelBook& book) {
    for (const auto& c : book.chapters) {
      appendCjk(mBook, c.title);
      appendCjk(mTitles, c.title);
      mTitles += '|';
      for (const auto& p : c.paragraphs) {
        appendCjk(mBook, p);
        appendCjk(mText, p);
      }
    }
    appendCjk(mOther, book.title);
    mOther += '|';
    appendCjk(mOther, book.author);
    mOther += '|';
    appendCjk(mOther, book.description);
  }

  bool has(const std::string& piece) {
    // Lines come in the book's order: the search goes on from where the last one was found.
    if (const size_t at = mText.find(piece, mCursor); at != std::string::npos) {
      mCursor = at + piece.size();
      return true;
    }
    return mTitles.find(piece) != std::string::npos || mOther.find(piece) != std::string::npos ||
           mText.find(piece) != std::string::npos || mBook.find(piece) != std::string::npos;
  }

 private:
  std::string mText, mBook, mTitles, mOther;
  size_t mCursor = 0;
};

void checkLostLines(const NovelBook& book, const std::string& source, std::vector<std::string>& problems) {
  Finder finder(book);
  std::vector<std::string> lost;
  size_t lostCount = 0;
  forEachLine(source, [&](std::string_view line) {
    if (lostCount > 50 || cjkCount(line) < kLostLine) return;
    // A line of two contents entries or more is the book's list of its titles, which the book leaves out
    // (its entries may differ from the headings by a slip).
    Heading entry;
    if (parseHeading(std::string(line.substr(0, std::min<size_t>(line.size(), 1200))), entry) &&
        entry.several)
      return;
    // Pieces end at white space and where a heading begins (a heading glued to the line before it).
    bool missing = false;
    for (size_t i = 0; i < line.size() && !missing;) {
      std::string piece;
      while (i < line.size()) {
        const size_t at = i;
        if (!piece.empty() && utf::startsWith(line.substr(at), "第")) {
          Heading h;
          if (parseHeading(std::string(line.substr(at, std::min<size_t>(line.size() - at, 90))), h) &&
              h.form == HeadingForm::Numbered)
            break;
        }
        const char32_t c = utf::next(line, i);
        if (isNovelSpace(c)) break;
        if (isIdeograph(c)) piece.append(line.substr(at, i - at));
      }
      if (piece.size() >= kLostPiece * 3 && !finder.has(piece)) missing = true;
    }
    if (!missing) return;
    ++lostCount;
    std::string shown = utf::trim(line);
    size_t cut = 0;
    for (int n = 0; n < 16 && cut < shown.size(); ++n) utf::next(shown, cut);
    lost.push_back(shown.substr(0, cut) + (cut < shown.size() ? "…" : ""));
  });
  if (!lost.empty())
    problems.push_back(format("{0}{1} source line(s) of 40 CJK characters or more are in no chapter: {2}",
                              lostCount > 50 ? "over " : "", std::min<size_t>(lostCount, 50), listed(lost)));
}

void checkMissedHeadings(const NovelBook& book, std::vector<std::string>& problems) {
  std::map<std::string, size_t> families;
  for (const auto& c : book.chapters) {
    Heading h;
    if (titleHeading(c.title, h) && h.form == HeadingForm::Numbered) ++families[familyKey(h)];
  }
  if (families.empty()) return;
  const std::string family =
      std::max_element(families.begin(), families.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
      })->first;
  std::vector<std::string> found;
  for (size_t i = 0; i < book.chapters.size(); ++i) {
    size_t n = 0;
    for (const auto& p : book.chapters[i].paragraphs) {
      Heading h;
      if (p.size() < 400 && parseHeading(p, h) && h.form == HeadingForm::Numbered && h.number >= 0 &&
          familyKey(h) == family)
        ++n;
    }
    if (n > kHeadingLines) found.push_back(format("{0} ({1}, {2})", i + 1, book.chapters[i].title, n));
  }
  if (!found.empty())
    problems.push_back(format("{0} chapter(s) with body lines that read as chapter headings: {1}",
                              found.size(), listed(found)));
}

bool hasSentencePunct(std::string_view s) {
  for (const char* p : {"，", "。", "；", "！", "？", "「", "」"})
    if (s.find(p) != std::string_view::npos) return true;
  return false;
}

bool isNumeralOnly(const std::string& s) {
  std::u32string t = trimNovelSpace(utf::toUtf32(s));
  std::erase_if(t, [](char32_t c) { return !isIdeograph(c) && !(c >= U'0' && c <= U'9'); });
  return t.empty() || parseChineseNumber(t) >= 0;
}

// A line of the head that names its author: 作者：X, or a short line that ends in 著, 撰, 編次 ….
bool namesAuthor(std::string_view line) {
  static const std::unordered_set<std::string> nobody = {"佚名", "無名氏", "无名氏", "不詳", "不详", "未知"};
  for (const char* marker : {"作者：", "作者:", "著者：", "作者 ："}) {
    const size_t p = line.find(marker);
    if (p == std::string_view::npos) continue;
    const std::string rest = cjkCore(line.substr(p + std::string_view(marker).size()));
    if (!rest.empty() && !nobody.count(rest.substr(0, std::min<size_t>(rest.size(), 9))) &&
        !nobody.count(rest.substr(0, std::min<size_t>(rest.size(), 6))))
      return true;
  }
  const std::string t = utf::trim(line);
  if (utf::toUtf32(t).size() > 30) return false;
  for (const char* mark : {"著", "撰", "編次", "编次", "編著", "编著", "編輯", "纂"}) {
    const std::string_view m(mark);
    if (t.size() > m.size() && t.compare(t.size() - m.size(), m.size(), m) == 0) {
      const std::string before = cjkCore(std::string_view(t).substr(0, t.size() - m.size()));
      if (utf::toUtf32(before).size() >= 2 && before.find("佚名") == std::string::npos &&
          before.find("無名氏") == std::string::npos)
        return true;
    }
  }
  return false;
}

void checkTitleAndAuthor(const NovelBook& book, const std::string& source, const std::string& stem,
                         std::vector<std::string>& problems) {
  std::vector<std::string> head;
  forEachLine(source, [&](std::string_view line) {
    if (head.size() >= kHeadLines) return;
    const std::string t = utf::trim(line);
    if (!t.empty()) head.push_back(t);
  });
  const auto inHead = [&](const std::string& s) {
    return std::any_of(head.begin(), head.end(),
                       [&](const std::string& l) { return l.find(s) != std::string::npos; });
  };
  const std::string title = utf::trim(book.title).empty() ? stem : utf::trim(book.title);
  const std::string author = utf::trim(book.author).empty() ? "佚名" : utf::trim(book.author);
  Heading h;
  if (title.empty()) {
    if (!stem.empty()) problems.push_back("the book has no title");
  } else if (title != stem) {
    if (!inHead(title))
      problems.push_back(format("the title {0} is not in the file's first lines", title));
    else if (isNumeralOnly(title) || (parseHeading(title, h) && h.form != HeadingForm::Opener))
      problems.push_back(format("the title {0} is a number or a heading", title));
    else if (author != "佚名" && title.find(author) != std::string::npos)
      problems.push_back(format("the title {0} holds the author", title));
    else if (utf::toUtf32(title).size() > 40)
      problems.push_back(format("the title {0} is longer than 40 characters", title));
  }
  if (author == "佚名") {
    const auto it =
        std::find_if(head.begin(), head.end(), [](const std::string& l) { return namesAuthor(l); });
    if (it != head.end()) problems.push_back(format("the author is 佚名 where the file says {0}", *it));
  } else if (utf::toUtf32(author).size() > 24 || hasSentencePunct(author)) {
    problems.push_back(format("the author {0} is a sentence", author));
  } else if (!inHead(author)) {
    problems.push_back(format("the author {0} is not in the file's first lines", author));
  }
}

}  // namespace

std::vector<std::string> surveyBook(const NovelBook& book, const std::string& sourceText,
                                    const std::string& fileStem) {
  std::vector<std::string> problems;
  std::vector<size_t> sizes;
  size_t held = 0;
  for (const auto& c : book.chapters) {
    size_t n = 0;
    for (const auto& p : c.paragraphs) n += cjkCount(p);
    sizes.push_back(n);
    held += n + cjkCount(c.title);
  }
  checkSizes(book, sizes, problems);
  checkNumbers(book, sourceText, problems);

  // A table of contents repeats the titles the chapters carry: a source line that reads as (a part of) a
  // chapter title counts once, however often the file lists it.
  std::unordered_set<std::string> seen;
  std::string titles;
  for (const auto& c : book.chapters) {
    appendCjk(titles, c.title);
    titles += '|';
  }
  size_t source = 0;
  forEachLine(sourceText, [&](std::string_view line) {
    const std::string core = cjkCore(line);
    if (core.empty()) return;
    const bool inTitle = core.size() <= 120 && titles.find(core) != std::string::npos;
    if (inTitle && !seen.insert(core).second) return;
    source += core.size() / 3;
  });
  if (source > 0 && held * 100 < source * 97)
    problems.push_back(
        format("the chapters hold {0} of {1} CJK characters ({2}%)", held, source, held * 100 / source));

  checkLostLines(book, sourceText, problems);
  checkMissedHeadings(book, problems);
  checkTitleAndAuthor(book, sourceText, fileStem, problems);
  return problems;
}

}  // namespace lantai
