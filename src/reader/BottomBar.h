#pragma once
// The reading options bar: slides up from the bottom of the reading screen with five icon buttons (home,
// chapter index, brightness and colours, text options, more) and shows one option panel above itself:
// the text panel (font size, line space, side space) or the brightness panel (colour schemes and
// brightness). While no panel is open a row of tools lies above it: search ("search"), the book-wide
// slider with how far through the book the page is, and "add a bookmark" ("bookmark"). Reports buttons by
// name and slider changes through callbacks; applies only brightness and the colour scheme itself.
#include <functional>
#include <string>

#include "base/Types.h"
#include "platform/Image.h"
#include "ui/HSlider.h"

namespace lantai {

class BottomBar {
 public:
  enum class State { Normal = 0, FadeIn = 1, FadeOut = 2 };
  enum class OptionMode { None = 0, Indexes = 1, Brightness = 2, TextAndFont = 3, More = 4, Home = 5 };
  // The darkest the brightness slider sets the window: at 0 the screen is black, and a phone keeps its
  // lowest setting readable.
  static constexpr float kMinBrightness = 0.1f;

  BottomBar();

  // Layout in pixels; all zero until the bar first moves.
  Rect mBarRect;
  Rect mBarHomeRect;
  Rect mBarMoreRect;
  Rect mBarLightRect;
  Rect mBarOptionRect;
  Rect mBarIndexesRect;
  Rect mOptionMenuRect;
  bool mVisible = false;
  State mState = State::Normal;
  OptionMode mOptionMode = OptionMode::None;
  Vec2 mOffset;  // design units below the resting place
  HSlider mLineSpaceBar;
  HSlider mSideSpaceBar;
  HSlider mFontSliderBar;
  HSlider mBrightnessSliderBar;
  bool darkMode = false;
  float fontSize = 30;
  // The tools row (zero until the bar first moves): search, the book-wide slider (0 .. 100 percent of the
  // book's characters) with the percent shown beside it, and the bookmark button.
  Rect mToolsRect;
  Rect mBarSearchRect;
  Rect mBarBookmarkRect;
  Rect mBookSliderRect;
  Rect mBookPercentRect;
  HSlider mBookSliderBar;
  float bookPercent = -1;   // the page's, set by the reader; negative while the book's length is unknown
  bool pageMarked = false;  // the page shown holds a bookmark: the bookmark button is lit
  // The chapter and percent at a point of the book, shown over the slider while it is dragged.
  std::function<std::string(float)> bookPointText;
  // The slider let go at a percent.
  std::function<void(float)> onBookPointChosen;

  std::function<void(bool)> onVisibleChanged;
  std::function<void(float)> onFontSizeChanged;
  std::function<void(float)> onSideSpaceChanged;
  std::function<void(float)> onLineSpaceChanged;
  std::function<void(const std::string&)> onBarButtonClicked;

  bool visible() const { return mVisible; }
  void setVisible(bool value);
  bool optionShowing() const { return mOptionMode != OptionMode::None; }
  // The pointer lies over the bar, its open panel or the tools row.
  bool mouseIn() const;
  // The tools row is there: the bar is shown and no panel is open.
  bool toolsShown() const { return mVisible && mOptionMode == OptionMode::None; }

  void draw();
  void layout(float offsetX, float offsetY);
  // The screen changed size: the sliders' ranges and the bar's place for the new scale.
  void relayout();
  bool ImageButton(const Rect& r, const Image& t, OptionMode mode);
  void drawBarBar(const Rect& r);
  void drawOptionBar(const Rect& r);
  void drawOptionMenu();

  void ShowIndexesMenu();
  void ShowFontTextMenu();
  void ShowMoreMenu();
  void ShowLightnessMenu();
  void showOptionMenu();

  void _onFontSizeChanged(float f);
  void _onSideSpaceChanged(float f);
  void _onLineSpaceChanged(float f);
  void onBrightnessChanged(float f);

  // How far below its resting place a hidden bar lies, in design units: out of sight on every screen.
  static float hiddenOffset();

 private:
  void advanceAnimation();
  Rect panelRect() const;
  void drawTextPanel(const Rect& m);
  void drawBrightnessPanel(const Rect& m);
  void layoutTools();
  void drawTools();
  bool mBookSliderHeld = false;
  Image mSearchIcon;
  Image mBookmarkIcon;
};

}  // namespace lantai
