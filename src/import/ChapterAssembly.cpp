/*
 * Walks the source lines piece by piece, folds them into indented paragraphs and gathers these
 * into titled chapters. assembleChapters takes one of two paths, a chapter for each piece of the
 * plan or an even cut of the whole text, and both use bodyOf for paragraphs and end in mergeTiny.
 * closingPieces is not called from there, so what it finds counts only once it stands in
 * plan.pieces. The plan's skip and joins are indexed by line number and need an entry for each
 * line.
 */
#include "import/ChapterAssembly.h"

#include <algorithm>

#include "base/Utf.h"

namespace lantai {
namespace {

// cutEvenly skips this prefix by its byte size, so a paragraph it splits must begin with it.
const std::string kIndent = "\u3000\u3000";
const std::string kHeadingIndent = "\u3000\u3000\u3000\u3000";
// A chapter holds at least this many characters; a shorter one is merged into its neighbour.
constexpr size_t kMinChapter = 20;
// The length of the chapters a text without headings is cut into.
constexpr size_t kFallbackChapter = 10000;

// Without the cast, a UTF-8 byte of 0x80 or more is negative where char is signed and would pass
// as ASCII.
bool isAscii(char c) {
  return static_cast<unsigned char>(c) < 0x80;
}

// Gathers joined lines into one paragraph. The last one reaches the output only through flush(),
// as no destructor does it.
class Paragraphs {
 public:
  Paragraphs(std::vector<std::string>& out) : mOut(out) {}
  void flush() {
    if (mOpen) mOut.push_back(kIndent + mCurrent);
    mCurrent.clear();
    mOpen = false;
  }
  void add(std::string_view t, bool joins) {
    if (joins && mOpen) {
      // Wrapped Latin words need a space between them ("of" + "the" gives "of the"); Chinese text
      // joins without one. t must not be empty, since its front is read.
      if (!mCurrent.empty() && isAscii(mCurrent.back()) && isAscii(t.front())) mCurrent += ' ';
      mCurrent.append(t);
      return;
    }
    flush();
    mCurrent.assign(t);
    mOpen = true;
  }
  void heading(std::string_view t, std::vector<std::string>& to) {
    flush();
    to.push_back(kHeadingIndent + std::string(t));
  }

 private:
  std::vector<std::string>& mOut;
  std::string mCurrent;
  bool mOpen = false;
};

// The paragraphs of a piece; heading lines at its end go to `carry` (they open the next piece).
void bodyOf(const NovelLines& lines, const BookPlan& plan, const Piece& piece, std::vector<std::string>& out,
            std::vector<std::string>* carry) {
  Paragraphs p(out);
  if (!piece.firstText.empty()) p.add(piece.firstText, false);
  const size_t to = std::min(piece.to, lines.size());
  size_t lastText = to;
  if (piece.tailLine == SIZE_MAX)
    while (lastText > piece.from) {
      const size_t l = lastText - 1;
      if (lines.blank(l) || plan.skip[l] || lines.heading(l)) {
        --lastText;
        continue;
      }
      break;
    }
  for (size_t l = piece.from; l < to; ++l) {
    // A skipped line leaves the paragraph open, so text may join across it; a blank line closes
    // it.
    if (plan.skip[l]) continue;
    if (lines.blank(l)) {
      p.flush();
      continue;
    }
    const std::string_view t = lines.text(l);
    if (lines.heading(l) || lines.has(l, NovelLines::kHeadingLayout)) {
      p.heading(t, l >= lastText && carry ? *carry : out);
      continue;
    }
    p.add(t, plan.joins[l] != 0);
  }
  if (piece.tailLine != SIZE_MAX && piece.tailLine < lines.size()) {
    std::string tail = utf::trim(lines.text(piece.tailLine).substr(0, piece.tailBytes));
    if (!tail.empty()) p.add(tail, plan.joins[piece.tailLine] != 0);
  }
  p.flush();
}

size_t cjkOf(const NovelChapter& c) {
  size_t n = 0;
  for (const auto& p : c.paragraphs) n += cjkCount(p);
  return n;
}

// No headings: chapters of about kFallbackChapter characters, cut at paragraph ends.
std::vector<NovelChapter> cutEvenly(const NovelLines& lines, const BookPlan& plan) {
  std::vector<std::string> paragraphs, all;
  Piece whole;
  whole.to = lines.size();
  bodyOf(lines, plan, whole, paragraphs, nullptr);
  // A text without line breaks is one paragraph: a very long one is cut at sentence ends first.
  for (auto& p : paragraphs) {
    const std::string_view t(p);
    size_t length = 0;
    // Counting stops just past the limit, so a huge paragraph isn't measured to its end.
    for (size_t i = kIndent.size(); i < t.size() && length <= kFallbackChapter; ++length) utf::next(t, i);
    if (length <= kFallbackChapter) {
      all.push_back(std::move(p));
      continue;
    }
    size_t from = kIndent.size(), n = 0;
    for (size_t i = from; i < t.size();) {
      const char32_t c = utf::next(t, i);
      ++n;
      const bool end = c == U'。' || c == U'！' || c == U'？';
      // A sentence end cuts from 5000 characters on; without one the cut falls at 10 000. The last
      // test keeps the remainder.
      if ((end && n >= kFallbackChapter / 2) || n >= kFallbackChapter || i == t.size()) {
        all.push_back(kIndent + std::string(t.substr(from, i - from)));
        from = i;
        n = 0;
      }
    }
    // Frees the long paragraph at once, as its text now stands in `all` a second time.
    std::string().swap(p);
  }
  size_t total = 0;
  std::vector<size_t> sizes;
  for (const auto& p : all) {
    sizes.push_back(cjkCount(p));
    total += sizes.back();
  }
  // Rounded to the nearest count, but at least two from 10 000 on: 14 000 gives 2 parts of 7000,
  // 26 000 gives 3 of about 8666.
  const size_t parts =
      total < kFallbackChapter ? 1 : std::max<size_t>(2, (total + kFallbackChapter / 2) / kFallbackChapter);
  const size_t target = std::max<size_t>(1, total / parts);
  std::vector<NovelChapter> chapters;
  NovelChapter ch;
  size_t inChapter = 0;
  auto push = [&] {
    ch.title = "第" + chineseNumeral(static_cast<long>(chapters.size() + 1)) + "節";
    chapters.push_back(std::move(ch));
    ch = NovelChapter();
    inChapter = 0;
  };
  for (size_t k = 0; k < all.size(); ++k) {
    ch.paragraphs.push_back(std::move(all[k]));
    inChapter += sizes[k];
    // The last part takes all that is left, so rounding in target never adds a chapter.
    if (inChapter >= target && chapters.size() + 1 < parts) push();
  }
  // An empty text still gives one chapter, without paragraphs.
  if (!ch.paragraphs.empty() || chapters.empty()) push();
  return chapters;
}

// A chapter with almost no text is no chapter: its lines go to the next one (the last to the one before).
void mergeTiny(std::vector<NovelChapter>& chapters) {
  // Only beside real chapters: a book of nothing but short pieces keeps them.
  std::vector<size_t> sizes;
  for (const auto& c : chapters) sizes.push_back(cjkOf(c));
  std::vector<size_t> sorted = sizes;
  std::sort(sorted.begin(), sorted.end());
  // The median must reach 200 CJK characters, or nothing is merged.
  if (sorted.empty() || sorted[sorted.size() / 2] < 10 * kMinChapter) return;
  std::vector<NovelChapter> kept;
  std::vector<std::string> carried;
  size_t carriedSize = 0;
  for (size_t i = 0; i < chapters.size(); ++i) {
    NovelChapter& c = chapters[i];
    // Carried text counts too: 12 characters before a chapter of 9 make 21, enough to keep it
    // under its own title.
    const size_t n = sizes[i] + carriedSize;
    if (!carried.empty()) {
      carried.insert(carried.end(), std::make_move_iterator(c.paragraphs.begin()),
                     std::make_move_iterator(c.paragraphs.end()));
      c.paragraphs = std::move(carried);
      carried.clear();
      carriedSize = 0;
    }
    if (n >= kMinChapter) {
      kept.push_back(std::move(c));
      continue;
    }
    // The title lives on as a heading line inside the neighbour.
    carried.push_back(kHeadingIndent + c.title);
    carried.insert(carried.end(), std::make_move_iterator(c.paragraphs.begin()),
                   std::make_move_iterator(c.paragraphs.end()));
    carriedSize = n;
  }
  if (!carried.empty()) {
    if (kept.empty()) {
      kept.push_back({chapters.front().title, {}});
      carried.erase(carried.begin());
    }
    auto& last = kept.back().paragraphs;
    last.insert(last.end(), std::make_move_iterator(carried.begin()), std::make_move_iterator(carried.end()));
  }
  chapters = std::move(kept);
}

}  // namespace

std::vector<Piece> closingPieces(const NovelLines& lines, const std::vector<uint8_t>& skip, size_t after,
                                 size_t to) {
  std::vector<Piece> out;
  for (size_t l = after + 1; l < to && l < lines.size(); ++l) {
    const Heading* h = lines.heading(l);
    if (!h || h->form != HeadingForm::Opener || skip[l]) continue;
    size_t body = 0, m = l + 1;
    for (; m < to && !lines.heading(m); ++m) body += lines[m].cjk;
    // An opener with too little under it starts no piece, and its lines stay with the closing
    // piece before it, if there is one.
    if (body < kMinChapter) continue;
    Piece p;
    p.title = h->name.empty() ? h->numberText : h->numberText + "\u2000" + h->name;
    p.from = l + 1;
    p.to = to;
    // Each piece runs to `to` until a later one cuts it short: openers at 900 and 950 with `to`
    // 1000 give 901 to 950 and 951 to 1000, ends excluded.
    if (!out.empty()) out.back().to = l;
    out.push_back(std::move(p));
  }
  return out;
}

std::vector<NovelChapter> assembleChapters(const NovelLines& lines, const BookPlan& plan) {
  std::vector<NovelChapter> chapters;
  if (plan.pieces.empty()) {
    chapters = cutEvenly(lines, plan);
  } else {
    std::vector<std::string> carried;
    for (size_t i = 0; i < plan.pieces.size(); ++i) {
      NovelChapter ch;
      ch.title = plan.pieces[i].title;
      ch.paragraphs = std::move(carried);
      carried.clear();
      // The last piece has no successor, so its closing headings stay in it.
      bodyOf(lines, plan, plan.pieces[i], ch.paragraphs, i + 1 < plan.pieces.size() ? &carried : nullptr);
      chapters.push_back(std::move(ch));
    }
  }
  mergeTiny(chapters);
  return chapters;
}

}  // namespace lantai
