// Typesetting: chapters into lines and pages from whole-pixel advances, with the centred heading rule, the
// line-start and line-end rules and columns.
#include "reader/Paginator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/Log.h"
#include "base/Utf.h"
#include "platform/ScriptForms.h"
#include "platform/VerticalText.h"
#include "reader/LineRules.h"

namespace lantai {

namespace {

// Four U+3000 IDEOGRAPHIC SPACE characters open a heading.
constexpr std::string_view kHeadingMarker = "\xE3\x80\x80\xE3\x80\x80\xE3\x80\x80\xE3\x80\x80";
constexpr size_t kHeadingMaxUnits = 32;
constexpr size_t kAdvanceCaches = 8;

// What the typesetting rules see in a character (AdvanceCache kinds).
constexpr uint8_t kHan = 1;          // an ideograph: a quarter em from Latin letters and digits
constexpr uint8_t kWord = 2;         // a Latin letter or digit: words and numbers are not broken
constexpr uint8_t kDigit = 4;        // an ASCII digit: up to two stand upright in a column
constexpr uint8_t kMark = 8;         // a full-width mark that may be set at half width
constexpr uint8_t kLeadBlank = 16;   // a mark whose first half is blank (its ink lies in the second)
constexpr uint8_t kTrailBlank = 32;  // a mark whose second half is blank
constexpr uint8_t kRule = 64;        // a mark a line may not start or end with, or half of —— or ……
constexpr uint8_t kSpace = 128;      // a Latin space: a line may end after it, never before it

uint8_t kindOf(char32_t cp) {
  uint8_t k = 0;
  if (LineRules::ideograph(cp)) k |= kHan;
  if (LineRules::inWord(cp)) k |= kWord;
  if (cp >= U'0' && cp <= U'9') k |= kDigit;
  if (cp == U' ') k |= kSpace;
  if (LineRules::noStart(cp) || LineRules::noEnd(cp) || LineRules::inseparable(cp, cp)) k |= kRule;
  if (LineRules::compressible(cp) || (LineRules::noEnd(cp) && cp > 0x2FFF)) k |= kMark;
  return k;
}

// Two dashes the font may draw as one line.
bool dashPair(char32_t a, char32_t b) {
  return a == b && (a == 0x2014 || a == 0x2015);
}

// A character wider than the line, set alone: where its end reached, and what follows it.
[[gnu::noinline]] void logWiderThanTheLine(float reached, std::string_view rest) {
  Log::error("{0} : {1}", reached, rest);
}

bool isHeading(std::string_view p) {
  return p.starts_with(kHeadingMarker) && utf::utf16Length(p) < kHeadingMaxUnits;
}

// Calls f for each paragraph (the text between line feeds, empty ones included).
template <typename F>
void forEachParagraph(std::string_view text, F&& f) {
  size_t start = 0;
  while (true) {
    const size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      f(text.substr(start));
      return;
    }
    f(text.substr(start, lf - start));
    start = lf + 1;
  }
}

}  // namespace

void Paginator::AdvanceCache::reset(const Key& k) {
  key = k;
  if (!bmp) {
    bmp = std::make_unique<int16_t[]>(0x10000);
    kinds = std::make_unique<uint8_t[]>(0x10000);
  }
  std::fill_n(bmp.get(), 0x10000, kUnmeasured);
  beyond.clear();
  halfShift.clear();
}

Paginator::AdvanceCache::Beyond Paginator::AdvanceCache::fill(char32_t cp) {
  if (cp >= 0x10000) {
    if (auto it = beyond.find(cp); it != beyond.end()) return it->second;
  }
  // The advance comes from the font's metrics; the glyph itself is rendered when a line is drawn.
  const Font& f = key.font;
  int a = 0;
  if (key.vertical)
    a = VerticalText::advance(f, cp, key.size, key.script);
  else if (key.rules && !LineRules::ideograph(cp))
    // The script's form of a mark or letter may have an advance of its own (—— takes the em); an ideograph's
    // forms all take the em.
    a = ScriptForms::row(f, cp, key.size, key.script).advance;
  else
    a = FontMetrics::advance(f, cp, key.size);
  Beyond b{static_cast<int16_t>(std::clamp(a, 0, kUnmeasured - 1)), 0};
  if (key.rules) {
    b.kind = kindOf(cp);
    if ((b.kind & kMark) != 0 && b.advance > 0) {
      // A mark may be set at half width when its ink fits in half its cell: it keeps the half with the ink
      // (a centred one is drawn centred in the half it keeps).
      float begin = 0, end = 0;
      const float full = b.advance, half = full / 2, slack = full * 0.06f;
      uint8_t blank = 0;
      float shift = 0;
      if (!ScriptForms::inkAlong(f, cp, key.size, key.vertical, key.script, true, begin, end)) {
        blank = kTrailBlank;
      } else if (end <= half + slack) {
        blank = kTrailBlank;
      } else if (begin >= half - slack) {
        blank = kLeadBlank;
        shift = -half;
      } else if (end - begin <= half) {
        shift = (half - (end - begin)) / 2 - begin;
      } else {
        b.kind &= static_cast<uint8_t>(~kMark);
      }
      b.kind |= blank;
      if ((b.kind & kMark) != 0) halfShift[cp] = shift;
    }
  }
  if (cp >= 0x10000) {
    beyond.emplace(cp, b);
  } else {
    bmp[cp] = b.advance;
    kinds[cp] = b.kind;
  }
  return b;
}

Paginator::AdvanceCache& Paginator::advances(const Font& font, int size) {
  // Lines ask for the cache of the last line's size, mostly: found without copying the font.
  if (mLastCache && mLastCache->key.size == size && mLastCache->key.vertical == mOptions.verticalText &&
      mLastCache->key.rules == mOptions.punctuationRules && mLastCache->key.script == mOptions.script &&
      !font.isNull() && font.face() == mLastCache->key.font.face())
    return *mLastCache;
  mLastCache = &findAdvances(font, size);
  return *mLastCache;
}

Paginator::AdvanceCache& Paginator::findAdvances(const Font& font, int size) {
  const AdvanceCache::Key key{font.isNull() ? Font::defaultFont() : font, size, mOptions.verticalText,
                              mOptions.punctuationRules, mOptions.script};
  for (auto& c : mAdvanceCaches)
    if (c->key == key) return *c;
  ++mCacheEpoch;
  if (mAdvanceCaches.size() < kAdvanceCaches) {
    mAdvanceCaches.push_back(std::make_unique<AdvanceCache>());
    mAdvanceCaches.back()->reset(key);
    return *mAdvanceCaches.back();
  }
  AdvanceCache& c = *mAdvanceCaches[mAdvanceCacheNext];
  mAdvanceCacheNext = (mAdvanceCacheNext + 1) % kAdvanceCaches;
  c.reset(key);
  return c;
}

TextStyle Paginator::lineStyle(const Line& line) const {
  TextStyle style = mPageStyle;
  style.fontSize = line.fontSize;
  style.alignment = line.heading ? TextAnchor::MiddleCenter : TextAnchor::MiddleLeft;
  return style;
}

float Paginator::lineHeight() const {
  return mPageLineSpaceFactor * static_cast<float>(mPageStyle.fontSize);
}

float Paginator::lineLength() const {
  return mOptions.verticalText ? mPageRect.height : mPageWidth;
}

float Paginator::pageDepth() const {
  return mOptions.verticalText ? mPageWidth : mPageRect.height;
}

bool Paginator::validChar(char16_t ch) {
  return !utf::isSurrogate(ch);
}

Paginator::Line Paginator::calculateHeadingLine(TextStyle style, float lineHeight, std::string_view paragraph,
                                                RunningSize& rz) {
  std::string text = utf::trim(paragraph);
  // The largest size whose width fits, 1 when none does. Widths never shrink as the size grows, so halving
  // finds the size that trying each one downwards would, in a few measurements at any stored size.
  style.fontSize = style.effectiveFontSize();
  const float limit = lineLength();
  auto fits = [&] {
    float length = 0;
    if (mOptions.verticalText) {
      length = static_cast<float>(
          VerticalText::length(style.effectiveFont(), text, style.fontSize, mOptions.script));
    } else if (mOptions.punctuationRules) {
      // In the forms the line is drawn in.
      AdvanceCache& cache = advances(style);
      for (size_t i = 0; i < text.size();) length += static_cast<float>(cache.advance(utf::next(text, i)));
    } else {
      length = style.singleLineWidth(text);
    }
    return length <= limit;
  };
  if (!fits()) {
    int lo = 1;
    int hi = style.fontSize - 1;
    int fitting = 1;
    while (lo <= hi) {
      const int mid = lo + (hi - lo) / 2;
      style.fontSize = mid;
      if (fits()) {
        fitting = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    style.fontSize = fitting;
  }
  // A heading takes its line's height even when no size fits, so the page never overflows.
  rz.x = 0;
  rz.y += lineHeight;
  Line line;
  line.str = std::move(text);
  line.fontSize = style.fontSize;
  line.heading = true;
  return line;
}

Paginator::Line Paginator::calculateOneLine(TextStyle style, float lineHeight, std::string_view& rest,
                                            RunningSize& rz) {
  Line line;
  line.fontSize = style.effectiveFontSize();
  fillTextLine(line, advances(style), lineHeight, rest, rz);
  return line;
}

void Paginator::setPlainLine(Line& line, AdvanceCache& cache, float lineHeight, std::string_view& rest,
                             RunningSize& rz, Carry* carry) {
  line.spread = 0;
  line.halfMarks = 0;
  // Whole-pixel advances summed as integers: a sum passes the line's length exactly when it passes the
  // whole pixels of what is left of it.
  const float start = rz.x;
  const float avail = lineLength() - start;
  const int64_t room = avail >= 0 ? static_cast<int64_t>(avail) : -1;
  const std::string_view text = rest;
  const int16_t* table = cache.bmp.get();
  int64_t x = 0;
  size_t i = 0;  // byte position of the code point being measured
  size_t cut = text.size();
  // The character the last line of this flow stopped before is measured already.
  if (carry && carry->at == text.data() && carry->length <= text.size()) {
    i = carry->length;
    x = carry->advance;
  }
  if (x > room) {
    cut = i;
  } else {
    while (i < text.size()) {
      const size_t at = i;
      // Every character is measured, those beyond the BMP too: a line never runs past its width. A
      // character not measured yet reads as wider than any line, so it is measured where the line ends.
      const char32_t cp = utf::next(text, i);
      int64_t a = cp < 0x10000 ? table[cp] : cache.advance(cp);
      x += a;
      if (x > room) {
        if (a == AdvanceCache::kUnmeasured) {
          a = cache.fill(cp).advance;
          x += a - AdvanceCache::kUnmeasured;
          if (x <= room) continue;
        }
        // The line ends before this character, but always takes at least one.
        if (at == 0) {
          cut = i;
        } else {
          cut = at;
          if (carry) *carry = {text.data() + at, static_cast<uint8_t>(i - at), static_cast<int>(a)};
        }
        break;
      }
    }
  }
  // Cleared and appended: the line's storage is reused without the overlap checks of an assignment.
  line.str.clear();
  line.str.append(text.data(), cut);
  rest.remove_prefix(cut);
  rz.x = 0;
  rz.y += lineHeight;
  if (x > room && cut <= 4) {
    size_t first = 0;
    utf::next(text, first);
    if (first == cut) logWiderThanTheLine(start + static_cast<float>(x), rest);
  }
}

void Paginator::fillTextLine(Line& line, AdvanceCache& cache, float lineHeight, std::string_view& rest,
                             RunningSize& rz, Carry* carry) {
  if (mOptions.punctuationRules)
    setLineWithRules(line, cache, lineHeight, rest, rz);
  else
    setPlainLine(line, cache, lineHeight, rest, rz, carry);
}

bool Paginator::halvable(const std::vector<SetRecord>& recs, size_t k, size_t end) {
  // A mark already set closer to a neighbour on the line keeps its cell.
  return (recs[k].kind & kMark) && !recs[k].squeezedBefore && !(k + 1 < end && recs[k + 1].squeezedBefore);
}

void Paginator::setRecords(std::string_view text, size_t from, float fill, AdvanceCache& cache, float em,
                           std::vector<SetRecord>& out) {
  out.clear();
  const bool columns = mOptions.verticalText;
  size_t tcyIndex = 0, tcyLength = 0;  // the upright cell being set in a column
  float length = 0;
  size_t beyond = 0;  // characters set past `fill`
  for (size_t i = from; i < text.size() && beyond < 3;) {
    const size_t at = i;
    const char32_t cp = utf::next(text, i);
    SetRecord r{static_cast<uint32_t>(at),
                cp,
                cache.kind(cp),
                0,
                true,
                false,
                0,
                static_cast<float>(cache.advance(cp))};
    if (columns && (r.kind & kDigit) != 0 && tcyIndex >= tcyLength &&
        (out.empty() || (out.back().kind & kWord) == 0)) {
      // A number of one or two digits and no letters stands upright in one cell.
      size_t j = at, count = 0;
      bool digits = true;
      while (j < text.size() && count < 3) {
        size_t k = j;
        const char32_t c = utf::next(text, k);
        if (!LineRules::inWord(c)) break;
        digits = digits && c >= U'0' && c <= U'9';
        ++count;
        j = k;
      }
      if (digits && count <= 2) {
        tcyIndex = 0;
        tcyLength = count;
      }
    }
    if (tcyIndex < tcyLength) {
      r.tcy = tcyIndex == 0 ? 1 : 2;
      r.width = tcyIndex == 0 ? em : 0;
      ++tcyIndex;
    }
    if (!out.empty()) {
      SetRecord& a = out.back();
      // A quarter em between an ideograph and a Latin letter or digit (not an upright number).
      if (a.tcy == 0 && r.tcy == 0 &&
          (((a.kind & kHan) && (r.kind & kWord)) || ((a.kind & kWord) && (r.kind & kHan))))
        r.gap += em / 4;
      // Two marks, one of them a full-width one blank on the side they meet: half a cell closer.
      if ((a.kind & kRule) && (r.kind & kRule) && ((a.kind & kTrailBlank) || (r.kind & kLeadBlank))) {
        r.gap -= std::min(a.width, r.width) / 2;
        r.squeezedBefore = true;
      }
      r.spreadable = !((a.kind & kWord) && (r.kind & kWord)) && !LineRules::inseparable(a.cp, cp) &&
                     r.tcy != 2 && !(r.kind & kSpace);
    }
    length += (out.empty() ? 0 : r.gap) + r.width;
    out.push_back(r);
    if (length > fill) ++beyond;
  }
}

void Paginator::setLineWithRules(Line& line, AdvanceCache& cache, float lineHeight, std::string_view& rest,
                                 RunningSize& rz) {
  const float limit = lineLength();
  const float em = static_cast<float>(line.fontSize);
  float spread = 0;
  uint8_t halfMarks = 0;
  auto finish = [&](size_t bytes) {
    line.str.assign(rest.substr(0, bytes));
    rest.remove_prefix(bytes);
    line.spread = rest.empty() ? 0 : spread;
    line.halfMarks = halfMarks;
    rz.x = 0;
    rz.y += lineHeight;
  };
  // One pass over the line with what the rules add between two characters; only a break the rules forbid
  // (or a space, or digits in a column) needs the characters set one by one below.
  {
    const bool columns = mOptions.verticalText;
    const int16_t* advanceOf = cache.bmp.get();
    const uint8_t* kindOfCp = cache.kinds.get();
    int64_t usedPx = 0;                                   // the advances, in whole pixels
    float extra = 0;                                      // what the rules add between characters
    auto room = static_cast<int64_t>(std::floor(limit));  // whole pixels the advances may take
    int prevWidth = 0, unspread = 0;
    size_t chars = 0;
    uint8_t before = 0;
    char32_t prevCp = 0;
    bool simple = true;
    for (size_t i = 0; i < rest.size();) {
      const size_t at = i;
      const char32_t cp = utf::next(rest, i);
      int a = 0;
      uint8_t kind = 0;
      if (cp < 0x10000 && advanceOf[cp] != AdvanceCache::kUnmeasured) {
        a = advanceOf[cp];
        kind = kindOfCp[cp];
      } else {
        const AdvanceCache::Beyond b = cache.fill(cp);
        a = b.advance;
        kind = b.kind;
      }
      bool over = false;
      bool joins = false;  // no spread at the boundary before it
      float gap = 0;
      if (((kind | before) & ~kHan) != 0) {
        if ((kind & kSpace) || (columns && (kind & kDigit))) {
          simple = false;
          break;
        }
        if (chars > 0) {
          if (((before & kHan) && (kind & kWord)) || ((before & kWord) && (kind & kHan))) gap += em / 4;
          if ((before & kRule) && (kind & kRule) && ((before & kTrailBlank) || (kind & kLeadBlank)))
            gap -= static_cast<float>(std::min(prevWidth, a)) / 2;
          joins =
              ((before & kWord) && (kind & kWord)) || (cp == prevCp && LineRules::inseparable(prevCp, cp));
        }
        over = static_cast<float>(usedPx + a) + (extra + gap) > limit;
      } else {
        over = usedPx + a > room;
      }
      if (over && chars > 0) {
        const bool mayEnd = !((before & kWord) && (kind & kWord)) && LineRules::mayBreak(prevCp, cp);
        if (!mayEnd) {
          simple = false;
          break;
        }
        // Spread to end flush.
        const int gaps = static_cast<int>(chars) - 1 - unspread;
        if (gaps > 0) spread = (limit - (static_cast<float>(usedPx) + extra)) / static_cast<float>(gaps);
        finish(at);
        return;
      }
      usedPx += a;
      unspread += joins ? 1 : 0;
      if (gap != 0) {
        extra += gap;
        room = static_cast<int64_t>(std::floor(limit - extra));
      }
      ++chars;
      before = kind;
      prevCp = cp;
      prevWidth = a;
    }
    if (simple) {
      finish(rest.size());
      return;
    }
  }

  // The rules look at this line: its characters one by one, and three beyond where it is full.
  std::vector<SetRecord>& recs = mRecords;
  setRecords(rest, 0, limit, cache, em, recs);
  const size_t total = recs.size();
  const bool paragraphGoesOn =
      recs.empty() ? false : recs.back().byte + utf::encodedLength(recs.back().cp) < rest.size();
  size_t n = 0;  // characters that fit
  float width = 0;
  for (; n < total; ++n) {
    const float w = (n > 0 ? recs[n].gap : 0) + recs[n].width;
    if (width + w > limit && n > 0) break;
    width += w;
  }
  if (n >= total && !paragraphGoesOn) {
    finish(rest.size());
    return;
  }
  // The end of the records stands for the rest of the paragraph: a break there is the next character's.
  const size_t known = paragraphGoesOn ? total - 1 : total;
  auto byteAt = [&](size_t k) { return k < total ? static_cast<size_t>(recs[k].byte) : rest.size(); };
  auto lengthOf = [&](size_t end) {
    float w = 0;
    for (size_t k = 0; k < end; ++k) w += (k > 0 ? recs[k].gap : 0) + recs[k].width;
    return w;
  };
  // Spread between the characters up to the visible end (trailing spaces hang past it).
  auto justify = [&](size_t end, float reduced) {
    size_t visible = end;
    while (visible > 1 && (recs[visible - 1].kind & kSpace)) --visible;
    int g = 0;
    for (size_t k = 1; k < visible; ++k) g += recs[k].spreadable ? 1 : 0;
    const float slack = limit - (lengthOf(visible) - reduced);
    spread = g > 0 && slack > 0 ? slack / static_cast<float>(g) : 0;
  };
  if (n > known) n = known;
  // A line may end before character k when the rules allow it there.
  auto allowed = [&](size_t k) {
    if (k >= total) return !paragraphGoesOn;
    const SetRecord& a = recs[k - 1];
    const SetRecord& b = recs[k];
    if ((a.kind & kWord) && (b.kind & kWord)) return false;
    if (b.kind & kSpace) return false;
    return LineRules::mayBreak(a.cp, b.cp);
  };
  // A space where the line is full: the spaces hang at its end and the next line starts after them.
  if (n < total && (recs[n].kind & kSpace)) {
    size_t end = n;
    while (end < known && (recs[end].kind & kSpace)) ++end;
    if (end < total && allowed(end)) {
      justify(end, 0);
      finish(byteAt(end));
      return;
    }
  }
  if (allowed(n)) {
    justify(n, 0);
    finish(byteAt(n));
    return;
  }
  // Keep the next one or two characters on the line, one or two of its full-width marks set at half width
  // from its end.
  for (size_t k = 1; k <= 2 && n + k <= known; ++k) {
    const size_t end = n + k;
    if (!allowed(end)) continue;
    const float need = lengthOf(end) - limit;
    float reduced = 0;
    uint8_t count = 0;
    // At most two: more marks at half width in one line read as cramped as a character moved reads loose.
    for (size_t j = end; j-- > 0 && reduced < need && count < 2;) {
      if (halvable(recs, j, end)) {
        reduced += recs[j].width / 2;
        ++count;
      }
    }
    if (reduced >= need) {
      halfMarks = count;
      justify(end, reduced);
      finish(byteAt(end));
      return;
    }
  }
  // Move characters to the next line: one or two, a word or number whole besides.
  int moved = 0;
  for (size_t p = n; p > 1; --p) {
    const bool inWord = (recs[p - 1].kind & kWord) && p < total && (recs[p].kind & kWord);
    if (!inWord && ++moved > 2) break;
    if (allowed(p - 1)) {
      justify(p - 1, 0);
      finish(byteAt(p - 1));
      return;
    }
  }
  // Nothing mends it: the break stays where the line is full.
  justify(n, 0);
  if (n <= 1) Log::error("{0} : {1}", width, rest.substr(byteAt(n)));
  finish(byteAt(n));
  return;
}

float Paginator::placeLine(const Line& line, std::vector<SetChar>& out) {
  out.clear();
  AdvanceCache& cache = lineAdvances(line);
  const std::string& s = line.str;
  const bool heading = line.heading;
  if (!mOptions.punctuationRules || heading) {
    float pen = 0;
    for (size_t i = 0; i < s.size();) {
      const char32_t cp = utf::next(s, i);
      out.push_back({cp, pen, SetChar::Form::Own});
      pen += static_cast<float>(cache.advance(cp));
    }
    if (heading) {
      // Centred along the line, as the heading rule lays it.
      const float offset = (lineLength() - pen) / 2;
      for (SetChar& c : out) c.at += offset;
      return lineLength() - offset;
    }
    return pen;
  }
  const float em = static_cast<float>(line.fontSize);
  // Scratch of the paginator's own: lines are placed at every repaint.
  std::vector<SetRecord>& recs = mPlaceRecords;
  setRecords(s, 0, std::numeric_limits<float>::infinity(), cache, em, recs);
  // The marks set at half width: the last halfMarks full-width ones.
  std::vector<bool>& half = mHalf;
  half.assign(recs.size(), false);
  int left = line.halfMarks;
  for (size_t j = recs.size(); j-- > 0 && left > 0;) {
    if (halvable(recs, j, recs.size())) {
      half[j] = true;
      --left;
    }
  }
  float pen = 0, end = 0;
  for (size_t k = 0; k < recs.size(); ++k) {
    const SetRecord& r = recs[k];
    if (k > 0) pen += r.gap + (r.spreadable ? line.spread : 0);
    float width = r.width;
    float x = pen;
    if (half[k]) {
      width /= 2;
      const auto it = cache.halfShift.find(r.cp);
      x += it != cache.halfShift.end() ? it->second : 0;
    }
    SetChar c{r.cp, x, SetChar::Form::Own};
    if (r.tcy == 1)
      c.form =
          k + 1 < recs.size() && recs[k + 1].tcy == 2 ? SetChar::Form::UprightPair : SetChar::Form::Upright;
    else if (r.tcy == 2)
      c.form = SetChar::Form::Covered;
    out.push_back(c);
    pen += width;
    if (!(r.kind & kSpace)) end = pen;
  }
  // —— drawn as one line where the font has the form.
  VerticalGlyph pair;
  for (size_t k = 0; k + 1 < out.size(); ++k) {
    if (out[k].form == SetChar::Form::Own && dashPair(out[k].cp, out[k + 1].cp) &&
        ScriptForms::pair(cache.key.font, out[k].cp, out[k + 1].cp, line.fontSize, mOptions.verticalText,
                          mOptions.script, pair)) {
      out[k].form = SetChar::Form::PairFirst;
      out[k + 1].form = SetChar::Form::Covered;
      ++k;
    }
  }
  return end;
}

Paginator::Flow::Flow(Paginator& paginator, std::string_view text, std::vector<Page>& pages, bool inPlace)
    : mPaginator(paginator),
      mText(text),
      mPages(pages),
      mLineHeight(paginator.lineHeight()),
      mPageDepth(paginator.pageDepth()),
      mFontSize(paginator.mPageStyle.effectiveFontSize()),
      mRz{0, 0},
      mInPlace(inPlace) {
  if (mInPlace) {
    if (mPages.empty()) newPage();
    return;
  }
  // The pages replaced lend their lines' storage to the new ones.
  mSparePages.swap(mPages);
  mPages.reserve(mSparePages.size() + 1);
  newPage();
}

// Inlined into next: a line's every step counts.
[[gnu::always_inline]] inline Paginator::Line& Paginator::Flow::nextSlot() {
  if (!mInPlace) return takeLine(mPages.back().lines);
  std::vector<Line>& lines = mPages[mPageAt].lines;
  if (mLineAt < lines.size()) return lines[mLineAt++];
  ++mLineAt;
  return lines.emplace_back();
}

Paginator::AdvanceCache& Paginator::Flow::textCache() {
  // The cache found for the last line, unless caches were emptied or taken for other sizes since.
  if (mCacheEpoch != mPaginator.mCacheEpoch || !mCache) {
    mCache = &mPaginator.advances(mPaginator.mPageStyle.font, mFontSize);
    mCacheEpoch = mPaginator.mCacheEpoch;
  }
  return *mCache;
}

void Paginator::Flow::carryToNewPage() {
  if (!mInPlace) {
    std::vector<Line>& lines = mPages.back().lines;
    mPending = std::move(lines.back());
    lines.pop_back();
    mHasPending = true;
    newPage();
    return;
  }
  // The line just set (the last on the page) opens the next page: it trades places with that page's first.
  if (++mPageAt == mPages.size()) newPage();
  std::vector<Line>& next = mPages[mPageAt].lines;
  std::vector<Line>& done = mPages[mPageAt - 1].lines;
  if (next.empty()) next.emplace_back();
  std::swap(next[0], done[mLineAt - 1]);
  // The line it displaced keeps its storage for a later line of that page.
  next.push_back(std::move(done[mLineAt - 1]));
  done.resize(mLineAt - 1);
  mLineAt = 1;
}

void Paginator::Flow::finishInPlace() {
  mPages[mPageAt].lines.resize(mLineAt);
  mPages.resize(mPageAt + 1);
}

Paginator::Line& Paginator::Flow::takeLine(std::vector<Line>& into) {
  while (mSparePage < mSparePages.size()) {
    auto& lines = mSparePages[mSparePage].lines;
    if (mSpareLine < lines.size()) return into.emplace_back(std::move(lines[mSpareLine++]));
    ++mSparePage;
    mSpareLine = 0;
  }
  return into.emplace_back();
}

void Paginator::Flow::newPage() {
  mPages.emplace_back();
  // A replaced page whose lines are all taken lends its storage for the lines of the new one.
  if (mSparePage > mRecycled && mRecycled < mSparePages.size()) {
    std::vector<Line>& drained = mSparePages[mRecycled++].lines;
    drained.clear();
    mPages.back().lines.swap(drained);
  }
  // Room for the lines that fit, and the one that opens the next page.
  mPages.back().lines.reserve(static_cast<size_t>(mLineHeight > 0 ? mPageDepth / mLineHeight : 0) + 1);
}

bool Paginator::Flow::nextParagraph() {
  if (!mMore) return false;
  size_t lf = mText.find('\n', mNextParagraph);
  if (lf == std::string_view::npos) {
    lf = mText.size();
    mMore = false;
  }
  mRest = mText.substr(mNextParagraph, lf - mNextParagraph);
  mNextParagraph = lf + 1;
  mHeading = isHeading(mRest);
  return true;
}

Paginator::Flow::Step Paginator::Flow::next() {
  if (mHasPending) {
    mPages.back().lines.push_back(std::move(mPending));
    mHasPending = false;
  }
  // An empty paragraph makes no line: blank lines take no room.
  while (!mHeading && mRest.empty())
    if (!nextParagraph()) return Step::End;
  const auto begin = static_cast<int32_t>(mRest.data() - mText.data());
  // A line of the pages this flow replaces, so its text reuses the storage it had.
  Line& line = nextSlot();
  if (mHeading) {
    TextStyle style = mPaginator.mPageStyle;
    style.alignment = TextAnchor::MiddleCenter;
    line = mPaginator.calculateHeadingLine(std::move(style), mLineHeight, mRest, mRz);
    line.paragraphEnd = true;
    mHeading = false;
    mRest = {};
  } else {
    line.fontSize = mFontSize;
    line.heading = false;
    mPaginator.fillTextLine(line, textCache(), mLineHeight, mRest, mRz, &mCarry);
    line.paragraphEnd = mRest.empty();
  }
  line.byteBegin = begin;
  // The break test follows the line: the line that does not fit opens the next page.
  if (mRz.y > mPageDepth) {
    mRz = {0, mLineHeight};
    carryToNewPage();
    return Step::NewPage;
  }
  return Step::Line;
}

Paginator::Flow Paginator::flow(std::string_view text, std::vector<Page>& pages) {
  return Flow(*this, text, pages);
}

void Paginator::calculatePages(std::string_view text, std::vector<Page>& pages) {
  // The same pages as the flow's, however the chapter was reached: the first page holds as many lines as
  // the others.
  // No one looks at the pages before the call returns, so their lines are rewritten in place.
  Flow f(*this, text, pages, true);
  while (f.next() != Flow::Step::End) {
  }
  f.finishInPlace();
}

size_t Paginator::fewestPages(std::string_view text) {
  // Each line holds at most its length of advances (a character wider than that counts as the length),
  // plus at most one em of marks held at its end; each page at most its depth / the line height lines.
  const float height = lineHeight();
  const float length = lineLength();
  const float em = static_cast<float>(mPageStyle.effectiveFontSize());
  const float perLine = length + em;
  const auto perPage = static_cast<size_t>(height > 0 ? pageDepth() / height : 0);
  if (length <= 0 || perPage == 0) return 0;
  AdvanceCache& cache = advances(mPageStyle);
  size_t lines = 0;
  forEachParagraph(text, [&](std::string_view p) {
    if (isHeading(p)) {
      ++lines;
      return;
    }
    double sum = 0;
    for (size_t i = 0; i < p.size();) {
      const char32_t cp = utf::next(p, i);
      float a = std::min(static_cast<float>(cache.advance(cp)), length);
      // With the rules a mark may take half its cell, and two digits one cell in a column.
      if (mOptions.punctuationRules) {
        const uint8_t kind = cache.kind(cp);
        if (kind & kMark) a /= 2;
        if (kind & kDigit) a = std::min(a, em / 2);
      }
      sum += a;
    }
    lines += static_cast<size_t>(std::ceil(sum / perLine));
  });
  return (lines + perPage - 1) / perPage;
}

float Paginator::lineAdvance(const Line& line) {
  std::vector<SetChar> placed;
  return placeLine(line, placed);
}

size_t Paginator::pageByteBegin(const std::vector<Page>& pages, int page) {
  if (page < 0 || page >= static_cast<int>(pages.size())) return 0;
  const Page& p = pages[static_cast<size_t>(page)];
  return p.lines.empty() ? 0 : static_cast<size_t>(p.lines.front().byteBegin);
}

int Paginator::pageOfByteOffset(const std::vector<Page>& pages, size_t byteOffset) {
  // Pages start in text order.
  int found = 0;
  for (size_t i = 0; i < pages.size(); ++i) {
    const Page& p = pages[i];
    if (p.lines.empty()) continue;
    if (static_cast<size_t>(p.lines.front().byteBegin) > byteOffset) break;
    found = static_cast<int>(i);
  }
  return found;
}

}  // namespace lantai
