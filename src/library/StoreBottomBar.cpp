/*
 * Draws and animates a sliding strip of three icon-and-label buttons in immediate mode. setVisible
 * only picks a slide state. draw then moves mOffset on Layout events and calls layout, which
 * recomputes the rectangles that drawing and hit testing both use. The constructor computes no
 * rectangles, so they keep their defaults until a slide step or relayout has run. Button presses
 * update mListMode and mOptionMode first and then reach the owner through onBarButtonClicked.
 */
#include "library/StoreBottomBar.h"

#include <algorithm>

#include "platform/GuiEvent.h"
#include "platform/Image.h"
#include "platform/ImmediateGui.h"
#include "platform/Runtime.h"
#include "state/StaticData.h"
#include "ui/Rector.h"
#include "ui/UIStyles.h"

namespace lantai {

StoreBottomBar::StoreBottomBar()
    : mBarResumeText(StaticData::localString("resume")),
      mBarCatalogText(StaticData::localString("catalog")),
      mBarNewBookText(StaticData::localString("newbook")) {
  mBarTextStyle.fontSize = Rector::fontSize(30);
  mBarTextStyle.alignment = TextAnchor::MiddleCenter;
  mBarTextStyle.normal.textColor = Color::grey();
  mBarTextStyle.hover.textColor = Color::white();
}

void StoreBottomBar::setVisible(bool value) {
  // Without this return, a repeated call with the same value would restart a finished slide.
  if (value == mVisible) return;
  mVisible = value;
  if (value) {
    mState = State::FadeIn;
    // Showing starts from the hidden offset, even if a slide out was only partly done. Hiding
    // leaves mOffset alone and continues from wherever the bar is.
    mOffset = {0, 100 * Rector::yscale};
  } else {
    mState = State::FadeOut;
  }
}

void StoreBottomBar::layout(float offsetX, float offsetY) {
  mBarRect = Rector::scaleRect(offsetX, offsetY, Rector::developWidth, 120, GUIAlign::Bottom);
  mBarCatalogRect = Rector::scaleRect(0, 10, 64, 64, mBarRect, GUIAlign::Top);
  // Each label takes the width another icon had at this point, as design units.
  mBarCatalogTextRect =
      Rector::scaleRect(0, 0, mBarHomeRect.width, 44, mBarCatalogRect, GUIAlign::Top, GUIAlign::Bottom);
  mBarHomeRect = Rector::scaleRect(-150, 0, 64, 64, mBarCatalogRect, GUIAlign::Right, GUIAlign::Left);
  mBarHomeTextRect =
      Rector::scaleRect(0, 0, mBarCatalogRect.width, 44, mBarHomeRect, GUIAlign::Top, GUIAlign::Bottom);
  mBarResumeRect = Rector::scaleRect(150, 0, 64, 64, mBarCatalogRect, GUIAlign::Left, GUIAlign::Right);
  mBarResumeTextRect =
      Rector::scaleRect(0, 0, mBarResumeRect.width, 44, mBarResumeRect, GUIAlign::Top, GUIAlign::Bottom);
  // Squared last, because the side icons and labels above are placed against the rectangles as
  // scaleRect returned them.
  mBarCatalogRect = Rector::iconSquareRect(mBarCatalogRect);
  mBarHomeRect = Rector::iconSquareRect(mBarHomeRect);
  mBarResumeRect = Rector::iconSquareRect(mBarResumeRect);
}

void StoreBottomBar::relayout() {
  mBarTextStyle.fontSize = Rector::fontSize(30);
  // A bar at rest gets its end position again for the new scale. One in mid-slide keeps its
  // offset, and draw carries it on to the new end.
  if (mState == State::Normal) mOffset.y = mVisible ? 0 : 100 * Rector::yscale;
  layout(mOffset.x, mOffset.y);
}

bool StoreBottomBar::iconButton(const Rect& r, const Image& image) {
  ImmediateGui::drawTexture(r, image, ScaleMode::ScaleToFit);
  return ImmediateGui::button(r, "", UIStyles::emptyStyle);
}

void StoreBottomBar::clicked(const char* command) {
  // An empty std::function would throw when called, so presses without a listener are dropped.
  if (onBarButtonClicked) onBarButtonClicked(command);
}

void StoreBottomBar::draw() {
  // draw runs for every event, so time is added on Layout events only; otherwise extra input
  // events would speed up the slide.
  if (GuiEvent::current().type == EventType::Layout) {
    const float dt = Runtime::deltaTime();
    const float hidden = 100 * Rector::yscale;
    if (mState == State::FadeOut) {
      mOffset.y += 200 * dt;
      // Clamping makes the slide end exactly at the hidden offset, whatever the frame time. With
      // yscale 1 that is 100, reached after 0.5 s at 200 per second.
      if (mOffset.y >= hidden) {
        mOffset.y = hidden;
        mState = State::Normal;
      }
      layout(mOffset.x, mOffset.y);
    } else if (mState == State::FadeIn) {
      mOffset.y -= 200 * dt;
      if (mOffset.y <= 0) {
        mOffset.y = 0;
        mState = State::Normal;
      }
      layout(mOffset.x, mOffset.y);
    }
  }

  const Scheme& scheme = UIStyles::scheme;
  ImmediateGui::color() = scheme.barColor;
  ImmediateGui::drawTexture(mBarRect, ImmediateGui::whiteTexture());
  ImmediateGui::color() = Color::white();

  ImmediateGui::color() = scheme.barColor * 0.2f;
  ImmediateGui::drawTexture(Rector::rect(0, 0, mBarRect.width, 3, mBarRect, GUIAlign::Top),
                            ImmediateGui::whiteTexture());
  ImmediateGui::color() = Color::white();

  ImmediateGui::color() = mListMode == ListMode::NewBook ? scheme.selecedColor : scheme.frontColor;
  // When the icon reports a press, the || skips the label's button for that event, so one press is
  // handled once.
  if (iconButton(mBarHomeRect, UIStyles::texNewBook) ||
      ImmediateGui::button(mBarHomeTextRect, mBarNewBookText, mBarTextStyle)) {
    mOptionMode = OptionMode::None;
    // The modes change before the command goes out, so a listener that reads listMode() sees the
    // new list. "home" is sent for both directions.
    mListMode = mListMode == ListMode::Reading ? ListMode::NewBook : ListMode::Reading;
    clicked("home");
  }

  ImmediateGui::color() = mOptionMode == OptionMode::Filter ? scheme.selecedColor : scheme.frontColor;
  if (iconButton(mBarCatalogRect, UIStyles::texIndexes) ||
      ImmediateGui::button(mBarCatalogTextRect, mBarCatalogText, mBarTextStyle)) {
    mOptionMode = mOptionMode == OptionMode::None ? OptionMode::Filter : OptionMode::None;
    clicked("catalog");
  }

  ImmediateGui::color() = scheme.frontColor;
  if (iconButton(mBarResumeRect, UIStyles::texBook) ||
      ImmediateGui::button(mBarResumeTextRect, mBarResumeText, mBarTextStyle)) {
    clicked("resume");
  }
  ImmediateGui::color() = Color::white();
}

}  // namespace lantai
