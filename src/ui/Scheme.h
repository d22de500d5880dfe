#pragma once
// One colour scheme of the interface: the page background and its tint, and the colours of text, controls,
// bars, titles and the accent.
#include <cstdint>

#include "base/Types.h"
#include "platform/Image.h"

namespace lantai {

class Scheme {
 public:
  int32_t index = 0;
  Color bkColor = Color::rgba8(0, 0, 0, 255);
  Image bkTexture;  // the plain white image unless a scheme brings its own
  Color txtColor = Color::rgba8(172, 172, 172, 255);
  Color frontColor = Color::rgba8(172, 172, 172, 255);
  Color barColor = Color::rgba8(22, 22, 22, 255);
  Color titleTxtColor = Color::rgba8(131, 131, 133, 255);
  Color selecedColor = Color::rgba8(62, 128, 221, 225);

  Scheme();
  Scheme(Color c1, Color c2);
  Scheme(Color c1, Color c2, const Image& t);
};

}  // namespace lantai
