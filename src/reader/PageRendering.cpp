// Drawing and input of the reading screen: the page, the sliding page turn, the loading and "more" views,
// and the touch zones.
#include <algorithm>
#include <cmath>

#include "base/Format.h"
#include "platform/GuiEvent.h"
#include "platform/ImmediateGui.h"
#include "reader/AllPages.h"
#include "shell/AdmobHandler.h"
#include "state/StaticData.h"
#include "ui/Rector.h"
#include "ui/UIEffect.h"
#include "ui/UIStyles.h"

namespace lantai {

namespace {

constexpr float kEffectStep = 30;  // pixels the old page slides per GUI pass
// A press that moves this far sideways (design units), and mostly sideways, is a swipe.
constexpr float kSwipeDistance = 60;

Rect shifted(Rect r, float d) {
  r.x += d;
  return r;
}

}  // namespace

void AllPages::onGUI() {
  const bool repaint = GuiEvent::current().type == EventType::Repaint;
  if (mLoadingProgress >= 100) {
    if (repaint) drawPage();
    drawPageEffect();
    drawMoreMenu();
    mIndexesPage->draw();
    drawTools();
    mBottomBar->draw();
  } else if (repaint) {
    drawLoading();
  }
}

void AllPages::drawLines(const Page& page) {
  // Rows, or columns from the right: lineRect knows which.
  for (size_t i = 0; i < page.lines.size(); ++i) drawSetLine(lineRect(i), page.lines[i]);
}

Rect AllPages::lineRect(size_t i) const {
  if (verticalText()) {
    // Column i stands i + 1 pitches left of the right edge of the text area, which the side space centres.
    const float pitch = mPaginator.lineHeight();
    const Rect& area = mPaginator.pageRect();
    const float right = (area.width + mPaginator.pageWidth()) * 0.5f;
    return {right - pitch * static_cast<float>(i + 1), 0, pitch, area.height};
  }
  const float f = mPaginator.lineSpaceFactor();
  const float s = static_cast<float>(mPaginator.pageStyle().fontSize);
  const float width = mPaginator.pageWidth();
  const float x = (mPaginator.pageRect().width - width) * 0.5f;
  return {x, f * (static_cast<float>(i) * s), width, f * s};
}

void AllPages::drawSetLine(const Rect& r, const Line& line) {
  // Each character where the typesetter put it, in the forms of the script shown.
  static std::vector<SetChar> placed;
  mPaginator.placeLine(line, placed);
  const Paginator::Options& o = mPaginator.options();
  TextStyle style = mPaginator.lineStyle(line);
  style.normal.textColor = UIStyles::scheme.txtColor;
  ImmediateGui::setLine(r, placed, style, o.verticalText, o.script, o.punctuationRules);
}

void AllPages::drawPage() {
  mIndexStyle.fontSize = Rector::fontSize(22);
  mIndexStyle.alignment = TextAnchor::MiddleRight;
  const Scheme& scheme = UIStyles::scheme;
  const Rect screen = Rector::screenRect();

  ImmediateGui::beginGroup(screen);
  ImmediateGui::color() = scheme.bkColor;
  ImmediateGui::drawTexture(screen, scheme.bkTexture);
  ImmediateGui::color() = Color::white();

  ImmediateGui::beginGroup(mPaginator.pageRect());
  Chapter& chp = mChapters[mChapterIndex];
  if (mPageIndex >= 0 && mPageIndex < static_cast<int>(chp.pages.size())) {
    drawLines(chp.pages[mPageIndex]);
    drawSearchHighlight(chp.pages[mPageIndex]);
  }
  ImmediateGui::endGroup();

  // Both take the scheme of this frame, so a scheme chosen in this frame's input shows at once.
  mTitleStyle.normal.textColor = scheme.titleTxtColor;
  mIndexStyle.normal.textColor = scheme.txtColor;
  ImmediateGui::label(mTitleRect, mTitleShown, mTitleStyle);
  ImmediateGui::label(mIndexRect, mIndexText, mIndexStyle);
  drawPageMarks();
  ImmediateGui::endGroup();
}

void AllPages::drawPageEffect() {
  if (mTurnPageEfxState == TurnPageEfxState::None) return;
  const TurnPageEfxState direction = mTurnPageEfxState;
  mTurnPageEfxOffset += kEffectStep;
  if (mTurnPageEfxOffset > static_cast<float>(Runtime::screenWidth()))
    mTurnPageEfxState = TurnPageEfxState::None;
  // The offset advances on every event; only the repaint shows it.
  if (GuiEvent::current().type != EventType::Repaint) return;

  // Columns read right to left, so there the next page comes from the left and the old one slides right.
  const bool towardsRight = (direction == TurnPageEfxState::Prev) != verticalText();
  const float d = towardsRight ? mTurnPageEfxOffset : -mTurnPageEfxOffset;
  const Scheme& scheme = UIStyles::scheme;
  const Rect screen = Rector::screenRect();

  ImmediateGui::beginGroup(screen);
  ImmediateGui::color() = scheme.bkColor;
  ImmediateGui::drawTexture(shifted(screen, d), scheme.bkTexture);
  ImmediateGui::color() = Color::white();

  const bool known = mLastChapterIndex >= 0 && mLastChapterIndex < static_cast<int>(mChapters.size());
  ImmediateGui::beginGroup(shifted(mPaginator.pageRect(), d));
  // A repagination while the page slides may have shortened the old chapter: then its page is gone.
  if (known && mLastPageIndex >= 0 &&
      mLastPageIndex < static_cast<int>(mChapters[mLastChapterIndex].pages.size()))
    drawLines(mChapters[mLastChapterIndex].pages[mLastPageIndex]);
  ImmediateGui::endGroup();

  if (known) {
    const Chapter& last = mChapters[mLastChapterIndex];
    ImmediateGui::label(shifted(mTitleRect, d), mLastTitleShown, mTitleStyle);
    ImmediateGui::label(shifted(mIndexRect, d), format("{0}/{1}", mLastPageIndex + 1, last.pages.size()),
                        mIndexStyle);
  }
  ImmediateGui::endGroup();
}

void AllPages::drawMoreMenu() {
  if (!mShowingMoreMenu) return;
  const Scheme& scheme = UIStyles::scheme;
  const Rect screen = Rector::screenRect();
  ImmediateGui::color() = scheme.bkColor;
  ImmediateGui::drawTexture(screen, scheme.bkTexture);
  ImmediateGui::color() = scheme.bkColor + Color::grey() * 0.2f;
  ImmediateGui::drawTexture(Rector::scaleRect(0, 320, static_cast<float>(Runtime::screenWidth()),
                                              static_cast<float>(Runtime::screenHeight()), GUIAlign::Center),
                            UIStyles::texMask, ScaleMode::ScaleToFit);
  StaticData::DrawDebugItems();
  ImmediateGui::color() = Color::white();
  drawTypesettingToggles();
}

void AllPages::drawLoading() {
  mIndexStyle.normal.textColor = Color::white();
  mIndexStyle.fontSize = Rector::fontSize(30);
  mIndexStyle.alignment = TextAnchor::MiddleRight;
  UIEffect::DrawBookCover(Rector::screenRect(), mCoverTex, 6);
  const Rect label = Rector::scaleRect(-40, -30, 480, 32, GUIAlign::RightBottom);
  if (!mLoadingError.empty()) {
    // Wider than the progress label, so a longer message fits; it ends at the same place.
    const Rect wide = Rector::scaleRect(-40, -30, Rector::developWidth - 80, 32, GUIAlign::RightBottom);
    ImmediateGui::label(wide, mLoadingError, mIndexStyle);
    return;
  }
  ImmediateGui::label(label, loadingLabel(mLoadingProgress), mIndexStyle);
}

std::string AllPages::loadingLabel(float progress) {
  return format("{0} LOADING...", static_cast<int>(progress * 0.1f) + 90);
}

void AllPages::showMoreMenu() {
  if (mShowingMoreMenu) return;
  mShowingMoreMenu = true;
  if (AdmobHandler::Instance) AdmobHandler::Instance->ShowWinBannerAd();
}

void AllPages::hideMoreMenu() {
  if (!mShowingMoreMenu) return;
  mShowingMoreMenu = false;
  if (AdmobHandler::Instance) AdmobHandler::Instance->HideWinBannerAd();
}

bool AllPages::pressIsForThePage() const {
  if (mIndexesPage->visible()) return false;
  if (mBottomBar->visible() && mBottomBar->mouseIn()) return false;
  // A press on one of the more view's switches is the switch's alone.
  if (mShowingMoreMenu)
    for (int row = 0; row < 2; ++row)
      if (Rector::rectContainsTouchPosition(toggleRect(row), Input::mousePosition())) return false;
  return true;
}

void AllPages::inputHandler() {
  if (mLoadingProgress < 100) return;
  // The browser's back: straight to the shelf, as the home button, whatever is open over the page.
  if (Input::getKeyDown(KeyCode::Back)) {
    mSearchPage->hide();
    onBarButtonClicked("home");
    return;
  }
  if (toolsInput()) {
    mPress.down = false;  // a press the tools took is no tap of the page's
    return;
  }
  if (Input::getKeyDown(KeyCode::Escape)) onEscapeKeyEvent();

  // Desktop keys turn pages like the touch zones do, unless the chapter index or the "more" view is open;
  // the arrows point the way the text reads.
  if (!mIndexesPage->visible() && !mShowingMoreMenu) {
    const KeyCode back = verticalText() ? KeyCode::Right : KeyCode::Left;
    const KeyCode forward = verticalText() ? KeyCode::Left : KeyCode::Right;
    if (Input::getKeyDown(back) || Input::getKeyDown(KeyCode::PageUp)) prevPage();
    if (Input::getKeyDown(forward) || Input::getKeyDown(KeyCode::PageDown) ||
        Input::getKeyDown(KeyCode::Space))
      nextPage();
  }

  // A press is judged on its release: a tap acts where it went down, a horizontal swipe turns the page.
  if (Input::getMouseButtonDown(0)) mPress = {true, pressIsForThePage(), Input::mousePosition()};
  if (!Input::getMouseButtonUp(0) || !mPress.down) return;
  mPress.down = false;
  if (!mPress.forPage || mIndexesPage->visible()) return;
  const Vec2 p = mPress.at;
  const Vec2 end = Input::mousePosition();
  const float dx = end.x - p.x;
  const float dy = end.y - p.y;
  // The more view covers the page: its zones and swipes turn nothing, but the bar still comes and goes,
  // so the view can be closed from it.
  const bool turns = !mShowingMoreMenu;
  if (std::abs(dx) >= kSwipeDistance * Rector::xscale && std::abs(dx) > 2 * std::abs(dy)) {
    // The finger drags the page: leftwards brings the next one, from the right (columns: the other way).
    if (turns) (dx < 0) != verticalText() ? nextPage() : prevPage();
    return;
  }
  if (dx * dx + dy * dy > ImmediateGui::dragSlop() * ImmediateGui::dragSlop()) return;  // a drag, no tap

  const float w = static_cast<float>(Runtime::screenWidth());
  const float h = static_cast<float>(Runtime::screenHeight());
  auto toggleBar = [this] { mBottomBar->setVisible(!mBottomBar->visible()); };
  if (p.y >= h * 0.5f) {
    toggleBar();
  } else if (p.x >= 0 && p.x < w * 0.25f) {
    // Columns: the left quarter goes on, the right one back.
    if (turns) verticalText() ? nextPage() : prevPage();
  } else if (p.x >= w * 0.75f && p.x < w) {
    if (turns) verticalText() ? prevPage() : nextPage();
  } else if (p.x > w * 0.3f && p.x < w * 0.7f) {
    toggleBar();
  }
}

}  // namespace lantai
