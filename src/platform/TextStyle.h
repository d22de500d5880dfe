#pragma once
// How a text is drawn: font, size, style, alignment within its rectangle, wrapping, clipping, content
// offset, border of the background image, and per-state text colour and background. A plain value: a copy
// is independent of the original.
#include <string>

#include "base/Types.h"
#include "platform/FontMetrics.h"
#include "platform/Image.h"

namespace lantai {

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

enum class TextClipping { Overflow, Clip };

struct TextStyleState {
  Color textColor = Color::black();
  Image background;  // drawn stretched (nine-sliced by the border) behind the text
};

class TextStyle {
 public:
  Font font;         // null: the skin's default font
  int fontSize = 0;  // 0: the default size (14)
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wordWrap = false;  // CJK breaks between characters, Latin at spaces
  TextClipping clipping = TextClipping::Overflow;
  Vec2 contentOffset;
  RectOffset border;
  RectOffset padding;
  TextStyleState normal;
  TextStyleState hover;

  static constexpr int kDefaultFontSize = 14;
  int effectiveFontSize() const { return fontSize > 0 ? fontSize : kDefaultFontSize; }
  Font effectiveFont() const;
  // Width of the text laid out on one line (no wrapping), in pixels: the sum of the advances.
  float singleLineWidth(const std::string& text) const;
  // Height of one line of text in this style, in pixels.
  float lineHeight() const;
  // Height of the text wrapped to the width (when wordWrap), in pixels.
  float calcHeight(const std::string& text, float width) const;
};

}  // namespace lantai
