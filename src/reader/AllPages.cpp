// The reading screen's controller: set-up, loading, position, navigation, options and saving.
#include "reader/AllPages.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <unordered_set>

#include "base/Format.h"
#include "base/Log.h"
#include "base/Utf.h"
#include "content/BookLoader.h"
#include "platform/ResourceStore.h"
#include "platform/ScreenSwitch.h"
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
// Shown in place of a chapter whose file the book lacks.
constexpr const char* kMissingChapterText = "（本章文字缺失）";

}  // namespace

AllPages::AllPages() = default;
AllPages::~AllPages() = default;

void AllPages::awake() {
  init();
  loadConfig();
  startTask(loadChaptersImpl(), "load chapters");
}

void AllPages::update() {
  if (mResizePending && mLoadingProgress >= 100) relayout();
  inputHandler();
  // The place is written as it changes, once a frame at most, so closing the app or the page loses no
  // page.
  if (mPlaceUnsaved) {
    mPlaceUnsaved = false;
    saveConfig();
  }
}

void AllPages::onDestroy() {
  saveConfig();
}

void AllPages::onApplicationQuit() {
  saveConfig();
}

void AllPages::init() {
  Rector::calcScale();

  auto baseStyle = [] {
    TextStyle s;
    s.font = BookStore::defaultFont;
    s.fontStyle = FontStyle::Normal;
    s.normal.textColor = Color::black();
    s.normal.background = Image();
    return s;
  };
  TextStyle pageStyle = baseStyle();
  pageStyle.fontSize = StaticData::fontSize > 0 ? StaticData::fontSize : Rector::fontSize(32);
  pageStyle.wordWrap = false;
  pageStyle.clipping = TextClipping::Overflow;
  pageStyle.alignment = TextAnchor::MiddleLeft;
  mPaginator.setPageStyle(pageStyle);
  mTitleStyle = baseStyle();
  mTitleStyle.fontSize = Rector::fontSize(24);
  mTitleStyle.alignment = TextAnchor::MiddleLeft;
  mIndexStyle = baseStyle();
  mIndexStyle.fontSize = Rector::fontSize(22);
  mIndexStyle.alignment = TextAnchor::MiddleCenter;

  mBottomBar = std::make_unique<BottomBar>();
  mBottomBar->fontSize = static_cast<float>(pageStyle.fontSize);
  mBottomBar->onSideSpaceChanged = [this](float fz) { onSideSpaceChanged(fz); };
  mBottomBar->onLineSpaceChanged = [this](float fz) { onLineSpaceChanged(fz); };
  mBottomBar->onFontSizeChanged = [this](float fz) { onFontSizeChanged(fz); };
  mBottomBar->onBarButtonClicked = [this](const std::string& s) { onBarButtonClicked(s); };
  mBottomBar->onVisibleChanged = [this](bool b) { onBottomBarVisibleChanged(b); };
  mBottomBar->darkMode = StaticData::darkMode;

  mIndexesPage = std::make_unique<IndexesPage>();
  mIndexesPage->onChapterIndexClicked = [this](int index) { onChapterIndexClicked(index); };
  mIndexesPage->buildChapterIndexes();
  initTools();
  layoutScreen();
}

void AllPages::loadConfig() {
  mPageIndex = BookStore::pageIndex;
  mChapterIndex = BookStore::chapterIndex;
  // The code point offset is handed over once: a later opening without one falls back to the page index.
  mCodePointOffset = BookStore::charOffset;
  BookStore::charOffset = -1;
  Paginator::Options options;
  options.punctuationRules = StaticData::punctuationRules;
  options.verticalText = StaticData::verticalText;
  // The marks take the forms of the characters the book is shown in.
  options.script =
      StaticData::systemLanguage() == "ChineseSimplified" ? TextScript::Simplified : TextScript::Traditional;
  mPaginator.setOptions(options);
  mChosenFontSize = StaticData::fontSize;
  applyOptions(StaticData::sideSpace, StaticData::lineSpace);
  // The window takes the book's own brightness and colours; a book never read keeps what the screen has.
  // The lowest brightness stays readable, also one stored by an older reader that let it reach black.
  if (StaticData::brightnessStored)
    BrightnessCtrler::setBrightness(
        std::clamp(static_cast<float>(StaticData::brightness) * 0.1f, BottomBar::kMinBrightness, 1.0f));
  if (StaticData::schemeStored)
    UIStyles::scheme =
        UIStyles::schemes[static_cast<size_t>(std::clamp(StaticData::scheme, 0, UIStyles::kSchemeCount - 1))];
}

void AllPages::applyOptions(float sideSpace, float lineSpace) {
  // The sizes kept with the book come from another screen or a hand-edited record: bring them inside the
  // sliders' ranges of this screen (a font size of millions would take the typesetter minutes). The font
  // size chosen is kept as it is: a screen that allows less shows less, and the next one shows it again.
  auto inRange = [](float v, const HSlider& s) {
    return std::clamp(v, s.mMinValue, std::max(s.mMinValue, s.mMaxValue));
  };
  HSlider& side = mBottomBar->mSideSpaceBar;
  HSlider& line = mBottomBar->mLineSpaceBar;
  const HSlider& font = mBottomBar->mFontSliderBar;
  side.curValue = inRange(sideSpace, side);
  line.curValue = inRange(lineSpace, line);
  mPaginator.setPageWidth(lineWidthOf(mPaginator.pageRect(), side.curValue));
  mPaginator.setLineSpaceFactor(lineSpaceFactorOf(line.curValue));
  if (mChosenFontSize > 0)
    mPaginator.setFontSize(std::max(static_cast<int>(inRange(static_cast<float>(mChosenFontSize), font)), 1));
  mBottomBar->fontSize = static_cast<float>(mPaginator.pageStyle().fontSize);
  if (mBottomBar->mOptionMode == BottomBar::OptionMode::TextAndFont)
    mBottomBar->mFontSliderBar.curValue = mBottomBar->fontSize;
}

void AllPages::layoutScreen() {
  Rector::calcScale();
  const Rect pageRect = pageRectOfScreen();
  mPaginator.setPageRect(pageRect);
  mTitleRect = Rector::scaleRect(0, 5, Rector::developWidth - 10, 50, GUIAlign::Top);
  mIndexRect = Rector::scaleRect(-22, 15, Rector::developWidth - 10, 30, GUIAlign::RightTop);
  mPaginator.setPageWidth(pageRect.width);
  mTitleStyle.fontSize = Rector::fontSize(24);
  mIndexStyle.fontSize = Rector::fontSize(22);
}

void AllPages::onScreenResized() {
  // The loading view reads the scale as it draws; the page is laid out again once the book is loaded.
  Rector::calcScale();
  mResizePending = true;
}

void AllPages::relayout() {
  mResizePending = false;
  const float side = mBottomBar->mSideSpaceBar.curValue;
  const float line = mBottomBar->mLineSpaceBar.curValue;
  layoutScreen();
  mBottomBar->relayout();
  mIndexesPage->relayout();
  if (mSearchPage) mSearchPage->relayout();
  applyOptions(side, line);
  // The turn's old page was typeset for the other size.
  mTurnPageEfxState = TurnPageEfxState::None;
  // The first character of the page read stays on the page shown.
  rebuildPages();
}

void AllPages::saveConfig() {
  StaticData::pageIndex = mPageIndex;
  StaticData::chapterIndex = mChapterIndex;
  // Before the shown chapter is paginated, the offset handed over still holds.
  const int32_t shown = shownCodePointOffset();
  StaticData::charOffset = shown >= 0 ? shown : mCodePointOffset;
  StaticData::punctuationRules = mPaginator.options().punctuationRules;
  StaticData::verticalText = mPaginator.options().verticalText;
  if (mBottomBar) {
    StaticData::darkMode = mBottomBar->darkMode;
    StaticData::sideSpace = mBottomBar->mSideSpaceBar.curValue;
    StaticData::lineSpace = mBottomBar->mLineSpaceBar.curValue;
  }
  StaticData::fontSize = mChosenFontSize > 0 ? mChosenFontSize : mPaginator.pageStyle().fontSize;
  StaticData::brightness = static_cast<int32_t>(BrightnessCtrler::brightness() * 10.0f);
  // The scheme on the screen, which may have been chosen while another book was open: the start-up takes
  // it from the record of the book read last.
  StaticData::scheme = UIStyles::scheme.index;
  StaticData::saveConfigAndBook();
}

std::string_view AllPages::ownText(std::string text) {
  return mOwnedTexts.emplace_back(std::move(text));
}

AllPages::Chapter AllPages::loadOneChapter(int index) {
  Chapter chp;
  chp.index = index;
  const auto at = static_cast<size_t>(index);
  chp.title =
      at < mChapters.size() && !mChapters[at].title.empty() ? mChapters[at].title : chapterTitle(index);
  if (!StaticData::bookItem) throw std::runtime_error("No book is open");
  try {
    BookLoader::TextSpan text = BookLoader::LoadChapterSpan(*StaticData::bookItem, index);
    // Without a character table the conversion is the text itself: the view into the archive serves.
    if (text.archive && StaticData::cnCharTable.empty()) {
      if (mArchives.empty() || mArchives.back() != text.archive) mArchives.push_back(std::move(text.archive));
      chp.content = text.text;
    } else {
      chp.content = ownText(
          StaticData::chineseSimplifiedString(text.archive ? std::string(text.text) : std::move(text.owned)));
    }
  } catch (const MissingEntryError& e) {
    // One lost chapter file must not cost the whole book: its page says what is missing.
    Log::error("Book {0} chapter {1} : {2}", StaticData::bookName, index, e.what());
    chp.content = ownText(StaticData::chineseSimplifiedString(kMissingChapterText));
  }
  chp.dirty = false;
  return chp;
}

void AllPages::prepareGlyphs(std::string_view text) {
  std::unordered_set<char32_t> seen;
  mWarmGlyphs.clear();
  mWarmAt = 0;
  for (size_t i = 0; i < text.size();) {
    const char32_t cp = utf::next(text, i);
    if (cp >= 0x20 && seen.insert(cp).second) mWarmGlyphs.push_back(cp);
  }
}

void AllPages::warmGlyphs(int budget) {
  const TextStyle& style = mPaginator.pageStyle();
  const Font font = style.effectiveFont();
  for (; budget > 0 && mWarmAt < mWarmGlyphs.size(); --budget)
    FontMetrics::requestCharacters(font, mWarmGlyphs[mWarmAt++], style.fontSize);
}

FrameTask AllPages::loadChaptersImpl() {
  mChapters.clear();
  mChapterRead.clear();
  mOwnedTexts.clear();
  mArchives.clear();
  mLoadingProgress = 0;
  const int count = StaticData::chapterCount;
  std::string failure;
  if (count <= 0) failure = format("Book {0} has no chapters", StaticData::bookName);
  // Every chapter has its place and title at once; the texts are read as they are needed: the chapter
  // shown first, the others behind it (readRestOfBook) or when the reader goes there first.
  if (failure.empty()) {
    mChapters.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      Chapter& c = mChapters[static_cast<size_t>(i)];
      c.index = i;
      c.title = chapterTitle(i);
      c.dirty = true;
    }
    mChapterRead.assign(static_cast<size_t>(count), false);
    const int savedChapter = mChapterIndex;
    mChapterIndex = std::clamp(mChapterIndex, 0, count - 1);
    // An offset into a chapter the book no longer has says nothing about the one shown.
    if (mChapterIndex != savedChapter) mCodePointOffset = -1;
    try {
      readChapter(mChapterIndex, true);
    } catch (const std::exception& e) {
      failure = format("Book {0} chapter {1} : {2}", StaticData::bookName, mChapterIndex, e.what());
    }
  }
  if (!failure.empty()) {
    // Nothing can be shown: say so for a moment, then go back rather than hang on the loading view.
    mChapters.clear();
    Log::error("{0}", failure);
    mLoadingError = StaticData::chineseSimplifiedString(kOpenFailedText);
    co_await seconds(kOpenFailedSeconds);
    StaticData::storeSate = BookStore::State::Books;
    co_await ScreenSwitch::load(shelfScreenName());
    co_return;
  }
  mLoadingProgress = 80;

  // The chapter stays dirty until its last page is set, so that leaving meanwhile keeps the place handed
  // over rather than a page of a half-typeset chapter.
  Chapter& chp = mChapters[static_cast<size_t>(mChapterIndex)];
  prepareGlyphs(chp.content);
  co_await calculatePagesAsync(chp);
  chp.dirty = false;

  if (mCodePointOffset >= 0) {
    size_t at = 0;
    for (int32_t n = 0; n < mCodePointOffset && at < chp.content.size(); ++n) utf::next(chp.content, at);
    mPageIndex = Paginator::pageOfByteOffset(chp.pages, at);
    mCodePointOffset = -1;
  }
  if (mPageIndex >= static_cast<int>(chp.pages.size())) mPageIndex = static_cast<int>(chp.pages.size()) - 1;
  mPageIndex = std::max(mPageIndex, 0);

  mLoadingProgress = 100;
  onDarkModeChanged();
  onPageIndexChanged();
  showAds();
  co_await readRestOfBook();
}

FrameTask AllPages::readRestOfBook() {
  // The chapters nearest the one opened first (the next and the previous are the likeliest to be read
  // next), a budget a frame, with the glyphs of the chapter opened rendered in between.
  const int count = static_cast<int>(mChapters.size());
  const int opened = mChapterIndex;
  auto frameStart = std::chrono::steady_clock::now();
  for (int d = 1; d < count; ++d) {
    for (const int i : {opened + d, opened - d}) {
      if (i < 0 || i >= count) continue;
      readChapter(i, false);
      if (std::chrono::steady_clock::now() - frameStart < kLoadingFrameBudget) continue;
      warmGlyphs(kWarmGlyphsPerFrame);
      co_await nextFrame();
      frameStart = std::chrono::steady_clock::now();
    }
  }
  // The place in the whole book can be told now that every chapter's length is known.
  onToolsPageChanged();
  // Every text is read: the book's inflated archive is not needed any more (for a long book it is as large
  // as the texts themselves).
  BookLoader::clearCache();
  ResourceStore::returnFreedMemory();
  while (mWarmAt < mWarmGlyphs.size()) {
    warmGlyphs(kWarmGlyphsPerFrame);
    co_await nextFrame();
  }
}

std::string_view AllPages::chapterTitle(int index) {
  const size_t titleAt = static_cast<size_t>(index) + 1;
  if (titleAt >= StaticData::chapters.size()) return {};
  // The chapter list stays as it is while the screen lives (only the shelf loads it).
  if (StaticData::cnCharTable.empty()) return StaticData::chapters[titleAt];
  return ownText(StaticData::chineseSimplifiedString(std::string(StaticData::chapters[titleAt])));
}

void AllPages::readChapter(int index, bool raise) {
  const auto at = static_cast<size_t>(index);
  if (at >= mChapterRead.size() || mChapterRead[at]) return;
  try {
    Chapter read = loadOneChapter(index);
    mChapters[at].content = std::move(read.content);
  } catch (const std::exception& e) {
    if (raise) throw;
    // The book is open already: a chapter that cannot be read shows the notice of a missing one.
    Log::error("Book {0} chapter {1} : {2}", StaticData::bookName, index, e.what());
    mChapters[at].content = ownText(StaticData::chineseSimplifiedString(kMissingChapterText));
  }
  mChapterRead[at] = true;
}

void AllPages::calculatePages(Chapter& chp) {
  mPaginator.calculatePages(chp.content, chp.pages);
}

FrameTask AllPages::calculatePagesAsync(Chapter& chp) {
  // As many pages a frame as fit in the frame's budget: a chapter of a usual length is typeset in the
  // frame it is asked for, a very long one over a few frames.
  auto resumed = std::chrono::steady_clock::now();
  Paginator::Flow flow = mPaginator.flow(chp.content, chp.pages);
  using Step = Paginator::Flow::Step;
  for (Step step = flow.next(); step != Step::End; step = flow.next()) {
    if (step != Step::NewPage) continue;
    mLoadingProgress = std::min(80.0f + static_cast<float>(chp.pages.size()), 98.0f);
    if (std::chrono::steady_clock::now() - resumed >= kOpeningFrameBudget) {
      co_await nextFrame();
      resumed = std::chrono::steady_clock::now();
    }
  }
}

void AllPages::rebuildOneChapter(int chpIndex) {
  // A chapter entered before the loading task reached it is read now.
  readChapter(chpIndex, false);
  Chapter& chp = mChapters[chpIndex];
  calculatePages(chp);  // replaces the pages, reusing their storage
  chp.dirty = false;
}

void AllPages::rebuildPages() {
  if (mChapters.empty()) return;
  // The first character of the page being read stays on the page shown.
  const Chapter& shown = mChapters[mChapterIndex];
  const bool keep = !shown.dirty && !shown.pages.empty();
  if (keep && (mKeptPlace.chapter != mChapterIndex || mKeptPlace.page != mPageIndex))
    mKeptPlace = {mChapterIndex, mPageIndex, Paginator::pageByteBegin(shown.pages, mPageIndex)};
  for (Chapter& c : mChapters) c.dirty = true;
  rebuildOneChapter(mChapterIndex);
  const Chapter& chp = mChapters[mChapterIndex];
  if (keep) mPageIndex = Paginator::pageOfByteOffset(chp.pages, mKeptPlace.byteOffset);
  const int count = static_cast<int>(chp.pages.size());
  if (mPageIndex >= count - 1) mPageIndex = count - 1;
  if (keep) mKeptPlace.page = mPageIndex;
  onPageIndexChanged();
}

void AllPages::onPageIndexChanged() {
  if (mChapterIndex < 0 || mChapterIndex >= static_cast<int>(mChapters.size())) return;
  const Chapter& chp = mChapters[mChapterIndex];
  mIndexText = format("{0}/{1}", mPageIndex + 1, chp.pages.size());
  mTitleText = std::string(chp.title);
  mTitleShown = titleBeforePageNumber(mTitleText, mIndexText);
  onToolsPageChanged();
  if (mLoadingProgress >= 100) mPlaceUnsaved = true;
}

std::string AllPages::titleBeforePageNumber(const std::string& title, const std::string& number) const {
  // The number is drawn right-aligned in its rectangle at the page's size; the title ends half a character
  // of that size before it.
  TextStyle index = mIndexStyle;
  index.fontSize = Rector::fontSize(22);
  const float room = mIndexRect.xMax() - index.singleLineWidth(number) -
                     0.5f * static_cast<float>(index.effectiveFontSize()) - mTitleRect.x;
  const Font font = mTitleStyle.effectiveFont();
  const int size = mTitleStyle.effectiveFontSize();
  const std::string ellipsis = "\xE2\x80\xA6";  // …
  const float limit = room - static_cast<float>(FontMetrics::advance(font, U'\u2026', size));
  // Walks only as far as the room: a title of any length costs the same.
  float x = 0;
  size_t cut = 0;  // bytes of the longest beginning that leaves room for the ellipsis
  for (size_t i = 0; i < title.size();) {
    const char32_t cp = utf::next(title, i);
    x += static_cast<float>(FontMetrics::advance(font, cp, size));
    if (x > room) return title.substr(0, cut) + ellipsis;
    if (x <= limit) cut = i;
  }
  return title;
}

void AllPages::showPage(int page) {
  if (mChapterIndex < 0 || mChapterIndex >= static_cast<int>(mChapters.size())) return;
  mPageIndex = std::clamp(page, 0, std::max(static_cast<int>(mChapters[mChapterIndex].pages.size()) - 1, 0));
  onPageIndexChanged();
}

void AllPages::setTurnPageEfx(TurnPageEfxState st, float offset, int lastChapter, int lastPage) {
  mTurnPageEfxState = st;
  mTurnPageEfxOffset = offset;
  mLastChapterIndex = lastChapter;
  mLastPageIndex = lastPage;
}

void AllPages::startTurnPageEfx(TurnPageEfxState st) {
  mTurnPageEfxState = st;
  mTurnPageEfxOffset = 0;
  mLastPageIndex = mPageIndex;
  mLastChapterIndex = mChapterIndex;
  mLastTitleShown = mTitleShown;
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
  mPaginator.setLineSpaceFactor(lineSpaceFactorOf(fz));
  rebuildPages();
}

void AllPages::onSideSpaceChanged(float fz) {
  mPaginator.setPageWidth(lineWidthOf(mPaginator.pageRect(), fz));
  rebuildPages();
}

void AllPages::onFontSizeChanged(float fz) {
  const int n = static_cast<int>(fz);
  mPaginator.setFontSize(n);
  mChosenFontSize = n;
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
  if (toolsButton(str)) return;
  if (str == "home") {
    hideMoreMenu();
    saveConfig();
    StaticData::storeSate = BookStore::State::Books;
    startTask(loadSceneImpl(), "leave reader");
  } else if (str == "indexes") {
    hideMoreMenu();
    if (mIndexesPage->visible()) {
      mIndexesPage->hide();
    } else {
      prepareIndexesPage();
      mIndexesPage->showIndexesPage(mBackgroundTex, false, mChapterIndex);
    }
    mBottomBar->mOptionMode = mBottomBar->mOptionMode == Mode::Indexes ? Mode::None : Mode::Indexes;
  } else if (str == "option") {
    hideMoreMenu();
    mIndexesPage->hide();
    mBottomBar->fontSize = static_cast<float>(mPaginator.pageStyle().fontSize);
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
