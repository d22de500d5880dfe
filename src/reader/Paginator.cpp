// Typesetting: chapters into lines and pages from whole-pixel advances, with the centred heading rule, the
// line-start and line-end rules and columns.
#include "reader/Paginator.h"

#include <algorithm>
#include <cmath>

#include "base/Log.h"
#include "base/Utf.h"
#include "platform/VerticalText.h"
#include "reader/LineRules.h"

namespace lantai {

namespace {

// Four U+3000 IDEOGRAPHIC SPACE characters open a heading.
constexpr std::string_view kHeadingMarker = "\xE3\x80\x80\xE3\x80\x80\xE3\x80\x80\xE3\x80\x80";
constexpr size_t kHeadingMaxUnits = 32;
constexpr size_t kAdvanceCaches = 8;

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

void Paginator::AdvanceCache::reset(const Font& f, int s, bool v) {
  font = f;
  size = s;
  vertical = v;
  for (auto& b : blocks) b.reset();
  supplementary.clear();
}

int Paginator::AdvanceCache::advance(char32_t cp) {
  // The advance comes from the font's metrics; the glyph itself is rendered when a line is drawn.
  auto measure = [&] {
    const int a = vertical ? VerticalText::advance(font, cp, size) : FontMetrics::advance(font, cp, size);
    return static_cast<int16_t>(std::clamp(a, 0, 32767));
  };
  if (cp > 0xFFFF) {
    // Characters beyond the BMP are rare even in classical texts: a map keeps the BMP table flat.
    auto [it, added] = supplementary.try_emplace(cp, int16_t{0});
    if (added) it->second = measure();
    return it->second;
  }
  auto& block = blocks[(cp >> 8) & 0xFF];
  if (!block) {
    block = std::make_unique<int16_t[]>(256);
    std::fill_n(block.get(), 256, int16_t{-1});
  }
  int16_t& slot = block[cp & 0xFF];
  if (slot < 0) slot = measure();
  return slot;
}

Paginator::AdvanceCache& Paginator::advances(const TextStyle& style) {
  const Font font = style.effectiveFont();
  const int size = style.effectiveFontSize();
  const bool vertical = mOptions.verticalText;
  for (auto& c : mAdvanceCaches)
    if (c.size == size && c.font == font && c.vertical == vertical) return c;
  if (mAdvanceCaches.size() < kAdvanceCaches) {
    mAdvanceCaches.emplace_back();
    mAdvanceCaches.back().reset(font, size, vertical);
    return mAdvanceCaches.back();
  }
  AdvanceCache& c = mAdvanceCaches[mAdvanceCacheNext];
  mAdvanceCacheNext = (mAdvanceCacheNext + 1) % kAdvanceCaches;
  c.reset(font, size, vertical);
  return c;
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

float Paginator::heldMarkAt(const TextStyle& style, char32_t cp, float used, float advance) const {
  float begin = 0, end = 0;
  bool ink = false;
  if (mOptions.verticalText) {
    ink = VerticalText::inkExtent(style.effectiveFont(), cp, style.effectiveFontSize(), begin, end);
  } else {
    CharacterInfo info;
    ink = FontMetrics::characterInfo(style.effectiveFont(), cp, style.effectiveFontSize(), FontStyle::Normal,
                                     info);
    begin = static_cast<float>(info.minX);
    end = static_cast<float>(info.maxX);
  }
  if (!ink) return used;
  // Move the mark back until its ink ends within the half cell, but not before the cell's start.
  // Never before the line's start either: a negative place would read as a mark drawn in sequence.
  const float shift = std::clamp(end - advance / 2, 0.0f, std::max(begin, 0.0f));
  return std::max(used - shift, 0.0f);
}

Paginator::Line Paginator::calculateHeadingLine(TextStyle style, float lineHeight, std::string_view paragraph,
                                                RunningSize& rz) {
  std::string text = utf::trim(paragraph);
  // The largest size whose width fits, 1 when none does. Widths never shrink as the size grows, so halving
  // finds the size that trying each one downwards would, in a few measurements at any stored size.
  style.fontSize = style.effectiveFontSize();
  const float limit = lineLength();
  auto fits = [&] {
    const float length =
        mOptions.verticalText
            ? static_cast<float>(VerticalText::length(style.effectiveFont(), text, style.fontSize))
            : style.singleLineWidth(text);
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
  return Line{std::move(text), std::move(style)};
}

Paginator::Line Paginator::calculateOneLine(TextStyle style, float lineHeight, std::string_view& rest,
                                            RunningSize& rz) {
  AdvanceCache& cache = advances(style);
  const float width = lineLength();
  size_t i = 0;      // byte position of the code point being measured
  size_t chars = 0;  // characters before it
  while (i < rest.size()) {
    const size_t at = i;
    // Every character is measured, those beyond the BMP too: a line never runs past its width.
    const char32_t cp = utf::next(rest, i);
    const int advance = cache.advance(cp);
    rz.x += static_cast<float>(advance);
    if (rz.x > width) {
      // The line ends before this character, but always takes at least one.
      size_t cut = at;
      size_t lineChars = chars;
      if (chars == 0) {
        cut = i;
        lineChars = 1;
      }
      float lastAt = -1, penultAt = -1;
      if (mOptions.punctuationRules && chars > 0) {
        float used = rz.x - static_cast<float>(advance);
        const LineRules::Break b =
            LineRules::lineBreak(rest, at, used, width, [&cache](char32_t c) { return cache.advance(c); });
        cut = b.byteEnd;
        if (b.beforeHalf) {
          // The mark before the held one: the last character of the line as it stood.
          size_t back = at - 1;
          while (back > 0 && (static_cast<unsigned char>(rest[back]) & 0xC0) == 0x80) --back;
          size_t k = back;
          const char32_t before = utf::next(rest, k);
          const float a = static_cast<float>(cache.advance(before));
          penultAt = heldMarkAt(style, before, used - a, a);
          used -= a / 2;
        }
        if (b.lastHalf)
          lastAt = heldMarkAt(style, cp, used, static_cast<float>(advance));
        else if (b.beforeHalf)
          lastAt = used;
      }
      Line line{std::string(rest.substr(0, cut)), std::move(style)};
      line.lastAt = lastAt;
      line.penultAt = penultAt;
      rest.remove_prefix(cut);
      if (lineChars <= 1) Log::error("{0} : {1}", rz.x, rest);
      rz.x = 0;
      rz.y += lineHeight;
      return line;
    }
    ++chars;
  }
  Line line{std::string(rest), std::move(style)};
  rest = {};
  rz.x = 0;
  rz.y += lineHeight;
  return line;
}

Paginator::Flow::Flow(Paginator& paginator, std::string_view text, std::vector<Page>& pages, float startDepth)
    : mPaginator(paginator),
      mText(text),
      mPages(pages),
      mLineHeight(paginator.lineHeight()),
      mPageDepth(paginator.pageDepth()),
      mRz{0, startDepth} {
  mPages.clear();
  mPages.emplace_back();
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
  TextStyle style = mPaginator.mPageStyle;
  const auto begin = static_cast<int32_t>(mRest.data() - mText.data());
  Line line;
  if (mHeading) {
    style.alignment = TextAnchor::MiddleCenter;
    line = mPaginator.calculateHeadingLine(std::move(style), mLineHeight, mRest, mRz);
    mHeading = false;
    mRest = {};
  } else {
    style.alignment = TextAnchor::MiddleLeft;
    line = mPaginator.calculateOneLine(std::move(style), mLineHeight, mRest, mRz);
  }
  line.byteBegin = begin;
  // The break test follows the line: the line that does not fit opens the next page.
  if (mRz.y > mPageDepth) {
    mRz = {0, mLineHeight};
    mPages.emplace_back();
    mPending = std::move(line);
    mHasPending = true;
    return Step::NewPage;
  }
  mPages.back().lines.push_back(std::move(line));
  return Step::Line;
}

Paginator::Flow Paginator::flow(std::string_view text, std::vector<Page>& pages) {
  return Flow(*this, text, pages, 0);
}

void Paginator::calculatePages(std::string_view text, std::vector<Page>& pages) {
  Flow f(*this, text, pages, lineHeight());
  while (f.next() != Flow::Step::End) {
  }
}

size_t Paginator::fewestPages(std::string_view text) {
  // Each line holds at most its length of advances (a character wider than that counts as the length),
  // plus at most one em of marks held at its end; each page at most its depth / the line height lines.
  const float height = lineHeight();
  const float length = lineLength();
  const float perLine = length + static_cast<float>(mPageStyle.effectiveFontSize());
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
    for (size_t i = 0; i < p.size();)
      sum += std::min(static_cast<float>(cache.advance(utf::next(p, i))), length);
    lines += static_cast<size_t>(std::ceil(sum / perLine));
  });
  return (lines + perPage - 1) / perPage;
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
