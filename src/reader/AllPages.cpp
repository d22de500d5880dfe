// The reading screen's controller: set-up, loading, position, navigation, options and saving.
#include "reader/AllPages.h"

#include <algorithm>
#include <exception>
#include <unordered_set>

#include "content/BookLoader.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/ScreenSwitch.h"
#include "platform/Utf.h"
#include "shell/BookStore.h"
#include "shell/BrightnessCtrler.h"
#include "state/StaticData.h"
#include "ui/Rector.h"
#include "ui/UIStyles.h"

namespace lantai {

namespace {

// Shown on the loading view when a book cannot be opened (a book text, so it is converted where asked).
constexpr const char* kOpenFailedText = "無法打開這本書";
constexpr float kOpenFailedSeconds = 2;

}  // namespace

AllPages::AllPages() = default;
AllPages::~AllPages() = default;

void AllPages::awake() {
  init();
  loadConfig();
  startTask(loadChaptersImpl(), "load chapters");
}

void AllPages::update() {
  inputHandler();
}

void AllPages::onDestroy() {
  saveConfig();
}

void AllPages::onApplicationQuit() {
  saveConfig();
}

void AllPages::init() {
  Rector::calcScale();
  mPageRect = Rector::scaleRect(0, 60, Rector::developWidth - 40, 1100, GUIAlign::Top);
  mTitleRect = Rector::scaleRect(0, 5, Rector::developWidth - 10, 50, GUIAlign::Top);
  mIndexRect = Rector::scaleRect(-22, 15, Rector::developWidth - 10, 30, GUIAlign::RightTop);
  mPageWidth = mPageRect.width;

  auto baseStyle = [] {
    TextStyle s;
    s.font = BookStore::defaultFont;
    s.fontStyle = FontStyle::Normal;
    s.normal.textColor = Color::black();
    s.normal.background = Image();
    return s;
  };
  mPageStyle = baseStyle();
  mPageStyle.fontSize = StaticData::fontSize > 0 ? StaticData::fontSize : Rector::fontSize(32);
  mPageStyle.wordWrap = false;
  mPageStyle.clipping = TextClipping::Overflow;
  mPageStyle.alignment = TextAnchor::MiddleLeft;
  mTitleStyle = baseStyle();
  mTitleStyle.fontSize = Rector::fontSize(24);
  mTitleStyle.alignment = TextAnchor::MiddleLeft;
  mIndexStyle = baseStyle();
  mIndexStyle.fontSize = Rector::fontSize(22);
  mIndexStyle.alignment = TextAnchor::MiddleCenter;

  mBottomBar = std::make_unique<BottomBar>();
  mBottomBar->fontSize = static_cast<float>(mPageStyle.fontSize);
  mBottomBar->onSideSpaceChanged = [this](float fz) { onSideSpaceChanged(fz); };
  mBottomBar->onLineSpaceChanged = [this](float fz) { onLineSpaceChanged(fz); };
  mBottomBar->onFontSizeChanged = [this](float fz) { onFontSizeChanged(fz); };
  mBottomBar->onBarButtonClicked = [this](const std::string& s) { onBarButtonClicked(s); };
  mBottomBar->onVisibleChanged = [this](bool b) { onBottomBarVisibleChanged(b); };
  mBottomBar->darkMode = StaticData::darkMode;

  mIndexesPage = std::make_unique<IndexesPage>();
  mIndexesPage->onChapterIndexClicked = [this](int index) { onChapterIndexClicked(index); };
  mIndexesPage->buildChapterIndexes();
}

void AllPages::loadConfig() {
  mPageIndex = BookStore::pageIndex;
  mChapterIndex = BookStore::chapterIndex;
  // Side space and line space are kept with the book; bring them inside the sliders' ranges of this screen.
  HSlider& side = mBottomBar->mSideSpaceBar;
  HSlider& line = mBottomBar->mLineSpaceBar;
  side.curValue = std::clamp(StaticData::sideSpace, side.mMinValue, std::max(side.mMinValue, side.mMaxValue));
  line.curValue = std::clamp(StaticData::lineSpace, line.mMinValue, std::max(line.mMinValue, line.mMaxValue));
  mPageWidth = mPageRect.width - Rector::xscale * side.curValue;
  mPageLineSpaceFactor = line.curValue + 2;
}

void AllPages::saveConfig() {
  StaticData::pageIndex = mPageIndex;
  StaticData::chapterIndex = mChapterIndex;
  if (mBottomBar) {
    StaticData::darkMode = mBottomBar->darkMode;
    StaticData::sideSpace = mBottomBar->mSideSpaceBar.curValue;
    StaticData::lineSpace = mBottomBar->mLineSpaceBar.curValue;
  }
  StaticData::fontSize = mPageStyle.fontSize;
  StaticData::brightness = static_cast<int32_t>(BrightnessCtrler::brightness() * 10.0f);
  StaticData::saveConfig();
  StaticData::saveBookConfig();
}

AllPages::Chapter AllPages::loadOneChapter(int index) {
  Chapter chp;
  chp.index = index;
  const size_t titleAt = static_cast<size_t>(index) + 1;
  if (titleAt < StaticData::chapters.size())
    chp.title = StaticData::chineseSimplifiedString(StaticData::chapters[titleAt]);
  if (!StaticData::bookItem) throw std::runtime_error("No book is open");
  chp.content =
      StaticData::chineseSimplifiedString(BookLoader::LoadChapterText(*StaticData::bookItem, index));
  chp.dirty = false;
  return chp;
}

void AllPages::prepareGlyphs(const std::string& text) {
  std::unordered_set<char32_t> seen;
  mWarmGlyphs.clear();
  mWarmAt = 0;
  for (size_t i = 0; i < text.size();) {
    const char32_t cp = utf::next(text, i);
    if (cp >= 0x20 && seen.insert(cp).second) mWarmGlyphs.push_back(cp);
  }
}

void AllPages::warmGlyphs(int budget) {
  const Font font = mPageStyle.effectiveFont();
  for (; budget > 0 && mWarmAt < mWarmGlyphs.size(); --budget)
    FontMetrics::requestCharacters(font, mWarmGlyphs[mWarmAt++], mPageStyle.fontSize);
}

FrameTask AllPages::loadChaptersImpl() {
  mChapters.clear();
  mLoadingProgress = 0;
  const int count = StaticData::chapterCount;
  const int shown = std::clamp(mChapterIndex, 0, std::max(count - 1, 0));
  std::string failure;
  if (count <= 0) failure = format("Book {0} has no chapters", StaticData::bookName);
  for (int i = 0; failure.empty() && i < count; ++i) {
    try {
      Chapter chp = loadOneChapter(i);
      chp.dirty = true;
      if (i == shown) prepareGlyphs(chp.content);
      mChapters.push_back(std::move(chp));
    } catch (const std::exception& e) {
      failure = format("Book {0} chapter {1} : {2}", StaticData::bookName, i, e.what());
      break;
    }
    warmGlyphs(kWarmGlyphsPerFrame);
    mLoadingProgress = static_cast<float>(mChapters.size()) * 80.0f / static_cast<float>(count);
    co_await nextFrame();
  }
  if (!failure.empty()) {
    // Nothing can be shown: say so for a moment, then go back rather than hang on the loading view.
    Log::error("{0}", failure);
    mLoadingError = StaticData::chineseSimplifiedString(kOpenFailedText);
    co_await seconds(kOpenFailedSeconds);
    StaticData::storeSate = BookStore::State::Books;
    co_await ScreenSwitch::load(shelfScreenName());
    co_return;
  }

  if (mChapterIndex >= static_cast<int>(mChapters.size()))
    mChapterIndex = static_cast<int>(mChapters.size()) - 1;
  mChapterIndex = std::max(mChapterIndex, 0);
  Chapter& chp = mChapters[mChapterIndex];
  chp.dirty = false;
  chp.pages.clear();
  co_await calculatePagesAsync(chp);

  if (mPageIndex >= static_cast<int>(chp.pages.size())) mPageIndex = static_cast<int>(chp.pages.size()) - 1;
  mPageIndex = std::max(mPageIndex, 0);
  mLoadingProgress = 99;
  co_await nextFrame();

  mLoadingProgress = 100;
  onDarkModeChanged();
  onPageIndexChanged();
  showAds();
}

void AllPages::rebuildOneChapter(int chpIndex) {
  Chapter& chp = mChapters[chpIndex];
  chp.pages.clear();
  calculatePages(chp);
  chp.dirty = false;
}

void AllPages::rebuildPages() {
  for (Chapter& c : mChapters) c.dirty = true;
  if (mChapters.empty()) return;
  rebuildOneChapter(mChapterIndex);
  const int count = static_cast<int>(mChapters[mChapterIndex].pages.size());
  if (mPageIndex >= count - 1) mPageIndex = count - 1;
  onPageIndexChanged();
}

void AllPages::onPageIndexChanged() {
  if (mChapterIndex < 0 || mChapterIndex >= static_cast<int>(mChapters.size())) return;
  const Chapter& chp = mChapters[mChapterIndex];
  mIndexText = format("{0}/{1}", mPageIndex + 1, chp.pages.size());
  mTitleText = chp.title;
}

void AllPages::startTurnPageEfx(TurnPageEfxState st) {
  mTurnPageEfxState = st;
  mTurnPageEfxOffset = 0;
  mLastPageIndex = mPageIndex;
  mLastChapterIndex = mChapterIndex;
}

void AllPages::nextPage() {
  if (mTurnPageEfxState != TurnPageEfxState::None) return;
  if (mBottomBar->visible()) mBottomBar->setVisible(false);
  if (mPageIndex >= static_cast<int>(mChapters[mChapterIndex].pages.size()) - 1) {
    nextChapter();
    return;
  }
  startTurnPageEfx(TurnPageEfxState::Next);
  ++mPageIndex;
  onPageIndexChanged();
}

void AllPages::prevPage() {
  if (mTurnPageEfxState != TurnPageEfxState::None) return;
  if (mBottomBar->visible()) mBottomBar->setVisible(false);
  if (mPageIndex <= 0) {
    prevChapter();
    return;
  }
  startTurnPageEfx(TurnPageEfxState::Prev);
  --mPageIndex;
  onPageIndexChanged();
}

void AllPages::nextChapter() {
  const int count = StaticData::chapterCount;
  if (mChapterIndex < count - 1) {
    startTurnPageEfx(TurnPageEfxState::Next);
    if (mChapters[mChapterIndex + 1].dirty) rebuildOneChapter(mChapterIndex + 1);
    mPageIndex = 0;
    ++mChapterIndex;
    onPageIndexChanged();
  } else {
    mChapterIndex = count - 1;
  }
}

void AllPages::prevChapter() {
  if (mChapterIndex > 0) {
    startTurnPageEfx(TurnPageEfxState::Prev);
    if (mChapters[mChapterIndex - 1].dirty) rebuildOneChapter(mChapterIndex - 1);
    --mChapterIndex;
    mPageIndex = static_cast<int>(mChapters[mChapterIndex].pages.size()) - 1;
    onPageIndexChanged();
  } else {
    mChapterIndex = 0;
  }
}

void AllPages::onChapterIndexClicked(int index) {
  if (index < 0 || index >= static_cast<int>(mChapters.size())) return;
  startTurnPageEfx(TurnPageEfxState::Next);
  mPageIndex = 0;
  mChapterIndex = index;
  mBottomBar->setVisible(false);
  mIndexesPage->hide();
  if (mChapters[index].dirty) rebuildOneChapter(index);
  onPageIndexChanged();
}

void AllPages::onLineSpaceChanged(float fz) {
  mPageLineSpaceFactor = fz + 2;
  rebuildPages();
}

void AllPages::onSideSpaceChanged(float fz) {
  mPageWidth = mPageRect.width - Rector::xscale * fz;
  rebuildPages();
}

void AllPages::onFontSizeChanged(float fz) {
  const int n = static_cast<int>(fz);
  mPageStyle.fontSize = n;
  StaticData::fontSize = n;
  rebuildPages();
}

void AllPages::onBottomBarVisibleChanged(bool b) {
  saveConfig();
  if (b)
    StaticData::hideBannerAds();
  else
    StaticData::showBannerAds();
}

void AllPages::onBarButtonClicked(const std::string& str) {
  using Mode = BottomBar::OptionMode;
  if (str == "home") {
    hideMoreMenu();
    saveConfig();
    StaticData::storeSate = BookStore::State::Books;
    startTask(loadSceneImpl(), "leave reader");
  } else if (str == "indexes") {
    hideMoreMenu();
    if (mIndexesPage->visible())
      mIndexesPage->hide();
    else
      mIndexesPage->showIndexesPage(mBackgroundTex, false, mChapterIndex);
    mBottomBar->mOptionMode = mBottomBar->mOptionMode == Mode::Indexes ? Mode::None : Mode::Indexes;
  } else if (str == "option") {
    hideMoreMenu();
    mIndexesPage->hide();
    mBottomBar->fontSize = static_cast<float>(mPageStyle.fontSize);
    mBottomBar->ShowFontTextMenu();
  } else if (str == "more") {
    saveConfig();
    if (mShowingMoreMenu)
      hideMoreMenu();
    else
      showMoreMenu();
    mBottomBar->mOptionMode = mBottomBar->mOptionMode == Mode::More ? Mode::None : Mode::More;
  } else if (str == "light") {
    hideMoreMenu();
    mIndexesPage->hide();
    mBottomBar->ShowLightnessMenu();
  }
}

void AllPages::onDarkModeChanged() {
  mIndexStyle.normal.textColor = UIStyles::scheme.txtColor;
  mTitleStyle.normal.textColor = UIStyles::scheme.txtColor;
  mIndexesPage->onDarModeChanged(mBackgroundTex, false);
}

void AllPages::onEscapeKeyEvent() {
  saveConfig();
  mIndexesPage->hide();
  if (mBottomBar->visible()) {
    mBottomBar->setVisible(false);
  } else if (mShowingMoreMenu) {
    hideMoreMenu();
  } else if (mChapterIndex > 0 || mPageIndex > 0) {
    prevPage();
  } else {
    StaticData::storeSate = BookStore::State::Books;
    startTask(loadSceneImpl(), "leave reader");
  }
}

void AllPages::showAds() {
  StaticData::showBannerAds();
  StaticData::showFullscreenAds();
  StaticData::adDisplayed = StaticData::interstitialGoogleShowing;
}

FrameTask AllPages::loadSceneImpl() {
  mLoadingProgress = 18;
  co_await seconds(0.2f);
  mLoadingProgress = 58;
  auto sw = ScreenSwitch::load(shelfScreenName());
  while (!sw->isDone()) {
    mLoadingProgress = sw->progress();
    co_await nextFrame();
  }
  mLoadingProgress = 99;
  co_await seconds(0.2f);
}

std::string AllPages::shelfScreenName() {
  if (ScreenRegistry::has("BookStore")) return "BookStore";
  return ScreenRegistry::first();
}

}  // namespace lantai
