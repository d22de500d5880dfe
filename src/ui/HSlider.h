#pragma once
// The horizontal slider of the reading options: a groove with a filled part, an end mark at each end and a
// round knob dragged sideways. Immediate mode: the owner calls draw for every GUI event with the slider's
// pixel rectangle; the slider handles the pointer in that call and draws on repaint.
#include <functional>
#include <string>

#include "base/Types.h"
#include "platform/Image.h"
#include "platform/TextStyle.h"

namespace lantai {

class HSlider {
 public:
  HSlider(float v, float min, float max);

  Rect mBtnRect;  // the knob as last drawn; a press there or on the groove starts a drag
  TextStyle mStringStyle;
  float mMinValue = 0;
  float mMaxValue = 1;
  // Plain access: writing neither clamps nor reports.
  float curValue = 0;
  std::function<void(float)> onValueChanged;
  bool mMouseDown = false;

  void draw(const Rect& r, const Image& minTex, const Image& maxTex);
  void draw(const Rect& r, const std::string& str, const std::string& minStr, const std::string& maxStr);

  void drawMouseEvents(const Rect& r);
  // Draws groove and fill; hands back the end squares and the fill width.
  void drawBackElements(const Rect& r, Rect& left, Rect& right, float& fill);
  void drawSlideButton(const Rect& r, float fill);

 private:
  float fillWidth(const Rect& r) const;
};

}  // namespace lantai
