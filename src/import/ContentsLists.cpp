#include "import/ContentsLists.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "base/Utf.h"

namespace lantai {
namespace {

// Less text than this between two headings makes them entries of a table of contents.
constexpr size_t kContentsGap = 3;
// Lines a listed piece may run before its list is taken to name nothing more.
constexpr size_t kMaxPieceLines = 20000;
// Lines before a run of entries that may be entries too (序, 凡例, 緣起首回 listed ahead of 第一回).
constexpr size_t kLeadingEntries = 6;

bool isCoupletLine(const NovelLines& lines, size_t l) {
  return !lines.blank(l) && lines[l].cjk <= 20 && !lines.has(l, NovelLines::kPunct);
}

bool isContentsLabel(std::string_view t) {
  std::string core;
  for (size_t i = 0; i < t.size();) {
    const size_t at = i;
    if (!isNovelSpace(utf::next(t, i))) core.append(t.substr(at, i - at));
  }
  return core == "目錄" || core == "目录" || core == "目次" || core == "總目" || core == "总目" ||
         core == "回目" || core == "章節目錄" || core == "章节目录";
}

}  // namespace

size_t textAfterHeading(const NovelLines& lines, size_t i, size_t* next) {
  size_t n = 0, l = i + 1, couplet = 0;
  for (; l < lines.size() && !lines.heading(l); ++l) {
    if (lines.blank(l)) continue;
    if (n == 0 && couplet < 2 && isCoupletLine(lines, l)) {
      ++couplet;
      continue;
    }
    n += lines[l].cjk;
  }
  if (next) *next = l;
  return n;
}

std::vector<uint8_t> markContents(const NovelLines& lines) {
  std::vector<uint8_t> contents(lines.size(), 0);
  std::vector<size_t> heads;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines.heading(i)) heads.push_back(i);
  std::vector<size_t> gap(heads.size());
  for (size_t k = 0; k < heads.size(); ++k) gap[k] = textAfterHeading(lines, heads[k]);
  std::unordered_map<std::string, size_t> lastOf;  // family and number -> last line
  for (size_t k = 0; k < heads.size(); ++k) {
    const Heading& h = *lines.heading(heads[k]);
    if (h.several) contents[heads[k]] = 1;
    if (h.number >= 0) lastOf[headingFamily(h) + std::to_string(h.number)] = heads[k];
  }
  const auto repeatsLater = [&](size_t k) {
    const Heading& h = *lines.heading(heads[k]);
    if (h.number < 0) return false;
    const auto it = lastOf.find(headingFamily(h) + std::to_string(h.number));
    return it != lastOf.end() && it->second > heads[k];
  };
  // The next heading of its family goes on from it (第一回 then 第二回): a chapter of the text, even when its
  // number comes again later (volumes that number their chapters anew).
  const auto continuedByNext = [&](size_t k) {
    const Heading& h = *lines.heading(heads[k]);
    if (h.number < 0) return false;
    const std::string family = headingFamily(h);
    for (size_t j = k + 1; j < heads.size(); ++j) {
      const Heading& n = *lines.heading(heads[j]);
      if (n.several || headingFamily(n) != family) continue;
      return n.number == h.number + 1;
    }
    return false;
  };
  std::vector<std::pair<size_t, size_t>> runs;  // [first, last] entries of each table, as heads indices
  for (size_t a = 0; a < heads.size();) {
    size_t b = a;
    while (b + 1 < heads.size() && gap[b] < kContentsGap) ++b;
    std::map<std::string, size_t> perFamily;
    for (size_t k = a; k <= b; ++k) ++perFamily[headingFamily(*lines.heading(heads[k]))];
    const bool run =
        std::any_of(perFamily.begin(), perFamily.end(), [](const auto& p) { return p.second >= 3; });
    if (run) {
      for (size_t k = a; k < b; ++k) contents[heads[k]] = 1;
      if (gap[b] < kContentsGap || (repeatsLater(b) && !continuedByNext(b))) {
        contents[heads[b]] = 1;
      } else {
        // The run ended on the first chapter: volume headings standing right above it open the text.
        const std::string chapter = headingFamily(*lines.heading(heads[b]));
        for (size_t k = b; k > a && gap[k - 1] == 0; --k) {
          const Heading& h = *lines.heading(heads[k - 1]);
          if (h.several || !isVolumeHeading(h) || headingFamily(h) == chapter) break;
          contents[heads[k - 1]] = 0;
        }
      }
      runs.emplace_back(a, b);
    }
    a = b + 1;
  }
  for (size_t k = 0; k < heads.size(); ++k)
    if (gap[k] < kContentsGap && repeatsLater(k)) contents[heads[k]] = 1;
  // Lines that continue an entry (its couplet) belong to the table too; a short line over prose labels the
  // prose (引起 right under the last entry).
  const auto overProse = [&](size_t l) {
    for (size_t m = l + 1; m < lines.size(); ++m)
      if (!lines.blank(m)) return !lines.heading(m) && lines[m].cjk >= 20 && lines.has(m, NovelLines::kPunct);
    return false;
  };
  for (size_t k = 0; k < heads.size(); ++k) {
    if (!contents[heads[k]]) continue;
    for (size_t l = heads[k] + 1; l < lines.size() && l <= heads[k] + 2 && !lines.heading(l); ++l)
      if (isCoupletLine(lines, l) && !overProse(l)) contents[l] = 1;
  }
  // Above a table: its label, and titles listed ahead of the first entry (序, 凡例, 緣起首回) that stand
  // again later on a line of their own.
  for (const auto& [a, b] : runs) {
    const size_t first = heads[a];
    if (!contents[first]) continue;
    size_t seen = 0;
    for (size_t l = first; l > 0 && seen < kLeadingEntries;) {
      --l;
      if (lines.blank(l)) continue;
      ++seen;
      const std::string_view t = lines.text(l);
      if (isContentsLabel(t)) {
        contents[l] = 1;
        break;
      }
      if (lines[l].cjk > 20 || lines.has(l, NovelLines::kPunct) || (lines.heading(l) && contents[l])) break;
      bool again = false;
      for (size_t m = heads[b] + 1; m < lines.size() && !again; ++m) again = lines.text(m) == t;
      if (!again) break;
      contents[l] = 1;
    }
  }
  return contents;
}

ListedPieces findListedPieces(const NovelLines& lines) {
  ListedPieces out;
  out.listLines.assign(lines.size(), 0);
  auto tokensOf = [](std::string_view t) {
    std::vector<std::string_view> tokens;
    size_t i = 0;
    while (i < t.size()) {
      size_t e = i;
      while (e < t.size()) {
        size_t n = e;
        if (isNovelSpace(utf::next(t, n))) break;
        e = n;
      }
      if (e > i) tokens.push_back(t.substr(i, e - i));
      i = e;
      while (i < t.size()) {
        size_t n = i;
        if (!isNovelSpace(utf::next(t, n))) break;
        i = n;
      }
    }
    return tokens;
  };
  auto lengthOf = [](std::string_view t) {
    size_t n = 0;
    for (size_t i = 0; i < t.size(); ++n) utf::next(t, i);
    return n;
  };
  auto isTitle = [&](std::string_view tok) {
    if (tok.empty() || lengthOf(tok) > 12) return false;
    for (size_t i = 0; i < tok.size();)
      if (!isIdeograph(utf::next(tok, i))) return false;
    return true;
  };
  struct Entry {
    std::string_view title;
    std::string volume;
    size_t line;
  };
  size_t l = 0;
  while (l < lines.size()) {
    // A list: volume lines and lines of titles, blank lines allowed; at least three titles.
    std::vector<Entry> entries;
    std::string volume;
    if (l > 0 && lines.heading(l - 1) && lines.heading(l - 1)->form == HeadingForm::Volume)
      volume = lines.heading(l - 1)->numberText;
    // The list goes on by groups of lines between blank lines; the first group that holds a line of text
    // (the first piece's title and its opening) ends it.
    size_t e = l;
    size_t listLines = 0;
    while (e < lines.size()) {
      size_t g = e;
      while (g < lines.size() && lines.blank(g)) ++g;
      if (g == lines.size()) break;
      // The group's lines are looked at one by one, so a long paragraph costs one step, not its length.
      size_t end = g;
      std::vector<Entry> group;
      std::string groupVolume = volume;
      bool titles = true;
      size_t groupLines = 0;
      for (size_t k = g; k < lines.size() && !lines.blank(k) && titles; ++k) {
        end = k + 1;
        const Heading* h = lines.heading(k);
        if (h && h->form != HeadingForm::Volume) {
          titles = false;
          break;
        }
        if (h && h->form == HeadingForm::Volume && h->name.empty()) {
          // Short lines before the first volume heading (a date under a preface) are no part of it.
          if (groupVolume.empty()) {
            entries.clear();
            listLines = 0;
            group.clear();
            groupLines = 0;
          }
          groupVolume = h->numberText;
          continue;
        }
        const auto tokens = tokensOf(lines.text(k));
        // A title may be one character (龍) among others; a line of its own needs two.
        titles = !tokens.empty() && std::all_of(tokens.begin(), tokens.end(), isTitle) &&
                 (tokens.size() > 1 || lengthOf(tokens[0]) >= 2);
        if (!titles) break;
        for (const auto& t : tokens) group.push_back({t, groupVolume, k});
        ++groupLines;
      }
      if (!titles) {
        // Without blank lines the text may begin inside the group: its lines up to the text count when the
        // first title stands again among them (the cut below finds it).
        const std::string_view first =
            entries.empty() ? (group.empty() ? std::string_view() : group[0].title) : entries[0].title;
        const bool begins =
            std::any_of(group.begin() + (entries.empty() ? 1 : 0), group.end(),
                        [&](const Entry& x) { return x.title == first && lines.text(x.line) == first; });
        if (begins) {
          entries.insert(entries.end(), group.begin(), group.end());
          listLines += groupLines;
          e = end;
        }
        break;
      }
      entries.insert(entries.end(), group.begin(), group.end());
      listLines += groupLines;
      volume = groupVolume;
      e = end;
    }
    // The first title standing again on a line of its own is where the text begins.
    for (size_t j = 1; j < entries.size(); ++j) {
      if (entries[j].title == entries[0].title && lines.text(entries[j].line) == entries[j].title) {
        e = entries[j].line;
        entries.resize(j);
        break;
      }
    }
    if (entries.size() < 3 || (listLines < 2 && volume.empty())) {
      l = std::max(e, l + 1);
      continue;
    }
    // Find the titles again after the list, in order; titles missing from the text are passed over.
    std::vector<ListedPiece> found;
    size_t next = 0, m = e, lastMatch = e;
    for (; m < lines.size() && next < entries.size(); ++m) {
      // No piece runs this long without the next title: the list names nothing further here.
      if (m - lastMatch > kMaxPieceLines) break;
      // The next volume has its own list.
      const Heading* h = lines.heading(m);
      if (h && h->form == HeadingForm::Volume && h->name.empty() && !found.empty()) break;
      const std::string_view x = lines.text(m);
      if (x.empty() || x.size() > 36) continue;
      for (size_t k = next; k < entries.size() && k < next + 8; ++k) {
        if (x == entries[k].title) {
          const std::string title =
              entries[k].volume.empty() ? std::string(x) : entries[k].volume + "\u2000" + std::string(x);
          found.push_back({m, title});
          next = k + 1;
          lastMatch = m;
          break;
        }
      }
    }
    if (found.size() * 2 >= entries.size()) {
      // The list begins with the first line that names a piece found (a title line above it is no entry).
      size_t begin = e;
      for (const Entry& x : entries)
        if (std::any_of(found.begin(), found.end(),
                        [&](const ListedPiece& f) { return lines.text(f.line) == x.title; })) {
          begin = x.line;
          break;
        }
      // The volume line the list stands under is part of it.
      while (begin > l && (lines.blank(begin - 1) || (lines.heading(begin - 1) &&
                                                      lines.heading(begin - 1)->form == HeadingForm::Volume)))
        --begin;
      for (size_t k = begin; k < e; ++k) out.listLines[k] = 1;
      out.pieces.insert(out.pieces.end(), found.begin(), found.end());
      l = found.back().line + 1;
    } else {
      l = e;
    }
  }
  return out;
}

}  // namespace lantai
