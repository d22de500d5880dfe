#include "import/HeadingFamilies.h"

#include <algorithm>
#include <map>

#include "base/Utf.h"
#include "import/ContentsLists.h"

namespace lantai {
namespace {

constexpr size_t kMinChapter = 20;
// The length of the chapters a text without headings is cut into: one heading alone makes no book of it.
constexpr size_t kFallbackChapter = 10000;
// A heading is read from a line's first code points only (as the lines are).
constexpr size_t kHeadingPrefix = 300;
// A heading glued to the end of a line, refused by the line rules, is read again when it is that short.
constexpr size_t kGluedTail = 40;
// Past the last chapter, a heading glued to a line may follow it by at most this many numbers.
constexpr long kTrailingStep = 3;
const char* const kTitleSeparator = "\u2000";
const char* const kLevelSeparator = "\u3000";

struct Member {
  size_t line;
  long number;
};

// Forms a list inside a chapter also takes (一、…, （一）…): such a family counts only by members with a text
// of their own, and does not start again at 1.
bool isWeakForm(const Heading& h) {
  return h.form == HeadingForm::Bare;
}

std::string prefixOf(std::string_view t, size_t codePoints) {
  size_t cut = 0;
  for (size_t n = 0; n < codePoints && cut < t.size(); ++n) utf::next(t, cut);
  return std::string(t.substr(0, cut));
}

// The longest chain of members whose numbers rise, over gaps of any size; with restarts, a member numbered 1
// may go on from any chain (volumes or books that number anew). Of chains of one length the one with the
// smallest gaps wins, and of members of one number the first.
std::vector<size_t> risingChain(const std::vector<Member>& members, bool restarts) {
  const size_t n = members.size();
  if (n == 0) return {};
  std::vector<long> numbers;
  for (const auto& m : members) numbers.push_back(m.number);
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  struct Key {
    long count = 0;
    long bonus = 0;  // number - gaps: what a later member's gap is taken from
    size_t member = SIZE_MAX;
    bool better(const Key& o) const { return count != o.count ? count > o.count : bonus > o.bonus; }
  };
  std::vector<Key> tree(numbers.size() + 1);  // Fenwick tree: best key over numbers below an index
  const auto query = [&](size_t end) {
    Key best;
    for (size_t i = end; i > 0; i -= i & (~i + 1))
      if (tree[i].better(best)) best = tree[i];
    return best;
  };
  const auto update = [&](size_t at, const Key& k) {
    for (size_t i = at + 1; i <= numbers.size(); i += i & (~i + 1))
      if (k.better(tree[i])) tree[i] = k;
  };
  std::vector<long> count(n), gaps(n);
  std::vector<size_t> prev(n, SIZE_MAX);
  size_t bestAny = SIZE_MAX;
  for (size_t k = 0; k < n; ++k) {
    const long num = members[k].number;
    const size_t at =
        static_cast<size_t>(std::lower_bound(numbers.begin(), numbers.end(), num) - numbers.begin());
    count[k] = 1;
    gaps[k] = num - 1;
    const Key before = query(at);
    if (before.member != SIZE_MAX) {
      count[k] = before.count + 1;
      gaps[k] = gaps[before.member] + num - members[before.member].number - 1;
      prev[k] = before.member;
    }
    // A start again adds nothing by itself: only the run that rises after it does, so a stray 第一回 in the
    // middle of a book never wins a chain.
    if (restarts && num == 1 && bestAny != SIZE_MAX) {
      const long c = count[bestAny], g = gaps[bestAny];
      if (c > count[k] || (c == count[k] && g <= gaps[k])) {
        count[k] = c;
        gaps[k] = g;
        prev[k] = bestAny;
      }
    }
    update(at, Key{count[k], num - gaps[k], k});
    // Of chains that score alike the one that goes on furthest (第一回 twice: both are chapters).
    if (bestAny == SIZE_MAX || count[k] > count[bestAny] ||
        (count[k] == count[bestAny] && gaps[k] <= gaps[bestAny]))
      bestAny = k;
  }
  std::vector<size_t> chain;
  for (size_t k = bestAny; k != SIZE_MAX; k = prev[k]) chain.push_back(k);
  std::reverse(chain.begin(), chain.end());
  return chain;
}

std::string numberTextFor(const Heading& h, long n) {
  const std::u32string written = utf::toUtf32(h.numberText);
  const std::string numeral = h.digits ? std::to_string(n) : chineseNumeral(n);
  return utf::fromUtf32(written.substr(0, 1)) + numeral + utf::fromUtf32(written.substr(written.size() - 1));
}

struct Found {
  size_t line;
  size_t offset;
  long number;
  Heading heading;
};

// A heading of the chain's kind at byte p of a line, as the line rules read it; at the line's start, or as
// the short end of a line it is glued to, also one they refused as a sentence (第十一回裡城囚西伯侯…): read
// again with a space after its number.
bool readAt(std::string_view t, size_t p, char32_t kind, Heading& out) {
  const auto take = [&](const std::string& part) {
    Heading h;
    if (!parseHeading(part, h) || h.form != HeadingForm::Numbered || h.kind != kind || h.number < 0 ||
        h.several)
      return false;
    out = std::move(h);
    return true;
  };
  const std::string part = prefixOf(t.substr(p), kHeadingPrefix);
  if (take(part)) return true;
  const std::u32string u = utf::toUtf32(part);
  if (p > 0 &&
      (u.size() > kGluedTail || part.find("，") != std::string::npos || part.find("。") != std::string::npos))
    return false;
  size_t j = 1;
  for (; j < u.size() && j < 12; ++j)
    if (u[j] == kind || (kind == U'回' && (u[j] == U'迴' || u[j] == U'囘' || u[j] == U'囬'))) break;
  if (j + 1 >= u.size() || j >= 12 || isNovelSpace(u[j + 1])) return false;
  return take(utf::fromUtf32(std::u32string_view(u).substr(0, j + 1)) + "\u3000" +
              utf::fromUtf32(std::u32string_view(u).substr(j + 1)));
}

class Families {
 public:
  Families(const NovelLines& lines, const std::vector<uint8_t>& contents, size_t from, size_t to)
      : mLines(lines), mContents(contents), mFrom(from), mTo(to) {}

  ChapterMarks find() {
    ChapterMarks marks;
    marks.taken.assign(mLines.size(), 0);
    std::map<std::string, std::vector<Member>> families;
    std::map<std::string, long> lastOf;
    for (size_t i = mFrom; i < mTo; ++i) {
      const Heading* h = mLines.heading(i);
      if (!h || mContents[i] || h->form == HeadingForm::Opener) continue;
      const std::string key = headingFamily(*h);
      long number = h->number;
      // 卷上, 卷中, 卷下 count as 1, 2 and the last.
      if (h->form == HeadingForm::Volume && number < 0) {
        const std::u32string t = utf::toUtf32(h->numberText);
        const char32_t c = t.empty() ? 0 : t.back();
        number = c == U'上' || c == U'首'   ? 1
                 : c == U'中'               ? 2
                 : c == U'下' || c == U'末' ? lastOf[key] + 1
                                            : -1;
      }
      lastOf[key] = number;
      if (number < 0) continue;
      if (isWeakForm(*h) && textAfterHeading(mLines, i) < kMinChapter) continue;
      families[key].push_back({i, number});
    }
    std::string bestKey;
    std::vector<Member> best;
    bool bestVolume = false;
    for (const auto& [key, members] : families) {
      const Heading& first = *mLines.heading(members.front().line);
      std::vector<Member> chain;
      for (size_t k : risingChain(members, !isWeakForm(first))) chain.push_back(members[k]);
      const bool volume = isVolumeHeading(first);
      if (chain.size() > best.size() ||
          (chain.size() == best.size() && !chain.empty() && bestVolume && !volume)) {
        best = std::move(chain);
        bestKey = key;
        bestVolume = volume;
      }
    }
    if (best.empty() || (best.size() < 2 && mLines.cjkBetween(mFrom, mTo) >= kFallbackChapter)) return marks;

    const Heading& model = *mLines.heading(best.front().line);
    std::vector<Found> chapters = mend(best, families[bestKey], model);
    const std::vector<size_t> volumes =
        bestVolume ? std::vector<size_t>{} : volumeLevel(families, bestKey, chapters);

    size_t v = 0;
    std::string prefix;
    for (const Found& c : chapters) {
      while (v < volumes.size() && volumes[v] < c.line) {
        prefix = mLines.heading(volumes[v])->numberText;
        marks.taken[volumes[v]] = 1;
        ++v;
      }
      const Heading& h = c.heading;
      const std::string numberText = c.number == h.number ? h.numberText : numberTextFor(h, c.number);
      ChapterStart s;
      s.line = c.line;
      s.byteOffset = c.offset;
      s.number = c.number;
      s.volume = bestVolume;
      s.title = titleOf(c, numberText, marks.taken);
      const std::string& level = h.volume.empty() ? prefix : h.volume;
      if (!level.empty()) s.title = level + kLevelSeparator + s.title;
      s.firstText = firstTextOf(c);
      marks.starts.push_back(std::move(s));
    }
    return marks;
  }

 private:
  const NovelLines& mLines;
  const std::vector<uint8_t>& mContents;
  size_t mFrom, mTo;

  // CJK characters between two places of the text, the table of contents left out.
  size_t textBetween(size_t line, size_t offset, size_t endLine, size_t endOffset) const {
    if (line == endLine) return cjkCount(mLines.text(line).substr(offset, endOffset - offset));
    size_t n = mContents[line] && offset == 0 ? 0 : cjkCount(mLines.text(line).substr(offset));
    for (size_t l = line + 1; l < endLine && l < mLines.size(); ++l)
      if (!mContents[l]) n += mLines[l].cjk;
    if (endLine < mLines.size() && endOffset > 0) n += cjkCount(mLines.text(endLine).substr(0, endOffset));
    return n;
  }

  // The chain's members with their headings; the numbers a source slipped on mended; the members the line
  // rules missed found by their number.
  std::vector<Found> mend(const std::vector<Member>& chain, const std::vector<Member>& family,
                          const Heading& model) {
    std::vector<Found> out;
    const auto member = [&](const Member& m, long number) {
      return Found{m.line, 0, number, *mLines.heading(m.line)};
    };
    const bool numbered = model.form == HeadingForm::Numbered;
    // Before the first: the chapters down to 1, nearest first (a 第一回 glued to the last contents line).
    if (numbered && chain.front().number > 1) {
      std::vector<Found> before;
      size_t line = chain.front().line, offset = 0;
      for (long n = chain.front().number - 1; n >= 1; --n) {
        Found f;
        if (!findBackward(n, model.kind, line, offset, f)) break;
        line = f.line;
        offset = f.offset;
        before.push_back(std::move(f));
      }
      out.insert(out.end(), before.rbegin(), before.rend());
    }
    for (size_t k = 0; k < chain.size(); ++k) {
      out.push_back(member(chain[k], chain[k].number));
      const long lo = chain[k].number;
      const bool last = k + 1 == chain.size();
      const long hi = last ? lo + kTrailingStep + 1 : chain[k + 1].number;
      if (!last && (hi <= lo + 1 || hi == 1)) continue;
      const size_t endLine = last ? mTo : chain[k + 1].line;
      // Members of the family between the two that fill the gap exactly: a number the source repeated by
      // slip (86, 86, 88: the second 86 is 87).
      if (!last) {
        const auto a = std::upper_bound(family.begin(), family.end(), chain[k].line,
                                        [](size_t l, const Member& m) { return l < m.line; });
        const auto b =
            std::lower_bound(a, family.end(), endLine, [](const Member& m, size_t l) { return m.line < l; });
        const std::vector<Member> between(a, b);
        const bool fill = !between.empty() && static_cast<long>(between.size()) == hi - lo - 1 &&
                          std::all_of(between.begin(), between.end(), [&](const Member& m) {
                            return textAfterHeading(mLines, m.line) >= kMinChapter;
                          });
        if (fill) {
          long n = lo;
          for (const Member& m : between) out.push_back(member(m, ++n));
          continue;
        }
      }
      if (!numbered) continue;
      for (Found& f : findForward(model.kind, lo, hi, chain[k].line, endLine, last ? kTrailingStep : 0))
        out.push_back(std::move(f));
    }
    return out;
  }

  // Headings numbered in (lo, hi) on the lines after `line` and before endLine, rising, each with a text
  // of its own; a member of the family stands on its own line, so only the ones the lines did not read
  // are looked for. step > 0: each must follow the one before by at most that much.
  std::vector<Found> findForward(char32_t kind, long lo, long hi, size_t line, size_t endLine,
                                 long step) const {
    std::vector<Found> found;
    long current = lo;
    for (size_t l = line; l < endLine && l < mTo; ++l) {
      if (mLines.blank(l)) continue;
      const std::string_view t = mLines.text(l);
      const bool own = mLines.heading(l) != nullptr;
      for (size_t p = l == line ? 1 : 0; (p = t.find("第", p)) != std::string_view::npos; p += 3) {
        if (p == 0 && (own || mContents[l])) continue;
        Heading h;
        if (!readAt(t, p, kind, h) || h.number <= current || h.number >= hi) continue;
        if (step > 0 && h.number > current + step) continue;
        current = h.number;
        found.push_back({l, p, h.number, std::move(h)});
        if (p == 0) break;
      }
    }
    // Each keeps a text of its own up to the next one (or the chapter after).
    std::vector<Found> kept;
    for (size_t k = 0; k < found.size(); ++k) {
      const size_t nextLine = k + 1 < found.size() ? found[k + 1].line : endLine;
      const size_t nextOffset = k + 1 < found.size() ? found[k + 1].offset : 0;
      if (textBetween(found[k].line, found[k].offset, nextLine, nextOffset) >= kMinChapter)
        kept.push_back(std::move(found[k]));
    }
    return kept;
  }

  // The nearest heading numbered n before (line, offset), in the region, with a text of its own up to there.
  bool findBackward(long n, char32_t kind, size_t line, size_t offset, Found& out) const {
    for (size_t l = line + 1; l-- > mFrom;) {
      if (mLines.blank(l)) continue;
      const std::string_view t = mLines.text(l);
      const size_t end = l == line ? offset : t.size();
      if (l == line && offset == 0) continue;
      for (size_t p = t.rfind("第", end == 0 ? 0 : end - 1); p != std::string_view::npos;
           p = p == 0 ? std::string_view::npos : t.rfind("第", p - 1)) {
        // An entry at the start of a contents line is an entry; glued to its end, the first chapter.
        if (p == 0 && (mContents[l] || mLines.heading(l))) break;
        Heading h;
        if (!readAt(t, p, kind, h) || h.number != n) continue;
        if (textBetween(l, p, line, offset) < kMinChapter) return false;
        out = {l, p, n, std::move(h)};
        return true;
      }
    }
    return false;
  }

  // A family of volumes whose headings fall between the chapters: the level kept in their titles.
  std::vector<size_t> volumeLevel(const std::map<std::string, std::vector<Member>>& families,
                                  const std::string& chapterKey, const std::vector<Found>& chapters) const {
    std::vector<size_t> best;
    for (const auto& [key, members] : families) {
      if (key == chapterKey || members.empty() || !isVolumeHeading(*mLines.heading(members[0].line)))
        continue;
      std::vector<size_t> chain;
      for (size_t k : risingChain(members, true)) chain.push_back(members[k].line);
      if (chain.size() >= 2 && chain.size() > best.size()) best = std::move(chain);
    }
    size_t holding = 0;  // volumes with a chapter before the next volume
    size_t c = 0;
    for (size_t k = 0; k < best.size(); ++k) {
      const size_t to = k + 1 < best.size() ? best[k + 1] : mLines.size();
      while (c < chapters.size() && chapters[c].line < best[k]) ++c;
      if (c < chapters.size() && chapters[c].line < to) ++holding;
    }
    if (holding >= 2 && holding * 2 >= best.size()) return best;
    return {};
  }

  std::string titleOf(const Found& c, const std::string& numberText, std::vector<uint8_t>& taken) const {
    const Heading& h = c.heading;
    std::string name = h.name;
    if (name.empty() && h.rest.empty()) {
      // A title on the next one or two short lines (a couplet).
      std::vector<size_t> lines;
      for (size_t l = c.line + 1; l < mLines.size() && lines.size() < 2; ++l) {
        if (mLines.blank(l)) {
          if (lines.empty()) continue;
          break;
        }
        if (mLines.heading(l) || mLines[l].cjk > 20 || mLines.length(l) > 40 || mLines[l].cjk < 3 ||
            mLines.has(l, NovelLines::kPunct))
          break;
        lines.push_back(l);
      }
      for (size_t l : lines) {
        if (!name.empty()) name += kLevelSeparator;
        name += mLines.text(l);
        taken[l] = 1;
      }
    }
    if (h.form == HeadingForm::Suffixed) return h.name + numberText;
    return name.empty() ? numberText : numberText + kTitleSeparator + name;
  }

  // What follows the title on the heading's line; the heading was read from the line's first code points,
  // so the rest is taken from the line itself.
  std::string firstTextOf(const Found& c) const {
    const std::string& rest = c.heading.rest;
    if (rest.empty()) return {};
    const std::string_view t = mLines.text(c.line).substr(c.offset);
    const std::string probe = prefixOf(rest, 8);
    const size_t at = t.find(probe, std::min(t.size(), c.heading.numberText.size()));
    return at == std::string_view::npos ? rest : std::string(t.substr(at));
  }
};

}  // namespace

ChapterMarks findChapters(const NovelLines& lines, const std::vector<uint8_t>& contents, size_t from,
                          size_t to) {
  return Families(lines, contents, from, std::min(to, lines.size())).find();
}

}  // namespace lantai
