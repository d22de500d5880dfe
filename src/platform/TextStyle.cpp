/*
 * Measures text by laying it out in a per-thread scratch buffer. Each measurement rebuilds that
 * buffer, so results must be read from it before the next one starts.
 */
#include "platform/TextStyle.h"

#include "platform/render/TextLayout.h"

namespace lantai {

namespace {

// Measuring runs for every label of every pass; one layout buffer avoids reallocating each time.
TextLayout& scratch() {
  thread_local TextLayout layout;
  return layout;
}

}  // namespace

Font TextStyle::effectiveFont() const {
  return font.isNull() ? Font::defaultFont() : font;
}

float TextStyle::singleLineWidth(const std::string& text) const {
  TextLayout& l = scratch();
  l.build(text, *this, 0);
  return static_cast<float>(l.widestLine());
}

float TextStyle::lineHeight() const {
  return FontMetrics::lineHeight(effectiveFont(), effectiveFontSize(), fontStyle);
}

float TextStyle::calcHeight(const std::string& text, float width) const {
  TextLayout& l = scratch();
  float inner = width - static_cast<float>(padding.left + padding.right);
  // Width 0 turns wrapping off, so the inner width is kept at 1 or more: width 10 with padding 8 +
  // 8 gives -6, which becomes 1.
  l.build(text, *this, wordWrap ? std::max(inner, 1.0f) : 0);
  return static_cast<float>(l.lines.size()) * l.set->lineHeight() +
         static_cast<float>(padding.top + padding.bottom);
}

}  // namespace lantai
