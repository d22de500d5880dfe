#include "ui/HSlider.h"

#include <algorithm>

#include "platform/GuiEvent.h"
#include "platform/ImmediateGui.h"
#include "platform/Runtime.h"
#include "ui/Rector.h"
#include "ui/UIStyles.h"

namespace lantai {

namespace {

Color shade(Color c, float f) {
  return {c.r * f, c.g * f, c.b * f, 1};
}

// The pointer of the event being handled, in the platform convention (origin bottom-left, y up).
Vec2 eventPointer() {
  const Vec2 p = GuiEvent::current().mousePosition;
  return {p.x, static_cast<float>(Runtime::screenHeight()) - p.y};
}

}  // namespace

HSlider::HSlider(float v, float min, float max) : mMinValue(min), mMaxValue(max), curValue(v) {
  mStringStyle.normal.textColor = Color::white();
  mStringStyle.alignment = TextAnchor::MiddleCenter;
  mStringStyle.fontSize = Rector::fontSize(30);
}

void HSlider::drawMouseEvents(const Rect& r) {
  const GuiEvent& ev = GuiEvent::current();
  float movement = 0;
  // A press on the knob takes it; a press on the groove (the knob's height, between its end positions)
  // puts the knob there and takes it too.
  const Rect groove{r.x - r.height / 2, r.y, r.width + r.height, r.height};
  bool jump = false;
  if (ev.type == EventType::MouseDown && Rector::rectContainsTouchPosition(mBtnRect, eventPointer())) {
    mMouseDown = true;
  } else if (ev.type == EventType::MouseDown && Rector::rectContainsTouchPosition(groove, eventPointer())) {
    mMouseDown = true;
    jump = true;
  } else if (ev.type == EventType::MouseUp) {
    mMouseDown = false;
  } else if (ev.type == EventType::MouseDrag && mMouseDown) {
    movement = ev.delta.x;
  }
  // An empty range has no scale to move along.
  if (!(mMaxValue > mMinValue)) return;
  float candidate = curValue;
  if (jump && r.width > 0)
    candidate = mMinValue + (mMaxValue - mMinValue) * (ev.mousePosition.x - r.x) / r.width;
  if (movement != 0 && r.width > 0) candidate += (mMaxValue - mMinValue) / r.width * movement;
  candidate = std::min(candidate, mMaxValue);
  candidate = std::max(candidate, mMinValue);
  if (candidate != curValue) {
    curValue = candidate;
    if (onValueChanged) onValueChanged(candidate);
  }
}

float HSlider::fillWidth(const Rect& r) const {
  if (!(mMaxValue > mMinValue)) return 0;
  return r.width * (curValue - mMinValue) / (mMaxValue - mMinValue);
}

void HSlider::drawBackElements(const Rect& r, Rect& left, Rect& right, float& fill) {
  const float h = r.height;
  left = {r.x - h / 2, r.y, h, h};
  right = {r.x + r.width - h / 2, r.y, h, h};
  fill = fillWidth(r);
  const Color bar = UIStyles::scheme.barColor;

  ImmediateGui::color() = shade(bar, 0.9f);
  ImmediateGui::drawTexture(left, UIStyles::texRound, ScaleMode::ScaleToFit);
  ImmediateGui::drawTexture(right, UIStyles::texRound, ScaleMode::ScaleToFit);
  ImmediateGui::drawTexture(r, ImmediateGui::whiteTexture());
  ImmediateGui::color() = Color::white();

  ImmediateGui::color() = shade(bar, 0.8f);
  ImmediateGui::drawTexture(left, UIStyles::texRound, ScaleMode::ScaleToFit);
  ImmediateGui::drawTexture({r.x, r.y, fill, h}, ImmediateGui::whiteTexture());
  ImmediateGui::color() = Color::white();
}

void HSlider::drawSlideButton(const Rect& r, float fill) {
  const float h = r.height;
  ImmediateGui::color() = UIStyles::scheme.frontColor;
  mBtnRect = {r.x + fill - h / 2, r.y, h, h};
  ImmediateGui::drawTexture(mBtnRect, UIStyles::texRound, ScaleMode::ScaleToFit);
  ImmediateGui::color() = Color::white();
}

void HSlider::draw(const Rect& r, const Image& minTex, const Image& maxTex) {
  drawMouseEvents(r);
  if (GuiEvent::current().type != EventType::Repaint) return;
  Rect left, right;
  float fill = 0;
  drawBackElements(r, left, right, fill);
  ImmediateGui::color() = UIStyles::scheme.frontColor;
  if (!minTex.empty()) ImmediateGui::drawTexture(left, minTex, ScaleMode::ScaleToFit);
  if (!maxTex.empty()) ImmediateGui::drawTexture(right, maxTex, ScaleMode::ScaleToFit);
  ImmediateGui::color() = Color::white();
  drawSlideButton(r, fill);
}

void HSlider::draw(const Rect& r, const std::string& str, const std::string& minStr,
                   const std::string& maxStr) {
  // The end words stand at r's ends; the groove runs between them, so the knob never covers a word.
  const float h = r.height;
  const Rect track{r.x + h, r.y, std::max(r.width - 2 * h, 0.0f), h};
  drawMouseEvents(track);
  if (GuiEvent::current().type != EventType::Repaint) return;
  Rect left, right;
  float fill = 0;
  drawBackElements(track, left, right, fill);
  ImmediateGui::color() = UIStyles::scheme.frontColor;
  mStringStyle.fontSize = Rector::fontSize(36);
  mStringStyle.alignment = TextAnchor::MiddleCenter;
  if (!minStr.empty()) ImmediateGui::label({r.x - h / 2, r.y, h, h}, minStr, mStringStyle);
  if (!maxStr.empty()) ImmediateGui::label({r.xMax() - h / 2, r.y, h, h}, maxStr, mStringStyle);
  ImmediateGui::color() = Color::white();
  drawSlideButton(track, fill);
  // The caption on the knob in the bar's colour: the knob is the front colour, which in some schemes is
  // the text colour too.
  ImmediateGui::color() = UIStyles::scheme.barColor;
  mStringStyle.fontSize = Rector::fontSize(20);
  ImmediateGui::label(mBtnRect, str, mStringStyle);
  ImmediateGui::color() = Color::white();
}

}  // namespace lantai
