/*
 * Draws the reader's bottom bar with its icon buttons, the option panel above it, and a tools row
 * with search, bookmark and a slider through the book. Each draw() call handles one GUI event: the
 * slide advances on Layout, colours are painted on Repaint, and clicks go out by name through
 * onBarButtonClicked. The Show methods choose the panel by setting mOptionMode, which
 * drawOptionMenu() reads. layout() derives the rectangles from the slide offset, with the panel
 * and tools row resting on mBarRect, so relayout() has to follow a change of screen size or scale.
 */
#include "reader/BottomBar.h"

#include <algorithm>

#include "platform/GuiEvent.h"
#include "platform/ImmediateGui.h"
#include "platform/Runtime.h"
#include "reader/BookProgress.h"
#include "shell/BrightnessCtrler.h"
#include "state/StaticData.h"
#include "ui/Rector.h"
#include "ui/UIStyles.h"

namespace lantai {

namespace {

constexpr float kSlideSpeed = 200;  // design units per second

HSlider lineSpaceSlider() {
  // The line factor is the value + 2: the low end stops at -1 (lines exactly one size apart), since a
  // scaled end reaches -2 from 2560 px and would put every line on one row. Below 1280 px the scaled range
  // collapses to 0 .. 0; keep the unscaled one there.
  const float lo = static_cast<float>(std::max(Rector::fontSize(-1), -1));
  const float hi = static_cast<float>(Rector::fontSize(1));
  if (hi > lo) return HSlider(0, lo, hi);
  return HSlider(0, -1, 1);
}

}  // namespace

// The text sliders' limits go through Rector::fontSize and so depend on the screen scale;
// relayout() must work out the same limits again.
BottomBar::BottomBar()
    : mLineSpaceBar(lineSpaceSlider()),
      mSideSpaceBar(0, static_cast<float>(Rector::fontSize(0)), static_cast<float>(Rector::fontSize(100))),
      mFontSliderBar(0, static_cast<float>(Rector::fontSize(10)), static_cast<float>(Rector::fontSize(50))),
      // From the lowest brightness the window is set to, not from black.
      mBrightnessSliderBar(10 * BrightnessCtrler::brightness(), 10 * kMinBrightness, 10),
      mBookSliderBar(0, 0, 100) {
  // These lambdas hold this, so the sliders of a copied or moved bar would still report to the
  // first object.
  mSideSpaceBar.onValueChanged = [this](float f) { _onSideSpaceChanged(f); };
  mLineSpaceBar.onValueChanged = [this](float f) { _onLineSpaceChanged(f); };
  mFontSliderBar.onValueChanged = [this](float f) { _onFontSizeChanged(f); };
  mBrightnessSliderBar.onValueChanged = [this](float f) { onBrightnessChanged(f); };
  mSearchIcon = UIStyles::UITexture("search");
  mBookmarkIcon = UIStyles::UITexture("bookmark");
}

// Only the limits are renewed here; the sliders' current values are left alone.
void BottomBar::relayout() {
  const HSlider line = lineSpaceSlider();
  mLineSpaceBar.mMinValue = line.mMinValue;
  mLineSpaceBar.mMaxValue = line.mMaxValue;
  mSideSpaceBar.mMinValue = static_cast<float>(Rector::fontSize(0));
  mSideSpaceBar.mMaxValue = static_cast<float>(Rector::fontSize(100));
  mFontSliderBar.mMinValue = static_cast<float>(Rector::fontSize(10));
  mFontSliderBar.mMaxValue = static_cast<float>(Rector::fontSize(50));
  // A bar at rest stays where it rests: in view, or out of sight below this screen.
  if (mState == State::Normal) mOffset.y = mVisible ? 0 : hiddenOffset();
  layout(0, mOffset.y);
}

// A yscale of 1.5 gives 150, while 0.5 would give 50 and is raised to 80.
float BottomBar::hiddenOffset() {
  // The bar is 80 design units high; on short screens 100 x yscale would leave its top in view.
  return std::max(100 * Rector::yscale, 80.0f);
}

void BottomBar::setVisible(bool value) {
  if (value == mVisible) return;
  // The handler runs while mVisible still has the old value, so it has to go by its argument.
  if (onVisibleChanged) onVisibleChanged(value);
  mVisible = value;
  if (value) {
    mState = State::FadeIn;
    // Showing starts from fully hidden even in the middle of a slide out, whereas hiding goes on
    // from where the bar stands.
    mOffset = {0, hiddenOffset()};
  } else {
    mState = State::FadeOut;
    // With no mode set, the next drawOptionMenu() puts mOptionMenuRect back on the bar, and
    // mouseIn() stops claiming the panel's area.
    mOptionMode = OptionMode::None;
  }
}

// Goes by the rectangles of the latest layout and draw. The tools row is laid out even when it is
// not shown, hence the extra condition for it.
bool BottomBar::mouseIn() const {
  const Vec2 p = Input::mousePosition();
  return Rector::rectContainsTouchPosition(mBarRect, p) ||
         Rector::rectContainsTouchPosition(mOptionMenuRect, p) ||
         (toolsShown() && Rector::rectContainsTouchPosition(mToolsRect, p));
}

void BottomBar::advanceAnimation() {
  // A frame of 0.05 s moves the bar 10 units, so an offset of 100 takes ten such frames.
  const float step = kSlideSpeed * Runtime::deltaTime();
  switch (mState) {
    case State::FadeIn:
      mOffset.y -= step;
      if (mOffset.y <= 0) {
        mOffset.y = 0;
        mState = State::Normal;
      }
      layout(0, mOffset.y);
      break;
    case State::FadeOut:
      mOffset.y += step;
      // The target is asked for at each step because relayout() can change the scale during a
      // slide.
      if (mOffset.y >= hiddenOffset()) {
        mOffset.y = hiddenOffset();
        mState = State::Normal;
      }
      layout(0, mOffset.y);
      break;
    case State::Normal:
      break;
  }
}

// The icons are chained outward from the light icon in the middle: option then more on one side,
// indexes then home on the other. Moving one also moves those placed from it.
void BottomBar::layout(float offsetX, float offsetY) {
  mBarRect = Rector::scaleRect(offsetX, offsetY, 800, 80, GUIAlign::Bottom);
  mBarLightRect = Rector::scaleRect(0, 0, 64, 64, mBarRect, GUIAlign::Center);
  mBarOptionRect = Rector::scaleRect(75, 0, 64, 64, mBarLightRect, GUIAlign::Left, GUIAlign::Right);
  mBarMoreRect = Rector::scaleRect(75, 0, 64, 64, mBarOptionRect, GUIAlign::Left, GUIAlign::Right);
  mBarIndexesRect = Rector::scaleRect(-75, 0, 64, 64, mBarLightRect, GUIAlign::Right, GUIAlign::Left);
  mBarHomeRect = Rector::scaleRect(-75, 0, 64, 64, mBarIndexesRect, GUIAlign::Right, GUIAlign::Left);
  // Squared only after all five are placed, since a squared rectangle would shift the neighbour
  // measured from it.
  for (Rect* r : {&mBarLightRect, &mBarOptionRect, &mBarMoreRect, &mBarIndexesRect, &mBarHomeRect})
    *r = Rector::iconSquareRect(*r);
  layoutTools();
}

// Reads mBarRect, so it has to run after layout() has set it; this is also what makes the tools
// slide with the bar.
void BottomBar::layoutTools() {
  mToolsRect = Rector::scaleRect(0, 0, 800, 96, mBarRect, GUIAlign::Bottom, GUIAlign::Top);
  mBarSearchRect = Rector::iconSquareRect(Rector::scaleRect(24, 0, 64, 64, mToolsRect, GUIAlign::Left));
  mBarBookmarkRect = Rector::iconSquareRect(Rector::scaleRect(-24, 0, 64, 64, mToolsRect, GUIAlign::Right));
  mBookPercentRect = Rector::scaleRect(-96, 0, 110, 64, mToolsRect, GUIAlign::Right);
  mBookSliderRect = Rector::scaleRect(148, 0, 416, 36, mToolsRect, GUIAlign::Left);
}

// The button has an empty style and only takes the tap; the icon is drawn over it. The caller acts
// on the click after this returns, so the highlight changes with a later draw.
bool BottomBar::ImageButton(const Rect& r, const Image& t, OptionMode mode) {
  const bool clicked = ImmediateGui::button(r, "", UIStyles::emptyStyle);
  ImmediateGui::color() = mode == mOptionMode ? UIStyles::scheme.selecedColor : UIStyles::scheme.frontColor;
  ImmediateGui::drawTexture(r, t, ScaleMode::ScaleToFit);
  // The GUI colour is shared state: left tinted, it would colour whatever is drawn next.
  ImmediateGui::color() = Color::white();
  return clicked;
}

void BottomBar::drawBarBar(const Rect& r) {
  ImmediateGui::color() = UIStyles::scheme.barColor * 0.2f;
  ImmediateGui::drawTexture(Rector::rect(0, 0, mBarRect.width, 3, r, GUIAlign::Top),
                            ImmediateGui::whiteTexture());
  ImmediateGui::color() = Color::white();
}

void BottomBar::drawOptionBar(const Rect& r) {
  // Nothing here takes input, so other events can be skipped.
  if (GuiEvent::current().type != EventType::Repaint) return;
  ImmediateGui::color() = UIStyles::scheme.barColor;
  ImmediateGui::drawTexture(r, ImmediateGui::whiteTexture());
  ImmediateGui::color() = Color::white();
  drawBarBar(r);
}

void BottomBar::draw() {
  const EventType type = GuiEvent::current().type;
  // Tied to one event type so that repaint and input events in the same frame do not speed up the
  // slide.
  if (type == EventType::Layout) advanceAnimation();
  if (type == EventType::Repaint) {
    ImmediateGui::color() = UIStyles::scheme.barColor;
    ImmediateGui::drawTexture(mBarRect, ImmediateGui::whiteTexture());
    ImmediateGui::color() = Color::white();
    // The edge line is left off while a mode is open; the text and brightness panels draw one
    // along their own top.
    if (mOptionMode == OptionMode::None) drawBarBar(mBarRect);
  }
  auto fire = [this](const char* name) {
    if (onBarButtonClicked) onBarButtonClicked(name);
  };
  if (ImageButton(mBarHomeRect, UIStyles::texHome, OptionMode::Home)) fire("home");
  if (ImageButton(mBarMoreRect, UIStyles::texMore, OptionMode::More)) fire("more");
  if (ImageButton(mBarLightRect, UIStyles::texLightness1, OptionMode::Brightness)) fire("light");
  if (ImageButton(mBarOptionRect, UIStyles::texFontIcon1, OptionMode::TextAndFont)) fire("option");
  if (ImageButton(mBarIndexesRect, UIStyles::texIndexes, OptionMode::Indexes)) fire("indexes");
  ImmediateGui::color() = Color::white();
  // Comes after the buttons, so a mode that a click handler has just changed already counts in
  // this pass.
  drawOptionMenu();
  if (toolsShown()) drawTools();
}

void BottomBar::drawTools() {
  const Scheme& scheme = UIStyles::scheme;
  const bool repaint = GuiEvent::current().type == EventType::Repaint;
  if (repaint) {
    ImmediateGui::color() = scheme.barColor;
    ImmediateGui::drawTexture(mToolsRect, ImmediateGui::whiteTexture());
    ImmediateGui::color() = Color::white();
    drawBarBar(mToolsRect);
  }
  auto icon = [&](const Rect& r, const Image& t, bool lit) {
    const bool clicked = ImmediateGui::button(r, "", UIStyles::emptyStyle);
    ImmediateGui::color() = lit ? scheme.selecedColor : scheme.frontColor;
    // Drawn at three quarters of the size, while the whole rectangle takes the tap.
    ImmediateGui::drawTexture(Rector::scaleRect(r, 0.75f), t, ScaleMode::ScaleToFit);
    ImmediateGui::color() = Color::white();
    return clicked;
  };
  if (icon(mBarSearchRect, mSearchIcon, false) && onBarButtonClicked) onBarButtonClicked("search");
  if (icon(mBarBookmarkRect, mBookmarkIcon, pageMarked) && onBarButtonClicked) onBarButtonClicked("bookmark");

  // The slider follows the page unless a finger holds it; while held it shows the place under it.
  const bool known = bookPercent >= 0;
  if (known && !mBookSliderBar.mMouseDown) mBookSliderBar.curValue = bookPercent;
  // While the percent is unknown the slider is not drawn at all, so it cannot be dragged to a
  // place that has no meaning yet.
  if (known) mBookSliderBar.draw(mBookSliderRect, Image(), Image());
  const bool held = mBookSliderBar.mMouseDown;
  // Read after the slider's draw(): if the hold ends there, this is still where the finger left
  // the knob, because the reset above was skipped for this pass.
  const float value = mBookSliderBar.curValue;
  // Reports once, on the change from held to not held. The constructor gives this slider no
  // onValueChanged, so dragging alone only updates the percent and the bubble.
  if (mBookSliderHeld && !held && onBookPointChosen) onBookPointChosen(value);
  mBookSliderHeld = held;
  if (!repaint) return;
  TextStyle text = mBookSliderBar.mStringStyle;
  text.fontSize = Rector::fontSize(26);
  text.alignment = TextAnchor::MiddleCenter;
  text.normal.textColor = scheme.txtColor;
  ImmediateGui::label(mBookPercentRect, known ? BookProgress::percentText(held ? value : bookPercent) : "-",
                      text);
  if (!held || !bookPointText) return;
  // Over the row, centred on the knob as far as the screen allows.
  const float w = std::min(600 * Rector::xscale, static_cast<float>(Runtime::screenWidth()));
  const float x = std::clamp(mBookSliderBar.mBtnRect.center().x - w / 2, 0.0f,
                             static_cast<float>(Runtime::screenWidth()) - w);
  // Raised by 76 units with a height of 64, which leaves a gap of 12 above the tools row.
  const Rect bubble{x, mToolsRect.y - 76 * Rector::yscale, w, 64 * Rector::yscale};
  ImmediateGui::color() = scheme.barColor;
  ImmediateGui::drawTexture(bubble, ImmediateGui::whiteTexture());
  ImmediateGui::color() = Color::white();
  drawBarBar(bubble);
  text.fontSize = Rector::fontSize(24);
  ImmediateGui::label(bubble, bookPointText(value), text);
}

// Worked out from mBarRect at each use, so an open panel follows the bar as it slides.
Rect BottomBar::panelRect() const {
  return Rector::scaleRect(0, 0, 800, 186, mBarRect, GUIAlign::Bottom, GUIAlign::Top);
}

void BottomBar::drawOptionMenu() {
  // Each panel's background is painted before its controls, which would otherwise be covered.
  switch (mOptionMode) {
    case OptionMode::TextAndFont: {
      const Rect m = panelRect();
      mOptionMenuRect = m;
      drawOptionBar(m);
      drawTextPanel(m);
      break;
    }
    case OptionMode::Brightness: {
      const Rect m = panelRect();
      mOptionMenuRect = m;
      drawOptionBar(m);
      drawBrightnessPanel(m);
      break;
    }
    default:
      // Modes without a panel here fall back to the bar's own rectangle, so mouseIn() claims
      // nothing more.
      mOptionMenuRect = mBarRect;
      break;
  }
}

void BottomBar::drawTextPanel(const Rect& m) {
  const float rowHeight = 88 * Rector::yscale;
  const Rect upper = Rector::rect(0, 0, 0.8f * m.width, rowHeight, m, GUIAlign::Top);
  const Rect font = Rector::rect(0, 0, upper.width, 0.6f * upper.height, upper, GUIAlign::Center);
  mFontSliderBar.draw(font, UIStyles::texFontIcon2, UIStyles::texFontIcon1);

  const Rect lower = Rector::rect(0, 0, 0.8f * m.width, rowHeight, m, GUIAlign::Bottom);
  // The line and side sliders each take 0.4 of the row from opposite ends, leaving 0.2 of it free
  // between them.
  const Rect line = Rector::rect(0, 0, 0.4f * lower.width, 0.6f * lower.height, lower, GUIAlign::Left);
  mLineSpaceBar.draw(line, StaticData::localString("linespace"), StaticData::localString("tight"),
                     StaticData::localString("loose"));
  const Rect side = Rector::rect(0, 0, 0.4f * lower.width, 0.6f * lower.height, lower, GUIAlign::Right);
  mSideSpaceBar.draw(side, StaticData::localString("sidespace"), StaticData::localString("small"),
                     StaticData::localString("big"));
}

void BottomBar::drawBrightnessPanel(const Rect& m) {
  const float rowHeight = 88 * Rector::yscale;
  const Rect swatches = Rector::rect(0, 0, m.width, rowHeight, m, GUIAlign::Bottom);
  const int n = UIStyles::kSchemeCount;
  const float s = 84 * Rector::xscale;
  for (int a = 0; a < n; ++a) {
    // Spreads the swatches with equal gaps, also at both ends. For a width of 800, a size of 84
    // and four swatches, the gap is (800 - 336) / 5 = 92.8, so they start at 92.8, 269.6 and so
    // on.
    const float xa = (m.width - s * n) / (n + 1) * (a + 1) + s * a;
    const Rect cell = Rector::rect(xa, 0, s, s, swatches, GUIAlign::Left);
    ImmediateGui::color() = a == UIStyles::scheme.index ? UIStyles::scheme.selecedColor : Color::grey();
    ImmediateGui::drawTexture(cell, UIStyles::texRound);
    ImmediateGui::color() = UIStyles::schemes[a].bkColor;
    const Vec2 c = cell.center();
    // Four pixels smaller than the disc beneath, so a ring of 2 pixels stays visible in the
    // selected colour or grey.
    ImmediateGui::drawTexture({c.x - (s - 4) / 2, c.y - (s - 4) / 2, s - 4, s - 4}, UIStyles::texRound);
    if (ImmediateGui::button(cell, "", UIStyles::emptyStyle)) {
      // The choice is stored in StaticData as well as applied to UIStyles; the two have to stay in
      // step.
      StaticData::scheme = a;
      UIStyles::selectScheme(a);
    }
    ImmediateGui::color() = Color::white();
  }

  const Rect upper = Rector::rect(0, 0, 0.8f * m.width, rowHeight, m, GUIAlign::Top);
  const Rect slider = Rector::rect(0, 0, upper.width, 0.6f * upper.height, upper, GUIAlign::Center);
  mBrightnessSliderBar.draw(slider, UIStyles::texLightness2, UIStyles::texLightness1);
}

// Asking for the open mode again closes it. As there is one mode at a time, opening this one
// closes another.
void BottomBar::ShowIndexesMenu() {
  mOptionMode = mOptionMode == OptionMode::Indexes ? OptionMode::None : OptionMode::Indexes;
}

void BottomBar::ShowFontTextMenu() {
  mOptionMode = mOptionMode == OptionMode::TextAndFont ? OptionMode::None : OptionMode::TextAndFont;
  // Taken from fontSize on each call, so the knob matches the size in use even if it was changed
  // elsewhere.
  mFontSliderBar.curValue = fontSize;
}

void BottomBar::ShowMoreMenu() {
  mOptionMode = mOptionMode == OptionMode::More ? OptionMode::None : OptionMode::More;
}

void BottomBar::ShowLightnessMenu() {
  mOptionMode = mOptionMode == OptionMode::Brightness ? OptionMode::None : OptionMode::Brightness;
  // StaticData::brightness is kept on the slider's own scale, up to 10, so it needs no conversion.
  mBrightnessSliderBar.curValue = static_cast<float>(StaticData::brightness);
}

// Unlike the toggles, this leaves the brightness panel open however often it is called, and it
// sets the font slider ready as well.
void BottomBar::showOptionMenu() {
  mOptionMode = OptionMode::Brightness;
  mFontSliderBar.curValue = fontSize;
  mBrightnessSliderBar.curValue = static_cast<float>(StaticData::brightness);
}

// The callback is looked up at the time of the call, so it may be set after construction or left
// empty.
void BottomBar::_onFontSizeChanged(float f) {
  if (onFontSizeChanged) onFontSizeChanged(f);
}

void BottomBar::_onSideSpaceChanged(float f) {
  if (onSideSpaceChanged) onSideSpaceChanged(f);
}

void BottomBar::_onLineSpaceChanged(float f) {
  if (onLineSpaceChanged) onLineSpaceChanged(f);
}

// The slider works on ten times the window's brightness: 7.6 sets 0.76, while the stored value
// drops the fraction and becomes 7, where the knob stands when the panel is next opened.
void BottomBar::onBrightnessChanged(float f) {
  BrightnessCtrler::setBrightness(f * 0.1f);
  StaticData::brightness = static_cast<int32_t>(f);
}

}  // namespace lantai
