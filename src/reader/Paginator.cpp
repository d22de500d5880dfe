// Typesetting: chapters into lines and pages from whole-pixel advances, with the centred heading rule.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string_view>

#include "base/Log.h"
#include "base/Utf.h"
#include "platform/VerticalText.h"
#include "reader/AllPages.h"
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

void AllPages::AdvanceCache::reset(const Font& f, int s, bool v) {
  font = f;
  size = s;
  vertical = v;
  for (auto& b : blocks) b.reset();
  supplementary.clear();
}

int AllPages::AdvanceCache::advance(char32_t cp) {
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

AllPages::AdvanceCache& AllPages::advances(const TextStyle& style) {
  const Font font = style.effectiveFont();
  const int size = style.effectiveFontSize();
  for (auto& c : mAdvanceCaches)
    if (c.size == size && c.font == font && c.vertical == mVerticalText) return c;
  if (mAdvanceCaches.size() < kAdvanceCaches) {
    mAdvanceCaches.emplace_back();
    mAdvanceCaches.back().reset(font, size, mVerticalText);
    return mAdvanceCaches.back();
  }
  AdvanceCache& c = mAdvanceCaches[mAdvanceCacheNext];
  mAdvanceCacheNext = (mAdvanceCacheNext + 1) % kAdvanceCaches;
  c.reset(font, size, mVerticalText);
  return c;
}

bool AllPages::validChar(char16_t ch) {
  return !utf::isSurrogate(ch);
}

AllPages::Line AllPages::calculateOneLine(TextStyle style, float lineHeight, const std::string& str,
                                          RunningSize& rz) {
  std::string text = utf::trim(str);
  // The largest size whose width fits, 1 when none does. Widths never shrink as the size grows, so halving
  // finds the size that trying each one downwards would, in a few measurements at any stored size.
  style.fontSize = style.effectiveFontSize();
  const float limit = lineLength();
  auto fits = [&] {
    const float length =
        mVerticalText ? static_cast<float>(VerticalText::length(style.effectiveFont(), text, style.fontSize))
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

AllPages::Line AllPages::calculateOneLine(TextStyle style, float lineHeight, std::string& str,
                                          RunningSize& rz) {
  std::string_view view = str;
  Line line = textLine(std::move(style), lineHeight, view, rz);
  str.erase(0, str.size() - view.size());
  return line;
}

AllPages::Line AllPages::textLine(TextStyle&& style, float lineHeight, std::string_view& str,
                                  RunningSize& rz) {
  AdvanceCache& cache = advances(style);
  const float width = lineLength();
  size_t i = 0;      // byte position of the code point being measured
  size_t chars = 0;  // characters before it
  while (i < str.size()) {
    const size_t at = i;
    // Every character is measured, those beyond the BMP too: a line never runs past its width.
    const char32_t cp = utf::next(str, i);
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
      if (mPunctuationRules && chars > 0) {
        float used = rz.x - static_cast<float>(advance);
        const LineRules::Break b =
            LineRules::lineBreak(str, at, used, width, [&cache](char32_t c) { return cache.advance(c); });
        cut = b.cut;
        if (b.beforeHalf) {
          // The mark before the held one: the last character of the line as it stood.
          size_t back = at - 1;
          while (back > 0 && (static_cast<unsigned char>(str[back]) & 0xC0) == 0x80) --back;
          size_t k = back;
          const char32_t before = utf::next(str, k);
          const float a = static_cast<float>(cache.advance(before));
          penultAt = heldMarkAt(style, before, used - a, a);
          used -= a / 2;
        }
        if (b.lastHalf)
          lastAt = heldMarkAt(style, cp, used, static_cast<float>(advance));
        else if (b.beforeHalf)
          lastAt = used;
      }
      Line line{std::string(str.substr(0, cut)), std::move(style)};
      line.lastAt = lastAt;
      line.penultAt = penultAt;
      str.remove_prefix(cut);
      if (lineChars <= 1) Log::error("{0} : {1}", rz.x, str);
      rz.x = 0;
      rz.y += lineHeight;
      return line;
    }
    ++chars;
  }
  Line line{std::string(str), std::move(style)};
  str = {};
  rz.x = 0;
  rz.y += lineHeight;
  return line;
}

void AllPages::calculatePages(Chapter& chp) {
  chp.pages.clear();
  chp.pages.emplace_back();
  const float lineHeight = mPageLineSpaceFactor * static_cast<float>(mPageStyle.fontSize);
  const float pageHeight = pageDepth();
  const char* base = chp.content.data();
  RunningSize rz{0, lineHeight};
  auto place = [&](Line&& line, std::string_view from) {
    line.begin = static_cast<int32_t>(from.data() - base);
    if (rz.y > pageHeight) {
      rz = {0, lineHeight};
      chp.pages.emplace_back();
    }
    chp.pages.back().lines.push_back(std::move(line));
  };
  forEachParagraph(chp.content, [&](std::string_view p) {
    if (isHeading(p)) {
      TextStyle style = mPageStyle;
      style.alignment = TextAnchor::MiddleCenter;
      place(calculateOneLine(std::move(style), lineHeight, std::string(p), rz), p);
      return;
    }
    while (!p.empty()) {
      TextStyle style = mPageStyle;
      style.alignment = TextAnchor::MiddleLeft;
      const std::string_view from = p;
      place(textLine(std::move(style), lineHeight, p, rz), from);
    }
  });
}

size_t AllPages::fewestPages(std::string_view text, float lineHeight, float pageHeight) {
  // Each line holds at most its length of advances (a character wider than that counts as the length),
  // plus at most one em of marks held at its end; each page at most pageHeight / lineHeight lines.
  const float length = lineLength();
  const float perLine = length + static_cast<float>(mPageStyle.effectiveFontSize());
  const auto perPage = static_cast<size_t>(lineHeight > 0 ? pageHeight / lineHeight : 0);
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

FrameTask AllPages::calculatePagesAsync(Chapter& chp) {
  chp.pages.clear();
  chp.pages.emplace_back();
  const float lineHeight = mPageLineSpaceFactor * static_cast<float>(mPageStyle.fontSize);
  const float pageHeight = pageDepth();
  RunningSize rz{0, 0};
  // A chapter that is sure to be longer than a usual one is typeset a budget a frame from its start.
  const bool longChapter = fewestPages(chp.content, lineHeight, pageHeight) > kPagesOneAFrame;
  auto resumed = std::chrono::steady_clock::now();
  // The paragraphs are walked by hand: the task yields in the middle of one at every page break.
  const std::string& text = chp.content;
  size_t start = 0;
  bool more = true;
  while (more) {
    size_t lf = text.find('\n', start);
    if (lf == std::string::npos) {
      lf = text.size();
      more = false;
    }
    std::string_view p(text.data() + start, lf - start);
    start = lf + 1;
    const bool heading = isHeading(p);
    while (heading || !p.empty()) {
      TextStyle style = mPageStyle;
      Line line;
      const auto begin = static_cast<int32_t>(p.data() - text.data());
      if (heading) {
        style.alignment = TextAnchor::MiddleCenter;
        line = calculateOneLine(std::move(style), lineHeight, std::string(p), rz);
      } else {
        style.alignment = TextAnchor::MiddleLeft;
        line = textLine(std::move(style), lineHeight, p, rz);
      }
      line.begin = begin;
      if (rz.y > pageHeight) {
        rz = {0, lineHeight};
        chp.pages.emplace_back();
        mLoadingProgress = std::min(80.0f + static_cast<float>(chp.pages.size()), 98.0f);
        // A page a frame; past the length of a usual chapter, as many pages as fit in the frame's budget.
        if ((!longChapter && chp.pages.size() <= kPagesOneAFrame) ||
            std::chrono::steady_clock::now() - resumed >= kLoadingFrameBudget) {
          warmGlyphs(kWarmGlyphsPerFrame);
          co_await seconds(0);
          resumed = std::chrono::steady_clock::now();
        }
      }
      chp.pages.back().lines.push_back(std::move(line));
      if (heading) break;
    }
  }
}

}  // namespace lantai
