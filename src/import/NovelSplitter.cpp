// Splitting a novel's text into chapters, in stages over its lines. Each stage reads the lines and what the
// stages before it returned, and returns marks of its own; none changes what another found:
//   1. NovelLines       the lines read and classified: trimmed text, indent, heading, site advert
//   2. ContentsLists    tables of contents; the lists of titles a story collection is cut at
//   3. HeadingFamilies  the family of headings whose numbers rise through the text: the chapters
//   4. FrontMatter      the title block (title, author), the description, the opening chapters
//   5. ChapterAssembly  pieces into chapters: paragraphs (Paragraphs joins wrapped lines), afterwords,
//                       tiny chapters merged, a text without headings cut evenly
// What is left here is their order, and a second book in the same file: a title block before a chain's
// restart at 1, or after the last chapter with chapters of its own, begins one more round of 3 and 4; its
// title is the level of its chapters' titles.
#include "import/NovelSplitter.h"

#include <algorithm>

#include "import/ChapterAssembly.h"
#include "import/ContentsLists.h"
#include "import/FrontMatter.h"
#include "import/HeadingFamilies.h"
#include "import/NovelLines.h"
#include "import/Paragraphs.h"
#include "import/SiteAdverts.h"

namespace lantai {
namespace {

const char* const kLevelSeparator = "\u3000";
// Text enough for a book of its own: a family of chapters before the book's, without a title block.
constexpr size_t kBookText = 10000;

struct Head {
  size_t line = SIZE_MAX;  // where a piece's heading stands (none for front matter without a label)
  size_t offset = 0;
};

struct Part {
  size_t breakLine;   // where its title block begins (0 for the file's first book)
  size_t firstStart;  // index of its first chapter
};

}  // namespace

std::string NovelChapter::text() const {
  std::string out;
  size_t size = 0;
  for (const auto& p : paragraphs) size += p.size() + 1;
  out.reserve(size);
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    if (i) out += '\n';
    out += paragraphs[i];
  }
  return out;
}

NovelBook splitNovel(const std::string& text) {
  const NovelLines lines(text);
  const size_t n = lines.size();
  std::vector<uint8_t> contents = markContents(lines);

  ChapterMarks marks = findChapters(lines, contents, 0, n);
  std::vector<ChapterStart> starts = std::move(marks.starts);
  // Pieces named in lists take over only from volumes (or from nothing): numbered chapters stand.
  if (starts.empty() || starts.front().volume) {
    ListedPieces listed = findListedPieces(lines);
    if (listed.pieces.size() > starts.size()) {
      starts.clear();
      for (auto& p : listed.pieces) {
        ChapterStart s;
        s.line = p.line;
        s.title = std::move(p.title);
        starts.push_back(std::move(s));
      }
      for (size_t l = 0; l < n; ++l) contents[l] |= listed.listLines[l];
    }
  }

  // Another book in the file: a title block before a restart at 1, or before or after the chapters with
  // chapters of its own.
  std::vector<size_t> breaks;
  for (size_t k = 1; k < starts.size(); ++k) {
    if (starts[k].number != 1 || starts[k - 1].number <= 1) continue;
    const size_t at = findBookBreak(lines, contents, starts[k - 1].line + 1, starts[k].line, true);
    if (at != SIZE_MAX) breaks.push_back(at);
  }
  const auto addBook = [&](size_t from, size_t to, size_t at, bool before) {
    ChapterMarks more = findChapters(lines, contents, from, to);
    if (more.starts.size() < 2) return false;
    starts.insert(before ? starts.begin() : starts.end(), std::make_move_iterator(more.starts.begin()),
                  std::make_move_iterator(more.starts.end()));
    for (size_t l = 0; l < n; ++l) marks.taken[l] |= more.taken[l];
    breaks.push_back(at);
    return true;
  };
  while (!starts.empty()) {
    size_t at = findBookBreak(lines, contents, 0, starts.front().line, true);
    if (at == SIZE_MAX) {
      // A book without a title block: chapters of a family of their own before these, over a book's text;
      // the book after them begins at its first labelled front matter.
      const ChapterMarks more = findChapters(lines, contents, 0, starts.front().line);
      if (more.starts.size() < 3 || lines.cjkBetween(0, starts.front().line) < kBookText) break;
      const Heading* h = lines.heading(more.starts.front().line);
      if (!h || h->form == HeadingForm::Bare) break;
      at = findFrontLabel(lines, contents, more.starts.back().line + 1, starts.front().line);
    }
    if (!addBook(0, at, at, true)) break;
  }
  while (!starts.empty()) {
    const size_t after = starts.back().line + 1;
    size_t at = findBookBreak(lines, contents, after, n);
    if (at == SIZE_MAX) break;
    // The book's title block is the one nearest to its first chapter.
    const ChapterMarks more = findChapters(lines, contents, at, n);
    if (!more.starts.empty()) at = findBookBreak(lines, contents, at - 1, more.starts.front().line, true);
    if (at == SIZE_MAX || !addBook(at, n, at, false)) break;
  }
  std::sort(breaks.begin(), breaks.end());
  std::vector<Part> parts{{0, 0}};
  for (size_t at : breaks) {
    const size_t first = static_cast<size_t>(
        std::lower_bound(starts.begin(), starts.end(), at,
                         [](const ChapterStart& s, size_t line) { return s.line < line; }) -
        starts.begin());
    if (first > parts.back().firstStart && first < starts.size()) parts.push_back({at, first});
  }

  BookPlan plan;
  plan.skip = contents;
  for (size_t l = 0; l < n; ++l) plan.skip[l] |= marks.taken[l];
  NovelBook book;
  std::vector<Head> heads;
  for (size_t p = 0; p < parts.size(); ++p) {
    const size_t first = parts[p].firstStart;
    const size_t end = p + 1 < parts.size() ? parts[p + 1].firstStart : starts.size();
    const size_t frontTo = first < starts.size() ? starts[first].line : n;
    const FrontMatter front = readFrontMatter(lines, contents, parts[p].breakLine, frontTo, p == 0);
    for (size_t l = front.titleBlock.from; l < front.titleBlock.to; ++l) plan.skip[l] = 1;
    // The book's own title names the first; a later one's titles carry its name.
    std::string level;
    if (p == 0) {
      book.title = front.titleBlock.title;
      book.author = front.titleBlock.author;
      book.description = front.description;
    } else if (!front.titleBlock.title.empty()) {
      level = front.titleBlock.title + kLevelSeparator;
    }
    if (starts.empty()) break;
    for (const Opening& o : front.openings) {
      plan.pieces.push_back({level + o.title, {}, o.from, o.to});
      heads.push_back({o.labelLine, 0});
    }
    for (size_t k = first; k < end; ++k) {
      const ChapterStart& s = starts[k];
      const size_t to = k + 1 < end ? starts[k + 1].line : p + 1 < parts.size() ? parts[p + 1].breakLine : n;
      plan.pieces.push_back({level + s.title, s.firstText, s.line + 1, to});
      heads.push_back({s.line, s.byteOffset});
    }
  }
  if (!starts.empty()) {
    for (Piece& c : closingPieces(lines, plan.skip, starts.back().line, n)) {
      plan.pieces.back().to = std::min(plan.pieces.back().to, c.from - 1);
      heads.push_back({c.from - 1, 0});
      plan.pieces.push_back(std::move(c));
    }
    // The text a heading is glued to ends the piece before it.
    for (size_t i = 0; i + 1 < plan.pieces.size(); ++i) {
      const Head& next = heads[i + 1];
      // A site's advert the heading is glued to goes with the other copies.
      const bool advert =
          lines.adverts() > 0 && looksLikeAdvert(lines.text(next.line).substr(0, next.offset));
      if (next.offset > 0 && plan.pieces[i].to == next.line && !plan.skip[next.line] && !advert) {
        plan.pieces[i].tailLine = next.line;
        plan.pieces[i].tailBytes = next.offset;
      }
    }
  }
  plan.joins = joinWrappedLines(lines, plan.skip, starts.empty() ? 0 : starts.front().line);
  book.chapters = assembleChapters(lines, plan);
  book.adverts = lines.adverts();
  return book;
}

}  // namespace lantai
