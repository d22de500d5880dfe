#include "import/NovelSplitter.h"

#include <algorithm>
#include <map>
#include <optional>

#include "base/Utf.h"
#include "import/Headings.h"

namespace lantai {
namespace {

const std::string kIndent = "\u3000\u3000";
const std::string kHeadingIndent = "\u3000\u3000\u3000\u3000";
const std::string kTitleSeparator = "\u2000";
const std::string kLevelSeparator = "\u3000";

// Less text than this between two headings makes them entries of a table of contents.
constexpr size_t kContentsGap = 3;
// A chapter holds at least this many characters; a shorter one is merged into its neighbour.
constexpr size_t kMinChapter = 20;
// Front matter with at least this much text is a preface worth an opening chapter.
constexpr size_t kMinPreface = 200;
constexpr size_t kMinLabelledPreface = 50;
// The length of the chapters a text without headings is cut into.
constexpr size_t kFallbackChapter = 10000;
// Lines a listed piece may run before its list is taken to name nothing more.
constexpr size_t kMaxPieceLines = 20000;

bool isWordChar(char32_t c) {
  return isIdeograph(c) || (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') ||
         (c >= U'０' && c <= U'９') || (c >= U'Ａ' && c <= U'Ｚ') || (c >= U'ａ' && c <= U'ｚ');
}

size_t cjkCount(std::u32string_view s) {
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), isIdeograph));
}

std::string u8(std::u32string_view s) {
  return utf::fromUtf32(s);
}

bool hasPunct(std::u32string_view s) {
  return std::any_of(s.begin(), s.end(), [](char32_t c) { return !isWordChar(c) && !isNovelSpace(c); });
}

// Labels of the front matter that describe the book rather than open it.
bool isDescriptionLabel(const std::u32string& core) {
  static const std::u32string labels[] = {U"簡介",     U"简介",     U"內容簡介", U"内容简介", U"內容提要",
                                          U"内容提要", U"作者簡介", U"作者简介", U"內容",     U"内容",
                                          U"版本",     U"作者",     U"提要",     U"本書簡介", U"故事簡介",
                                          U"目錄",     U"目录",     U"正文"};
  return std::find(std::begin(labels), std::end(labels), core) != std::end(labels);
}

bool isPrefaceLabel(const std::u32string& core) {
  static const std::u32string labels[] = {U"前言", U"導言",     U"导言",    U"導讀",
                                          U"导读", U"出版說明", U"出版说明"};
  return std::find(std::begin(labels), std::end(labels), core) != std::end(labels);
}

std::u32string wordCore(const std::u32string& t) {
  std::u32string core;
  for (char32_t c : t)
    if (isWordChar(c)) core += c;
  return core;
}

std::u32string firstAfter(const std::u32string& s, const std::u32string& marker) {
  const size_t p = s.find(marker);
  if (p == std::u32string::npos) return {};
  size_t b = p + marker.size();
  while (b < s.size() && (isNovelSpace(s[b]) || s[b] == U'：' || s[b] == U':')) ++b;
  size_t e = b;
  while (e < s.size() && !isNovelSpace(s[e])) ++e;
  return s.substr(b, e - b);
}

bool isIndented(std::u32string_view line) {
  return !line.empty() && isNovelSpace(line.front());
}

// A line set in by at least four ideographic spaces and short enough to be laid out as a heading.
bool isHeadingForm(std::u32string_view line, std::u32string_view trimmed) {
  size_t n = 0;
  while (n < line.size() && line[n] == U'\u3000') ++n;
  if (n < 4 || trimmed.empty()) return false;
  size_t units = 4;
  for (char32_t c : trimmed) units += c > 0xFFFF ? 2 : 1;
  return units < 32;
}

std::string familyOf(const Heading& h) {
  std::string key(1, static_cast<char>('0' + static_cast<int>(h.form)));
  utf::append(key, h.kind);
  return key;
}

bool isVolumeFamily(const Heading& h) {
  return h.form == HeadingForm::Volume ||
         (h.form == HeadingForm::Numbered && (h.kind == U'卷' || h.kind == U'部' || h.kind == U'集'));
}

std::string numberTextFor(const Heading& h, long n) {
  const std::u32string written = utf::toUtf32(h.numberText);
  const std::string numeral = h.digits ? std::to_string(n) : chineseNumeral(n);
  return u8(written.substr(0, 1)) + numeral + u8(written.substr(written.size() - 1));
}

// 第<number><kind>… where number and kind are known: the heading a rising run lacks.
bool looseHeading(const std::u32string& t, const Heading& model, long number, Heading& out) {
  if (model.form != HeadingForm::Numbered || t.size() < 3 || t[0] != U'第') return false;
  size_t j = 1;
  while (j < t.size() && t[j] != model.kind && j < 10) ++j;
  if (j >= t.size() || t[j] != model.kind) return false;
  if (parseChineseNumber(trimNovelSpace(t.substr(1, j - 1))) != number) return false;
  out = model;
  out.number = number;
  out.numberText = u8(t.substr(0, j + 1));
  out.name = u8(trimNovelSpace(t.substr(j + 1)));
  out.rest.clear();
  out.several = false;
  return true;
}

struct Line {
  std::u32string raw;
  std::u32string text;  // trimmed
  size_t cjk = 0;
  std::optional<Heading> heading;
  bool contents = false;  // an entry of a table of contents
  bool skip = false;      // taken into a title, or otherwise not body text
};

struct Start {
  size_t line;  // the heading line; the body follows it
  std::string title;
  std::string firstText;  // text glued to the heading
};

class Splitter {
 public:
  explicit Splitter(const std::string& text) {
    // Some files repeat the book's name before every heading (警世通言第十三卷…): the name is the 《…》 of
    // the first line, or its first word.
    std::u32string bookName;
    {
      const size_t b = text.find_first_not_of(" \n\t");
      const std::u32string first =
          b == std::string::npos ? U"" : trimNovelSpace(utf::toUtf32(text.substr(b, text.find('\n', b) - b)));
      const size_t open = first.find(U'《'), close = first.find(U'》');
      if (open != std::u32string::npos && close != std::u32string::npos && close > open + 1)
        bookName = first.substr(open + 1, close - open - 1);
      else
        bookName = first.substr(0, std::min(first.find_first_of(U" \u3000"), first.size()));
      if (bookName.size() < 2 || bookName.size() > 12) bookName.clear();
    }
    size_t start = 0;
    while (start <= text.size()) {
      size_t nl = text.find('\n', start);
      if (nl == std::string::npos) nl = text.size();
      Line l;
      l.raw = utf::toUtf32(std::string_view(text).substr(start, nl - start));
      l.text = trimNovelSpace(l.raw);
      l.cjk = cjkCount(l.text);
      if (!l.text.empty()) {
        Heading h;
        if (parseHeading(u8(l.text), h))
          l.heading = std::move(h);
        else if (!bookName.empty() && l.text.size() > bookName.size() + 2 &&
                 l.text.compare(0, bookName.size(), bookName) == 0 &&
                 parseHeading(u8(std::u32string_view(l.text).substr(bookName.size())), h) &&
                 h.form == HeadingForm::Numbered)
          l.heading = std::move(h);
      }
      mLines.push_back(std::move(l));
      start = nl + 1;
    }
  }

  NovelBook split() {
    markContents();
    std::vector<Start> starts = numberedStarts();
    // Pieces named in lists take over only from volumes (or from nothing): numbered chapters stand.
    const bool volumesOnly = starts.empty() || (mLines[starts.front().line].heading &&
                                                isVolumeFamily(*mLines[starts.front().line].heading));
    if (volumesOnly) {
      std::vector<Start> listed = listedStarts();
      if (listed.size() > starts.size()) {
        starts = std::move(listed);
        mVolumeLines.clear();
      }
    }
    const size_t firstLine = starts.empty() ? mLines.size() : starts.front().line;
    NovelBook book;
    readFrontMatter(firstLine, book);
    if (starts.empty()) {
      cutEvenly(book);
    } else {
      addOpeners(starts);
      addClosers(starts);
      build(starts, book);
    }
    mergeTiny(book);
    return book;
  }

 private:
  std::vector<Line> mLines;
  std::vector<size_t> mVolumeLines;                  // heading lines used as the level above chapters
  std::vector<std::pair<size_t, size_t>> mPrefaces;  // front matter blocks that open the book: [from, to)
  std::vector<std::string> mPrefaceTitles;
  std::vector<size_t> mPrefaceEnds;  // where each opening chapter's text ends
  bool mWrapped = false;

  bool isHeadingLine(size_t i) const { return mLines[i].heading.has_value(); }

  // Text between heading line i and the next heading line.
  // The couplet lines of a heading (short, without punctuation, right after it) do not count.
  size_t gapAfter(size_t i, size_t* next = nullptr) const {
    size_t n = 0, l = i + 1, couplet = 0;
    for (; l < mLines.size() && !isHeadingLine(l); ++l) {
      const Line& x = mLines[l];
      if (x.text.empty()) continue;
      if (n == 0 && couplet < 2 && x.cjk <= 20 && !hasPunct(x.text)) {
        ++couplet;
        continue;
      }
      n += x.cjk;
    }
    if (next) *next = l;
    return n;
  }

  // Tables of contents: lines with several headings; runs of three or more headings of one family with
  // little text between them; and a heading with little text after it whose number comes again later.
  void markContents() {
    std::vector<size_t> heads;
    for (size_t i = 0; i < mLines.size(); ++i)
      if (isHeadingLine(i)) heads.push_back(i);
    std::vector<size_t> gap(heads.size());
    for (size_t k = 0; k < heads.size(); ++k) gap[k] = gapAfter(heads[k]);
    std::map<std::string, size_t> lastOf;  // family and number -> last line
    for (size_t k = 0; k < heads.size(); ++k) {
      const Heading& h = *mLines[heads[k]].heading;
      if (h.several) mLines[heads[k]].contents = true;
      if (h.number >= 0) lastOf[familyOf(h) + std::to_string(h.number)] = heads[k];
    }
    auto repeatsLater = [&](size_t k) {
      const Heading& h = *mLines[heads[k]].heading;
      if (h.number < 0) return false;
      auto it = lastOf.find(familyOf(h) + std::to_string(h.number));
      return it != lastOf.end() && it->second > heads[k];
    };
    // The next heading of its family goes on from it (第一回 then 第二回): a chapter of the text, even when
    // its number comes again later (volumes that number their chapters anew).
    auto continuedByNext = [&](size_t k) {
      const Heading& h = *mLines[heads[k]].heading;
      if (h.number < 0) return false;
      const std::string family = familyOf(h);
      for (size_t j = k + 1; j < heads.size(); ++j) {
        const Heading& n = *mLines[heads[j]].heading;
        if (n.several || familyOf(n) != family) continue;
        return n.number == h.number + 1;
      }
      return false;
    };
    for (size_t a = 0; a < heads.size();) {
      size_t b = a;
      while (b + 1 < heads.size() && gap[b] < kContentsGap) ++b;
      std::map<std::string, size_t> perFamily;
      for (size_t k = a; k <= b; ++k) ++perFamily[familyOf(*mLines[heads[k]].heading)];
      const bool run =
          std::any_of(perFamily.begin(), perFamily.end(), [](const auto& p) { return p.second >= 3; });
      if (run) {
        for (size_t k = a; k < b; ++k) mLines[heads[k]].contents = true;
        if (gap[b] < kContentsGap || (repeatsLater(b) && !continuedByNext(b))) {
          mLines[heads[b]].contents = true;
        } else {
          // The run ended on the first chapter: volume headings standing right above it open the text.
          for (size_t k = b; k > a && gap[k - 1] == 0; --k) {
            const Heading& h = *mLines[heads[k - 1]].heading;
            if (h.several || !isVolumeFamily(h)) break;
            mLines[heads[k - 1]].contents = false;
          }
        }
      }
      a = b + 1;
    }
    for (size_t k = 0; k < heads.size(); ++k)
      if (gap[k] < kContentsGap && repeatsLater(k)) mLines[heads[k]].contents = true;
    // Lines that continue an entry (its couplet) belong to the table too.
    for (size_t k = 0; k < heads.size(); ++k) {
      if (!mLines[heads[k]].contents) continue;
      for (size_t l = heads[k] + 1; l < mLines.size() && l <= heads[k] + 2 && !isHeadingLine(l); ++l)
        if (!mLines[l].text.empty() && mLines[l].cjk <= 20 && !hasPunct(mLines[l].text))
          mLines[l].contents = true;
    }
  }

  struct Chain {
    std::vector<size_t> lines;
    std::string family;
  };

  // The best run of one family's headings whose numbers rise by one: each step by one scores 2, a step
  // over one missing number 1, and a restart at 1 (volumes that number their chapters anew) continues it.
  Chain longestChain(const std::vector<size_t>& members) const {
    std::vector<size_t> score(members.size(), 1), prev(members.size(), SIZE_MAX);
    std::map<long, size_t> bestEnding;  // number -> member with the best run ending there
    size_t bestAny = SIZE_MAX;
    for (size_t k = 0; k < members.size(); ++k) {
      const long n = mLines[members[k]].heading->number;
      auto link = [&](size_t from, size_t gain) {
        if (score[from] + gain > score[k]) {
          score[k] = score[from] + gain;
          prev[k] = from;
        }
      };
      if (auto it = bestEnding.find(n - 1); it != bestEnding.end()) link(it->second, 2);
      if (auto it = bestEnding.find(n - 2); it != bestEnding.end()) link(it->second, 1);
      if (n == 1 && bestAny != SIZE_MAX) link(bestAny, 2);
      if (auto it = bestEnding.find(n); it == bestEnding.end() || score[k] > score[it->second])
        bestEnding[n] = k;
      if (bestAny == SIZE_MAX || score[k] >= score[bestAny]) bestAny = k;
    }
    Chain c;
    if (bestAny == SIZE_MAX) return c;
    for (size_t k = bestAny; k != SIZE_MAX; k = prev[k]) c.lines.push_back(members[k]);
    std::reverse(c.lines.begin(), c.lines.end());
    return c;
  }

  std::string titleOf(size_t line, const Heading& h, const std::string& numberText) {
    std::string name = h.name;
    if (name.empty() && h.rest.empty()) {
      // A title on the next one or two short lines (a couplet).
      std::vector<size_t> taken;
      for (size_t l = line + 1; l < mLines.size() && taken.size() < 2; ++l) {
        const Line& n = mLines[l];
        if (n.text.empty()) {
          if (taken.empty()) continue;
          break;
        }
        if (isHeadingLine(l) || n.text.size() > 20 || n.cjk < 3 || hasPunct(n.text)) break;
        taken.push_back(l);
      }
      for (size_t l : taken) {
        if (!name.empty()) name += kLevelSeparator;
        name += u8(mLines[l].text);
        mLines[l].skip = true;
      }
    }
    if (h.form == HeadingForm::Suffixed) return h.name + numberText;
    return name.empty() ? numberText : numberText + kTitleSeparator + name;
  }

  std::vector<Start> numberedStarts() {
    std::map<std::string, std::vector<size_t>> families;
    for (size_t i = 0; i < mLines.size(); ++i) {
      const Line& l = mLines[i];
      if (!l.heading || l.contents || l.heading->form == HeadingForm::Opener) continue;
      families[familyOf(*l.heading)].push_back(i);
    }
    // 卷上, 卷中, 卷下 count as 1, 2 and the last.
    for (auto& [key, members] : families) {
      long last = 0;
      for (size_t i : members) {
        Heading& h = *mLines[i].heading;
        if (h.form != HeadingForm::Volume || h.number >= 0) {
          last = h.number;
          continue;
        }
        const std::u32string t = utf::toUtf32(h.numberText);
        const char32_t c = t.empty() ? 0 : t.back();
        h.number = c == U'上' || c == U'首' ? 1 : c == U'中' ? 2 : c == U'下' || c == U'末' ? last + 1 : -1;
        last = h.number;
      }
    }
    Chain best;
    for (auto& [key, members] : families) {
      members.erase(std::remove_if(members.begin(), members.end(),
                                   [&](size_t i) { return mLines[i].heading->number < 0; }),
                    members.end());
      Chain c = longestChain(members);
      c.family = key;
      const bool better =
          c.lines.size() > best.lines.size() ||
          (c.lines.size() == best.lines.size() && !c.lines.empty() && best.lines.size() > 0 &&
           isVolumeFamily(*mLines[best.lines[0]].heading) && !isVolumeFamily(*mLines[c.lines[0]].heading));
      if (better) best = std::move(c);
    }
    // One heading alone makes a chapter only in a short text; a long one is better cut evenly.
    size_t total = 0;
    for (const Line& l : mLines) total += l.cjk;
    if (best.lines.empty() || (best.lines.size() < 2 && total >= kFallbackChapter)) return {};

    // Mend a number the source repeated by slip: 86, 86, 88 -> the second 86 is 87.
    std::vector<std::pair<size_t, long>> chapters;
    for (size_t i : best.lines) chapters.emplace_back(i, mLines[i].heading->number);
    {
      const auto& members = families[best.family];
      std::vector<std::pair<size_t, long>> mended;
      for (size_t k = 0; k < chapters.size(); ++k) {
        mended.push_back(chapters[k]);
        if (k + 1 >= chapters.size() || chapters[k + 1].second != chapters[k].second + 2) continue;
        const auto lo = std::upper_bound(members.begin(), members.end(), chapters[k].first);
        const auto hi = std::lower_bound(lo, members.end(), chapters[k + 1].first);
        const std::vector<size_t> between(lo, hi);
        if (between.size() == 1 && gapAfter(between[0]) >= kMinChapter) {
          mended.emplace_back(between[0], chapters[k].second + 1);
          continue;
        }
        // The missing heading may be one the line rules refused (第十一回裡城…: a name that begins like a
        // sentence); the number it must have is known, so a line that begins with it is taken.
        const Heading& model = *mLines[chapters[k].first].heading;
        for (size_t l = chapters[k].first + 1; l < chapters[k + 1].first; ++l) {
          if (mLines[l].contents || mLines[l].text.size() > 40) continue;
          Heading h;
          if (!looseHeading(mLines[l].text, model, chapters[k].second + 1, h)) continue;
          mLines[l].heading = std::move(h);
          mended.emplace_back(l, chapters[k].second + 1);
          break;
        }
      }
      chapters = std::move(mended);
    }

    // A volume level: another family whose headings fall between the chapters.
    const bool chaptersAreVolumes = isVolumeFamily(*mLines[chapters[0].first].heading);
    std::vector<size_t> volumes;
    if (!chaptersAreVolumes) {
      Chain bestVolumes;
      for (auto& [key, members] : families) {
        if (key == best.family || members.empty() || !isVolumeFamily(*mLines[members[0]].heading)) continue;
        Chain c = longestChain(members);
        if (c.lines.size() >= 2 && c.lines.size() > bestVolumes.lines.size()) bestVolumes = std::move(c);
      }
      size_t holding = 0;  // volumes with a chapter before the next volume
      size_t c = 0;
      for (size_t k = 0; k < bestVolumes.lines.size(); ++k) {
        const size_t to = k + 1 < bestVolumes.lines.size() ? bestVolumes.lines[k + 1] : mLines.size();
        while (c < chapters.size() && chapters[c].first < bestVolumes.lines[k]) ++c;
        if (c < chapters.size() && chapters[c].first < to) ++holding;
      }
      if (holding >= 2 && holding * 2 >= bestVolumes.lines.size()) volumes = bestVolumes.lines;
    }
    mVolumeLines = volumes;

    std::vector<Start> starts;
    size_t v = 0;
    std::string prefix;
    for (const auto& [line, number] : chapters) {
      while (v < volumes.size() && volumes[v] < line) {
        prefix = mLines[volumes[v]].heading->numberText;
        mLines[volumes[v]].skip = true;
        ++v;
      }
      const Heading& h = *mLines[line].heading;
      const std::string numberText = number == h.number ? h.numberText : numberTextFor(h, number);
      std::string title = titleOf(line, h, numberText);
      const std::string& level = h.volume.empty() ? prefix : h.volume;
      if (!level.empty()) title = level + kLevelSeparator + title;
      starts.push_back({line, title, h.rest});
    }
    return starts;
  }

  // Books whose pieces are named only in a list of titles (lines of short titles, under volume headings
  // or not) are cut at the lines that repeat those titles, in order.
  std::vector<Start> listedStarts() {
    std::vector<Start> starts;
    auto tokensOf = [](const std::u32string& t) {
      std::vector<std::u32string> tokens;
      size_t i = 0;
      while (i < t.size()) {
        while (i < t.size() && isNovelSpace(t[i])) ++i;
        size_t e = i;
        while (e < t.size() && !isNovelSpace(t[e])) ++e;
        if (e > i) tokens.push_back(t.substr(i, e - i));
        i = e;
      }
      return tokens;
    };
    auto isTitle = [](const std::u32string& tok) {
      return !tok.empty() && tok.size() <= 12 && std::all_of(tok.begin(), tok.end(), isIdeograph);
    };
    size_t l = 0;
    while (l < mLines.size()) {
      // A list: volume lines and lines of titles, blank lines allowed; at least three titles.
      struct Entry {
        std::u32string title;
        std::string volume;
        size_t line;
      };
      std::vector<Entry> entries;
      std::string volume;
      if (l > 0 && mLines[l - 1].heading && mLines[l - 1].heading->form == HeadingForm::Volume)
        volume = mLines[l - 1].heading->numberText;
      // The list goes on by groups of lines between blank lines; the first group that holds a line of text
      // (the first piece's title and its opening) ends it.
      size_t e = l;
      size_t listLines = 0;
      while (e < mLines.size()) {
        size_t g = e;
        while (g < mLines.size() && mLines[g].text.empty()) ++g;
        if (g == mLines.size()) break;
        // The group's lines are looked at one by one, so a long paragraph costs one step, not its length.
        size_t end = g;
        std::vector<Entry> group;
        std::string groupVolume = volume;
        bool titles = true;
        size_t groupLines = 0;
        for (size_t k = g; k < mLines.size() && !mLines[k].text.empty() && titles; ++k) {
          end = k + 1;
          const Line& x = mLines[k];
          if (x.heading && x.heading->form != HeadingForm::Volume) {
            titles = false;
            break;
          }
          if (x.heading && x.heading->form == HeadingForm::Volume && x.heading->name.empty()) {
            // Short lines before the first volume heading (a date under a preface) are no part of it.
            if (groupVolume.empty()) {
              entries.clear();
              listLines = 0;
              group.clear();
              groupLines = 0;
            }
            groupVolume = x.heading->numberText;
            continue;
          }
          const auto tokens = tokensOf(x.text);
          // A title may be one character (龍) among others; a line of its own needs two.
          titles = !tokens.empty() && std::all_of(tokens.begin(), tokens.end(), isTitle) &&
                   (tokens.size() > 1 || tokens[0].size() >= 2);
          if (!titles) break;
          for (const auto& t : tokens) group.push_back({t, groupVolume, k});
          ++groupLines;
        }
        if (!titles) {
          // Without blank lines the text may begin inside the group: its lines up to the text count when
          // the first title stands again among them (the cut below finds it).
          const std::u32string& first =
              entries.empty() ? (group.empty() ? U"" : group[0].title) : entries[0].title;
          const bool begins =
              std::any_of(group.begin() + (entries.empty() ? 1 : 0), group.end(),
                          [&](const Entry& x) { return x.title == first && mLines[x.line].text == first; });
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
        if (entries[j].title == entries[0].title && mLines[entries[j].line].text == entries[j].title) {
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
      std::vector<Start> found;
      size_t next = 0, m = e, lastMatch = e;
      for (; m < mLines.size() && next < entries.size(); ++m) {
        const Line& x = mLines[m];
        // No piece runs this long without the next title: the list names nothing further here.
        if (m - lastMatch > kMaxPieceLines) break;
        // The next volume has its own list.
        if (x.heading && x.heading->form == HeadingForm::Volume && x.heading->name.empty() && !found.empty())
          break;
        if (x.text.empty() || x.text.size() > 12) continue;
        for (size_t k = next; k < entries.size() && k < next + 8; ++k) {
          if (x.text == entries[k].title) {
            const std::string title =
                entries[k].volume.empty() ? u8(x.text) : entries[k].volume + kTitleSeparator + u8(x.text);
            found.push_back({m, title, {}});
            next = k + 1;
            lastMatch = m;
            break;
          }
        }
      }
      if (found.size() * 2 >= entries.size()) {
        for (size_t k = l; k < e; ++k) mLines[k].contents = true;
        starts.insert(starts.end(), found.begin(), found.end());
        l = found.back().line + 1;
      } else {
        l = e;
      }
    }
    return starts;
  }

  void readFrontMatter(size_t firstLine, NovelBook& book) {
    std::optional<size_t> titleLine;
    for (size_t l = 0; l < firstLine; ++l) {
      const std::u32string& t = mLines[l].text;
      if (t.empty()) continue;
      if (isPrefaceLabel(wordCore(t)) || isDescriptionLabel(wordCore(t)) || mLines[l].heading) break;
      titleLine = l;
      const size_t open = t.find(U'《');
      const size_t close = open == std::u32string::npos ? std::u32string::npos : t.find(U'》', open);
      if (open != std::u32string::npos && close != std::u32string::npos) {
        book.title = u8(t.substr(open + 1, close - open - 1));
      } else if (t.size() <= 40) {
        size_t e = 0;
        while (e < t.size() && !isNovelSpace(t[e])) ++e;
        book.title = u8(t.substr(0, e));
      }
      std::u32string author = firstAfter(t, U"作者");
      if (author.empty()) {
        const size_t zhu = t.rfind(U'著');
        if (zhu != std::u32string::npos && zhu > 0) {
          size_t e = zhu;
          while (e > 0 && isNovelSpace(t[e - 1])) --e;
          size_t b = e;
          while (b > 0 && !isNovelSpace(t[b - 1])) --b;
          if (b > 0 && e > b) author = t.substr(b, e - b);
        }
      }
      book.author = u8(author);
      break;
    }

    // Blocks of front matter, each under its label line. A block that describes the book gives the
    // description; a preface (a labelled one, or long unlabelled prose) opens the book as a chapter.
    struct Block {
      std::u32string label;
      size_t from, to;
      size_t cjk = 0;
    };
    std::vector<Block> blocks;
    Block current{U"", titleLine ? *titleLine + 1 : 0, firstLine};
    auto close = [&](size_t at) {
      current.to = at;
      blocks.push_back(current);
    };
    for (size_t l = current.from; l < firstLine; ++l) {
      const Line& x = mLines[l];
      if (x.contents || x.text.empty()) continue;
      const std::u32string core = wordCore(x.text);
      const bool opener = x.heading && x.heading->form == HeadingForm::Opener;
      const bool label = x.text.size() <= 10 && (opener || isDescriptionLabel(core) || isPrefaceLabel(core) ||
                                                 (x.text.front() == U'【' && x.text.back() == U'】'));
      if (label) {
        close(l);
        current = Block{opener ? utf::toUtf32(x.heading->numberText) : core, l + 1, firstLine};
        continue;
      }
      if (book.author.empty() && x.text.find(U"作者") == 0) book.author = u8(firstAfter(x.text, U"作者"));
      current.cjk += x.cjk;
    }
    close(firstLine);

    std::u32string desc;
    auto describe = [&](const Block& b) {
      size_t lastLineLength = 0;
      for (size_t l = b.from; l < b.to && desc.size() < 300; ++l) {
        const Line& x = mLines[l];
        if (x.contents || isHeadingLine(l) || x.text.empty()) continue;
        const std::u32string& t = x.text;
        if (cjkCount(t) < 3 || u8(t) == book.title || t.find(U"作者") == 0) continue;
        if (!desc.empty()) {
          const char32_t last = desc.back();
          const bool ended = last == U'。' || last == U'！' || last == U'？' || last == U'」' ||
                             last == U'』' || last == U'：' || !isWordChar(last);
          if (ended || lastLineLength < 20) desc += U'\n';
        }
        desc += t;
        lastLineLength = t.size();
      }
    };
    // What the book is about first; who wrote it, or which edition it is, only when nothing says that.
    const auto aboutTheBook = [](const std::u32string& label) {
      return label.find(U"作者") == std::u32string::npos && label != U"版本" && label != U"目錄" &&
             label != U"目录";
    };
    for (const bool about : {true, false})
      for (const Block& b : blocks)
        if (isDescriptionLabel(b.label) && aboutTheBook(b.label) == about && desc.size() < 300) describe(b);
    for (size_t k = 0; k < blocks.size(); ++k) {
      const Block& b = blocks[k];
      // A labelled preface may be short; unlabelled text must be long to be more than a title block.
      if (isDescriptionLabel(b.label) || b.cjk < (b.label.empty() ? kMinPreface : kMinLabelledPreface))
        continue;
      if (desc.size() < 300) describe(b);
      mPrefaces.emplace_back(b.from, b.to);
      mPrefaceTitles.push_back(b.label.empty() ? "序" : u8(b.label));
    }
    if (desc.empty())
      for (size_t k = 0; k < blocks.size(); ++k)
        if (k > 0 || blocks[k].cjk >= kMinPreface || blocks.size() == 1) describe(blocks[k]);
    if (desc.size() > 300) {
      size_t cut = 300;
      for (size_t i = 300; i > 150; --i)
        if (desc[i - 1] == U'。' || desc[i - 1] == U'！' || desc[i - 1] == U'？') {
          cut = i;
          break;
        }
      desc = desc.substr(0, cut);
      if (desc.back() != U'。') desc += U"……";
    }
    book.description = u8(desc);

    // Whether the file wraps its paragraphs: indented lines begin paragraphs, flush-left lines go on.
    size_t indented = 0, bodyLines = 0;
    for (size_t l = firstLine; l < mLines.size(); ++l) {
      const Line& x = mLines[l];
      if (isHeadingLine(l) || x.text.empty() || isHeadingForm(x.raw, x.text)) continue;
      ++bodyLines;
      if (isIndented(x.raw)) ++indented;
    }
    mWrapped = bodyLines > 0 && indented * 20 >= bodyLines && indented * 10 <= bodyLines * 6;
  }

  // Prefaces before the first chapter open the book; their label line is the heading.
  void addOpeners(std::vector<Start>& starts) {
    std::vector<Start> front;
    for (size_t k = 0; k < mPrefaces.size(); ++k) {
      const size_t labelLine = mPrefaces[k].first == 0 ? SIZE_MAX : mPrefaces[k].first - 1;
      front.push_back({labelLine, mPrefaceTitles[k], {}});
      mPrefaceEnds.push_back(mPrefaces[k].second);
    }
    starts.insert(starts.begin(), front.begin(), front.end());
  }
  // An afterword after the last chapter (後記, 跋, 尾聲) is a chapter of its own.
  void addClosers(std::vector<Start>& starts) {
    const size_t last = starts.back().line == SIZE_MAX ? 0 : starts.back().line;
    for (size_t l = last + 1; l < mLines.size(); ++l) {
      const Line& x = mLines[l];
      if (!x.heading || x.heading->form != HeadingForm::Opener || x.contents) continue;
      size_t body = 0;
      for (size_t m = l + 1; m < mLines.size() && !isHeadingLine(m); ++m) body += mLines[m].cjk;
      if (body < kMinChapter) continue;
      const Heading& h = *x.heading;
      starts.push_back({l, h.name.empty() ? h.numberText : h.numberText + kTitleSeparator + h.name, {}});
    }
  }

  void bodyOf(size_t from, size_t to, std::vector<std::string>& paragraphs,
              std::vector<std::string>* carry) const {
    std::u32string current;
    bool open = false;
    auto flush = [&] {
      if (open) paragraphs.push_back(kIndent + u8(current));
      current.clear();
      open = false;
    };
    // Heading lines right before the next chapter (a volume line) open that chapter instead.
    size_t lastText = to;
    while (lastText > from) {
      const Line& x = mLines[lastText - 1];
      if (x.text.empty() || x.skip || (isHeadingLine(lastText - 1) && !x.contents)) {
        --lastText;
        continue;
      }
      break;
    }
    for (size_t l = from; l < to; ++l) {
      const Line& x = mLines[l];
      if (x.contents || x.skip) continue;
      const std::u32string& t = x.text;
      if (t.empty()) {
        flush();
        continue;
      }
      if (isHeadingLine(l) || isHeadingForm(x.raw, t)) {
        flush();
        if (l >= lastText && carry)
          carry->push_back(kHeadingIndent + u8(t));
        else
          paragraphs.push_back(kHeadingIndent + u8(t));
        continue;
      }
      if (mWrapped && open && !isIndented(x.raw)) {
        const bool latin = !current.empty() && current.back() < 0x80 && t.front() < 0x80;
        if (latin) current += U' ';
        current += t;
        continue;
      }
      flush();
      current = t;
      open = true;
    }
    flush();
  }

  void build(const std::vector<Start>& starts, NovelBook& book) {
    std::vector<std::string> carried;
    size_t preface = 0;
    for (size_t i = 0; i < starts.size(); ++i) {
      const Start& s = starts[i];
      const bool isPreface = preface < mPrefaceEnds.size() && i == preface;
      const size_t from = s.line == SIZE_MAX ? 0 : s.line + 1;
      size_t to =
          i + 1 < starts.size() ? (starts[i + 1].line == SIZE_MAX ? 0 : starts[i + 1].line) : mLines.size();
      if (isPreface) {
        to = std::min(to, mPrefaceEnds[preface]);
        ++preface;
      }
      NovelChapter ch;
      ch.title = s.title;
      ch.paragraphs = std::move(carried);
      carried.clear();
      if (!s.firstText.empty()) ch.paragraphs.push_back(kIndent + s.firstText);
      bodyOf(from, std::max(from, to), ch.paragraphs, i + 1 < starts.size() ? &carried : nullptr);
      book.chapters.push_back(std::move(ch));
    }
  }

  // No headings: chapters of about kFallbackChapter characters, cut at paragraph ends.
  void cutEvenly(NovelBook& book) {
    std::vector<std::string> paragraphs, all;
    bodyOf(0, mLines.size(), paragraphs, nullptr);
    // A text without line breaks is one paragraph: a very long one is cut at sentence ends first.
    for (auto& p : paragraphs) {
      const std::u32string t = utf::toUtf32(p);
      if (t.size() <= kFallbackChapter) {
        all.push_back(std::move(p));
        continue;
      }
      size_t from = kIndent.size() / 3;
      for (size_t i = from; i < t.size(); ++i) {
        const bool end = t[i] == U'。' || t[i] == U'！' || t[i] == U'？';
        if ((end && i + 1 - from >= kFallbackChapter / 2) || i + 1 - from >= kFallbackChapter ||
            i + 1 == t.size()) {
          all.push_back(kIndent + u8(std::u32string_view(t).substr(from, i + 1 - from)));
          from = i + 1;
        }
      }
    }
    size_t total = 0;
    std::vector<size_t> sizes;
    for (const auto& p : all) {
      sizes.push_back(cjkCount(utf::toUtf32(p)));
      total += sizes.back();
    }
    const size_t parts =
        total < kFallbackChapter ? 1 : std::max<size_t>(2, (total + kFallbackChapter / 2) / kFallbackChapter);
    const size_t target = std::max<size_t>(1, total / parts);
    NovelChapter ch;
    size_t inChapter = 0;
    auto push = [&] {
      ch.title = "第" + chineseNumeral(static_cast<long>(book.chapters.size() + 1)) + "節";
      book.chapters.push_back(std::move(ch));
      ch = NovelChapter();
      inChapter = 0;
    };
    for (size_t k = 0; k < all.size(); ++k) {
      ch.paragraphs.push_back(all[k]);
      inChapter += sizes[k];
      if (inChapter >= target && book.chapters.size() + 1 < parts) push();
    }
    if (!ch.paragraphs.empty() || book.chapters.empty()) push();
  }

  // A chapter with almost no text is no chapter: its lines go to the next one (the last to the one before).
  static void mergeTiny(NovelBook& book) {
    auto size = [](const NovelChapter& c) {
      size_t n = 0;
      for (const auto& p : c.paragraphs) n += cjkCount(utf::toUtf32(p));
      return n;
    };
    // Only beside real chapters: a book of nothing but short pieces keeps them.
    std::vector<size_t> sizes;
    for (const auto& c : book.chapters) sizes.push_back(size(c));
    std::sort(sizes.begin(), sizes.end());
    if (sizes.empty() || sizes[sizes.size() / 2] < 10 * kMinChapter) return;
    // One pass: a short chapter's heading and lines are carried into the next chapter.
    std::vector<NovelChapter> kept;
    std::vector<std::string> carried;
    size_t carriedSize = 0;
    for (auto& c : book.chapters) {
      const size_t n = size(c) + carriedSize;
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
      carried.push_back(kHeadingIndent + c.title);
      carried.insert(carried.end(), std::make_move_iterator(c.paragraphs.begin()),
                     std::make_move_iterator(c.paragraphs.end()));
      carriedSize = n;
    }
    if (!carried.empty()) {
      if (kept.empty()) {
        kept.push_back({book.chapters.front().title, {}});
        carried.erase(carried.begin());
      }
      auto& last = kept.back().paragraphs;
      last.insert(last.end(), std::make_move_iterator(carried.begin()),
                  std::make_move_iterator(carried.end()));
    }
    book.chapters = std::move(kept);
  }
};

}  // namespace

std::string NovelChapter::text() const {
  std::string out;
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    if (i) out += '\n';
    out += paragraphs[i];
  }
  return out;
}

NovelBook splitNovel(const std::string& text) {
  return Splitter(text).split();
}

}  // namespace lantai
