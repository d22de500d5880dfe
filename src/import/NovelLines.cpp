#include "import/NovelLines.h"

#include <algorithm>
#include <limits>
#include <map>
#include <stdexcept>

#include "base/Utf.h"
#include "import/SiteAdverts.h"

namespace lantai {
namespace {

// A heading is read from a line's first code points only: a long line is a paragraph, and what follows a
// heading glued to it is found again in the line by the stage that needs it.
constexpr size_t kHeadingPrefix = 300;
// Shorter lines may be a heading of any form; longer ones only of the forms that begin with a mark.
constexpr size_t kShortLine = 64;

bool beginsLikeHeading(char32_t c) {
  static const std::u32string marks = U"第卷捲【〔［[（(正《〈Cc";
  return marks.find(c) != std::u32string::npos;
}

// Some files repeat the book's name before every heading (警世通言第十三卷…): the name is the 《…》 of the
// first line, or its first word.
std::string bookNameOf(std::string_view text) {
  const size_t b = text.find_first_not_of(" \n\t\r");
  if (b == std::string_view::npos) return {};
  size_t e = text.find('\n', b);
  if (e == std::string_view::npos) e = text.size();
  if (e - b > 400) return {};
  const std::u32string first = trimNovelSpace(utf::toUtf32(text.substr(b, e - b)));
  const size_t open = first.find(U'《'), close = first.find(U'》');
  std::u32string name;
  if (open != std::u32string::npos && close != std::u32string::npos && close > open + 1)
    name = first.substr(open + 1, close - open - 1);
  else
    name = first.substr(0, std::min(first.find_first_of(U" \u3000"), first.size()));
  if (name.size() < 2 || name.size() > 12) return {};
  return utf::fromUtf32(name);
}

// Where 第 follows a short name of ideographs at the start of a line (警世通言第十三卷 …): its byte offset,
// or 0.
size_t namePrefix(std::string_view t) {
  size_t i = 0, n = 0;
  while (i < t.size() && n <= 12) {
    size_t j = i;
    const char32_t c = utf::next(t, j);
    if (c == U'第') return n >= 2 ? i : 0;
    if (!isIdeograph(c)) return 0;
    ++n;
    i = j;
  }
  return 0;
}

}  // namespace

bool isWordChar(char32_t c) {
  return isIdeograph(c) || (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') ||
         (c >= U'０' && c <= U'９') || (c >= U'Ａ' && c <= U'Ｚ') || (c >= U'ａ' && c <= U'ｚ');
}

bool endsSentence(char32_t c) {
  static const std::u32string ends = U"。！？」』”’…!?.；";
  return ends.find(c) != std::u32string::npos;
}

size_t cjkCount(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size();)
    if (isIdeograph(utf::next(s, i))) ++n;
  return n;
}

NovelLines::NovelLines(std::string_view text) : mText(text) {
  if (text.size() > std::numeric_limits<uint32_t>::max()) throw std::length_error("the text is too long");
  const std::string bookName = bookNameOf(text);
  struct Prefixed {
    size_t line;
    std::string name;
    Heading heading;
  };
  std::vector<Prefixed> prefixed;
  size_t count = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  mLines.reserve(count);
  for (size_t start = 0; start <= text.size();) {
    size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) nl = text.size();
    const std::string_view raw = text.substr(start, nl - start);
    NovelLine l;
    // Leading white space, counted; then the text up to its trailing white space.
    size_t i = 0, indent = 0, ideographic = 0;
    while (i < raw.size()) {
      size_t j = i;
      const char32_t c = utf::next(raw, j);
      if (!isNovelSpace(c)) break;
      if (c == U'\u3000' && ideographic == indent) ++ideographic;
      ++indent;
      i = j;
    }
    size_t end = i, last = 0, units = 0;
    bool punct = false;
    char32_t lastChar = 0;
    for (size_t j = i; j < raw.size();) {
      const char32_t c = utf::next(raw, j);
      if (isNovelSpace(c)) continue;
      end = j;
      lastChar = c;
      ++last;
      units += c > 0xFFFF ? 2 : 1;
      if (isIdeograph(c))
        ++l.cjk;
      else if (!isWordChar(c))
        punct = true;
    }
    l.byteBegin = static_cast<uint32_t>(start + i);
    l.byteLength = static_cast<uint32_t>(end - i);
    l.indent = static_cast<uint8_t>(std::min<size_t>(indent, 255));
    if (punct) l.flags |= kPunct;
    if (lastChar && endsSentence(lastChar)) l.flags |= kEndsSentence;
    if (ideographic > 0) l.flags |= kIdeographicSpace;
    if (ideographic >= 4 && units > 0 && units + 4 < 32) l.flags |= kHeadingLayout;
    if (l.byteLength > 0) {
      const std::string_view t = raw.substr(i, end - i);
      size_t firstEnd = 0;
      const char32_t first = utf::next(t, firstEnd);
      if (beginsLikeHeading(first) || last <= kShortLine) {
        size_t cut = 0;
        for (size_t n = 0; n < kHeadingPrefix && cut < t.size(); ++n) utf::next(t, cut);
        Heading h;
        if (parseHeading(t.substr(0, cut), h)) {
          l.heading = static_cast<int32_t>(mHeadings.size());
          mHeadings.push_back(std::move(h));
        } else if (const size_t p = namePrefix(t); p > 0 && parseHeading(t.substr(p, cut - p), h) &&
                                                   h.form == HeadingForm::Numbered && h.number >= 0) {
          prefixed.push_back({mLines.size(), std::string(t.substr(0, p)), std::move(h)});
        }
      }
    }
    mLines.push_back(l);
    start = nl + 1;
  }

  // A name before the headings (警世通言第十三卷…) is the book's when it is the first line's, or when it
  // stands before three headings or more.
  std::map<std::string, size_t> names;
  for (const auto& c : prefixed) ++names[c.name];
  for (auto& c : prefixed) {
    if (c.name != bookName && names[c.name] < 3) continue;
    mLines[c.line].heading = static_cast<int32_t>(mHeadings.size());
    mHeadings.push_back(std::move(c.heading));
  }

  // Adverts read as blank lines from here on.
  for (size_t k : findSiteAdverts(mLines.size(), [this](size_t i) { return this->text(i); })) {
    NovelLine& l = mLines[k];
    l = NovelLine{l.byteBegin, 0, 0, -1, 0, kAdvert};
    ++mAdverts;
  }
}

std::u32string NovelLines::u32(size_t i) const {
  return utf::toUtf32(text(i));
}

size_t NovelLines::length(size_t i) const {
  const std::string_view t = text(i);
  size_t n = 0;
  for (size_t p = 0; p < t.size(); ++n) utf::next(t, p);
  return n;
}

size_t NovelLines::columns(size_t i) const {
  const std::string_view t = text(i);
  size_t n = 0;
  for (size_t p = 0; p < t.size();) n += utf::next(t, p) < 0x1100 ? 1 : 2;
  return n;
}

size_t NovelLines::cjkBetween(size_t from, size_t to) const {
  size_t n = 0;
  for (size_t i = from; i < to && i < mLines.size(); ++i) n += mLines[i].cjk;
  return n;
}

}  // namespace lantai
