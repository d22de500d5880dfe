// The reading options bar on the reading screen: layout in pixels, sliding, buttons, panels, schemes,
// brightness and the advertising requests that follow the bar and the "more" view.
#include "reader_fixture.h"

#include "shell/BrightnessCtrler.h"

namespace lantai::test {
namespace {

void expectRect(const Rect& a, const Rect& e) {
  EXPECT_NEAR(a.x, e.x, 1e-3);
  EXPECT_NEAR(a.y, e.y, 1e-3);
  EXPECT_NEAR(a.width, e.width, 1e-3);
  EXPECT_NEAR(a.height, e.height, 1e-3);
}

bool near(Color a, Color b, float tol = 0.01f) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

class Bar : public ReaderScreenTest {
 protected:
  // Records the names the bar reports, then passes them on to the reader.
  void recordButtons() {
    auto inner = bar().onBarButtonClicked;
    bar().onBarButtonClicked = [this, inner](const std::string& s) {
      names.push_back(s);
      inner(s);
    };
  }
  // Opens the brightness panel and gives the cell of swatch a: n squares with n + 1 equal gaps.
  Rect swatch(int a) {
    showBar();
    tapRect(bar().mBarLightRect);
    host->step();
    const Rect m = bar().mOptionMenuRect;
    const float s = 84 * Rector::xscale;
    const float n = UIStyles::kSchemeCount;
    const float x = (m.width - s * n) / (n + 1) * static_cast<float>(a + 1) + s * static_cast<float>(a);
    return {x, m.y + m.height - 88 * Rector::yscale + (88 * Rector::yscale - s) / 2, s, s};
  }
  std::vector<std::string> names;
};

TEST_F(Bar, RectanglesInPixels) {
  boot(1080, 2340);
  open(bookOf({17 * 3}));
  expectRect(bar().mBarRect, {0, 0, 0, 0});  // nothing laid out before the bar first moves
  showBar();
  expectRect(bar().mBarRect, {0, 2193.75f, 1080, 146.25f});
  expectRect(bar().mBarLightRect, {481.5f, 2208.375f, 117, 117});
  expectRect(bar().mBarHomeRect, {106.2f, 2208.375f, 117, 117});
  expectRect(bar().mOptionMenuRect, bar().mBarRect);
  tapRect(bar().mBarOptionRect);
  EXPECT_EQ(bar().mOptionMode, BottomBar::OptionMode::TextAndFont);
  host->step();
  expectRect(bar().mOptionMenuRect, {0, 1853.71875f, 1080, 340.03125f});
  host.reset();

  boot(800, 1280);
  open(bookOf({17 * 3}));
  showBar();
  expectRect(bar().mBarRect, {0, 1200, 800, 80});
  const float xs[] = {90, 229, 368, 507, 646};  // home, index, brightness, text, more
  const Rect* rects[] = {&bar().mBarHomeRect, &bar().mBarIndexesRect, &bar().mBarLightRect,
                         &bar().mBarOptionRect, &bar().mBarMoreRect};
  for (int i = 0; i < 5; ++i) expectRect(*rects[i], {xs[i], 1208, 64, 64});
}

TEST_F(Bar, SlidesInAtTwoHundredUnitsASecondAndOutOfSight) {
  boot(1080, 2340);
  open(bookOf({17 * 3}));
  bar().setVisible(true);
  EXPECT_EQ(bar().mOffset.y, 182.8125f);
  EXPECT_EQ(bar().mState, BottomBar::State::FadeIn);
  host->step(27);  // one layout event a frame: 27 x 200 / 30 = 180 units
  EXPECT_GT(bar().mOffset.y, 0);
  host->step();
  EXPECT_EQ(bar().mOffset.y, 0);
  EXPECT_EQ(bar().mState, BottomBar::State::Normal);
  bar().setVisible(false);
  host->step(28);
  EXPECT_EQ(bar().mOffset.y, 182.8125f);
  EXPECT_GE(bar().mBarRect.y, 2340) << "a hidden bar lies below the screen";
}

TEST_F(Bar, ShortScreensStillHideTheWholeBar) {
  boot(600, 900);  // 100 x yscale is about 70 units, less than the bar's 80
  open(bookOf({10}));
  showBar();
  bar().setVisible(false);
  runUntil([this] { return bar().mState == BottomBar::State::Normal; }, 90);
  EXPECT_GE(bar().mBarRect.y, 900);
  EXPECT_LT(bar().mLineSpaceBar.mMinValue, bar().mLineSpaceBar.mMaxValue) << "line space keeps -1 .. 1";
}

TEST_F(Bar, VisibilityIsReportedOnlyOnChangeAndHidingClosesThePanel) {
  boot(800, 1280);
  open(bookOf({17 * 3}));
  int reports = 0;
  auto inner = bar().onVisibleChanged;
  bar().onVisibleChanged = [&](bool b) {
    ++reports;
    inner(b);
  };
  showBar();
  bar().setVisible(true);
  EXPECT_EQ(reports, 1);
  bar().ShowFontTextMenu();
  bar().setVisible(false);
  EXPECT_EQ(reports, 2);
  EXPECT_EQ(bar().mOptionMode, BottomBar::OptionMode::None);
  EXPECT_EQ(bar().mState, BottomBar::State::FadeOut);
}

TEST_F(Bar, BrightnessButtonSendsLightAndTheReaderTogglesThePanel) {
  boot(800, 1280);
  open(bookOf({17 * 3}));
  showBar();
  recordButtons();
  tapRect(bar().mBarLightRect);
  EXPECT_EQ(names, std::vector<std::string>{"light"});
  EXPECT_EQ(bar().mOptionMode, BottomBar::OptionMode::Brightness);
  EXPECT_EQ(bar().mBrightnessSliderBar.curValue, StaticData::brightness);
  tapRect(bar().mBarLightRect);
  EXPECT_EQ(bar().mOptionMode, BottomBar::OptionMode::None);
  EXPECT_EQ(names.size(), 2u);
}

TEST_F(Bar, TapsOnTheBarOrItsPanelNeverTurnPages) {
  boot(800, 1280);
  open(bookOf({17 * 5}), 0, 2);
  showBar();
  tapPointer(10, 40);  // on the bar, in the left quarter: would turn back a page
  EXPECT_EQ(reader().pageIndex(), 2);
  EXPECT_TRUE(bar().visible());
  tapPointer(10, 120);  // on the tools row above the bar: no page turns either
  EXPECT_EQ(reader().pageIndex(), 2);
  tapPointer(10, 80 + 96 + 4);  // just above the bar and its tools row: the page turns (and the bar hides)
  EXPECT_EQ(reader().pageIndex(), 1);
  EXPECT_FALSE(bar().visible());
  runUntil([this] { return bar().mState == BottomBar::State::Normal; }, 90);
  settle();

  showBar();
  tapRect(bar().mBarOptionRect);
  ASSERT_EQ(bar().mOptionMode, BottomBar::OptionMode::TextAndFont);
  const Rect panel = bar().mOptionMenuRect;
  host->tap(10, panel.y + 10);  // the panel's left edge, away from the sliders
  EXPECT_EQ(reader().pageIndex(), 1);
  EXPECT_TRUE(bar().visible());
}

TEST_F(Bar, SwatchRecoloursThePageOnTheNextFrame) {
  boot(800, 1280);
  open(bookOf({17 * 3}));
  const Rect cell = swatch(3);
  tapRect(cell);
  EXPECT_EQ(StaticData::scheme, 3);
  EXPECT_EQ(UIStyles::scheme.index, 3);
  host->step();
  const Image& img = host->canvas();
  EXPECT_TRUE(near(img.pixel(5, 300), Color::rgba8(239, 226, 203))) << "the page background";
  // The ring of the chosen swatch: the top of its circle, inside the 2-pixel band.
  const Color ring = img.pixel(static_cast<int>(cell.x + cell.width / 2), static_cast<int>(cell.y + 1));
  EXPECT_GT(ring.b, ring.r + 0.2f) << "lit in the accent colour";
  StaticData::scheme = 0;
}

TEST_F(Bar, TitleAndPageNumberTakeTheNewSchemeInTheFrameOfTheChoice) {
  boot(800, 1280);
  open(bookOf({17 * 3}));
  // The darkest pixel of a rectangle: the ink of the text in it, on a light page.
  auto ink = [this](const Rect& r) {
    float darkest = 1;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x) {
        const Color c = host->canvas().pixel(x, y);
        darkest = std::min(darkest, std::max({c.r, c.g, c.b}));
      }
    return darkest;
  };
  // Swatch 4 (light page, black text), pressed and released; nothing steps after the release.
  const Rect cell = swatch(4);
  tapRect(cell);
  ASSERT_EQ(UIStyles::scheme.index, 4);
  const Scheme& scheme = UIStyles::scheme;
  AllPages& r = reader();
  const float numberWidth = r.indexStyle().singleLineWidth(r.indexText());
  const float titleWidth = r.titleStyle().singleLineWidth(r.titleShown());
  ASSERT_GT(numberWidth, 0);
  ASSERT_GT(titleWidth, 0);
  Rect number = r.indexRect();
  number.x = number.xMax() - numberWidth;
  number.width = numberWidth;
  Rect title = r.titleRect();
  title.width = titleWidth;
  EXPECT_LT(ink(number), scheme.txtColor.r + 0.1f) << "page number in the new text colour";
  EXPECT_LT(ink(title), scheme.titleTxtColor.r + 0.1f) << "title in the new title colour";
  StaticData::scheme = 0;
}

// Each book opens in the scheme kept with it, and saving it keeps that scheme: the one left on the screen
// by the book read before is neither shown nor written over it.
TEST_F(Bar, ABookOpensInItsOwnScheme) {
  boot(800, 1280);
  SettingsStore::setString("testbook", R"({"scheme": 3})");
  SettingsStore::setString("otherbook", R"({"scheme": 1})");
  open(bookOf({17 * 3}));
  EXPECT_EQ(UIStyles::scheme.index, 3);
  host->key(KeyCode::Escape);
  ASSERT_TRUE(runUntil([] { return Runtime::currentScreen() == "BookStore"; }, 30));
  TestBook other = bookOf({17});
  other.id = "otherbook";
  open(other);
  EXPECT_EQ(UIStyles::scheme.index, 1);
  host->key(KeyCode::Escape);
  ASSERT_TRUE(runUntil([] { return Runtime::currentScreen() == "BookStore"; }, 30));
  EXPECT_NE(SettingsStore::getString("otherbook").find("\"scheme\":1"), std::string::npos);
  EXPECT_NE(SettingsStore::getString("testbook").find("\"scheme\":3"), std::string::npos);
  StaticData::scheme = 0;
}

TEST_F(Bar, SchemeChosenLastIsInEffectAfterARestart) {
  boot(800, 1280);
  open(bookOf({17 * 3}));
  tapRect(swatch(2));
  ASSERT_EQ(UIStyles::scheme.index, 2);
  host->key(KeyCode::Escape);  // hides the bar, saving
  host->key(KeyCode::Escape);  // first page: back to the shelf
  ASSERT_TRUE(runUntil([] { return Runtime::currentScreen() == "BookStore"; }, 30));

  restart(800, 1280);
  EXPECT_EQ(StaticData::scheme, 2);
  EXPECT_EQ(UIStyles::scheme.index, 2);
  // A book opened next keeps the scheme on the screen and saves it as its own.
  TestBook other = bookOf({17});
  other.id = "otherbook";
  open(other);
  EXPECT_EQ(UIStyles::scheme.index, 2);
  host->key(KeyCode::Escape);
  ASSERT_TRUE(runUntil([] { return Runtime::currentScreen() == "BookStore"; }, 30));
  EXPECT_NE(SettingsStore::getString("otherbook").find("\"scheme\":2"), std::string::npos);
  StaticData::scheme = 0;
}

TEST_F(Bar, StoredBrightnessIsAppliedWhenTheBookOpens) {
  boot(800, 1280);
  JavaBridge::waitUiThreadIdle();
  ASSERT_FLOAT_EQ(BrightnessCtrler::brightness(), 0.5f) << "the system's 128 / 256";
  open(bookOf({17}));  // no record yet: the window keeps its brightness
  JavaBridge::waitUiThreadIdle();
  EXPECT_FLOAT_EQ(BrightnessCtrler::brightness(), 0.5f);
  host.reset();

  boot(800, 1280);
  SettingsStore::setString("testbook", R"({"brightness": 3})");
  open(bookOf({17}));
  JavaBridge::waitUiThreadIdle();
  EXPECT_FLOAT_EQ(BrightnessCtrler::brightness(), 0.3f);
  showBar();  // saves: the book keeps its own value
  EXPECT_NE(SettingsStore::getString("testbook").find("\"brightness\":3"), std::string::npos);
}

TEST_F(Bar, BrightnessSliderSetsTheWindowAndStoresWholeTenths) {
  boot(800, 1280);
  open(bookOf({17 * 3}));
  showBar();
  tapRect(bar().mBarLightRect);
  host->step();
  HSlider& slider = bar().mBrightnessSliderBar;
  // Showing the bar saved the screen brightness, the system's 128 / 256, as 5 tenths.
  ASSERT_EQ(StaticData::brightness, 5);
  ASSERT_EQ(slider.curValue, 5);
  const Rect k = slider.mBtnRect;
  // 640 px for 1 .. 10: 160 px to the right is +2.25, in four moves of 40 px.
  host->drag(k.x + k.width / 2, k.y + k.height / 2, k.x + k.width / 2 + 160, k.y + k.height / 2, 0.133);
  EXPECT_EQ(slider.curValue, 7.25f);
  EXPECT_EQ(StaticData::brightness, 7);
  JavaBridge::waitUiThreadIdle();
  EXPECT_FLOAT_EQ(BrightnessCtrler::brightness(), 0.725f);
  bar().setVisible(false);  // saves
  EXPECT_NE(SettingsStore::getString("testbook").find("\"brightness\":7"), std::string::npos);
}

// The slider's left end is the lowest readable brightness, not a black screen; and a book whose record an
// older reader left at 0 opens readable.
TEST_F(Bar, TheLowestBrightnessStaysReadable) {
  boot(800, 1280);
  open(bookOf({17 * 3}));
  showBar();
  tapRect(bar().mBarLightRect);
  host->step();
  HSlider& slider = bar().mBrightnessSliderBar;
  const Rect k = slider.mBtnRect;
  host->drag(k.x + k.width / 2, k.y + k.height / 2, k.x - 2000, k.y + k.height / 2, 0.133);
  JavaBridge::waitUiThreadIdle();
  EXPECT_FLOAT_EQ(BrightnessCtrler::brightness(), BottomBar::kMinBrightness);
  EXPECT_EQ(StaticData::brightness, 1);
  bar().setVisible(false);  // saves
  EXPECT_NE(SettingsStore::getString("testbook").find("\"brightness\":1"), std::string::npos);
  host.reset();

  boot(800, 1280);
  SettingsStore::setString("testbook", R"({"brightness": 0})");
  open(bookOf({17}));
  JavaBridge::waitUiThreadIdle();
  EXPECT_FLOAT_EQ(BrightnessCtrler::brightness(), BottomBar::kMinBrightness);
}

TEST_F(Bar, StoredSizesOutsideTheSlidersAreClampedOnLoad) {
  struct Case {
    const char* name;
    const char* record;
    int fontSize;  // the sliders here: font 10 .. 50, line -1 .. 1, side 0 .. 100
    float lineFactor;
    float sideSpace;
    int keptFontSize;  // the size chosen stays as it was: a screen that allows less only shows less
  };
  const Case cases[] = {
      {"from a taller screen", R"({"fontSize": 70, "lineSpace": 1.5, "sideSpace": 150})", 50, 3, 100, 70},
      {"hand-edited, huge", R"({"fontSize": 1e9, "lineSpace": -1e9, "sideSpace": -5})", 50, 1, 0, 1000000000},
      {"below the ends", R"({"fontSize": 4, "lineSpace": -2})", 10, 1, 0, 4},
      {"inside the ranges", R"({"fontSize": 40, "lineSpace": 0.5, "sideSpace": 20})", 40, 2.5f, 20, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boot(800, 1280);
    SettingsStore::setString("testbook", c.record);
    TestBook book = bookOf({17 * 3});
    book.chapters[0] =
        "\xE3\x80\x80\xE3\x80\x80\xE3\x80\x80\xE3\x80\x80\xE5\x9B\x9E\n" + book.chapters[0];  // a heading
    open(book);
    EXPECT_EQ(reader().paginator().pageStyle().fontSize, c.fontSize);
    reader().saveConfig();
    EXPECT_EQ(StaticData::fontSize, c.keptFontSize);
    EXPECT_EQ(reader().paginator().lineSpaceFactor(), c.lineFactor);
    EXPECT_EQ(bar().mSideSpaceBar.curValue, c.sideSpace);
    showBar();
    tapRect(bar().mBarOptionRect);
    host->step();
    EXPECT_EQ(bar().mFontSliderBar.curValue, static_cast<float>(c.fontSize))
        << "the slider shows the page's size";
    EXPECT_EQ(reader().paginator().pageStyle().fontSize, c.fontSize);
    host.reset();
  }
}

TEST_F(Bar, LineFactorIsNeverBelowOneOnAnyScreen) {
  struct Case {
    int width, height;
    float lineMax;  // the loose end grows with the screen
  };
  const Case cases[] = {{800, 1280, 1}, {1080, 2340, 1}, {1440, 2880, 2}, {2160, 3840, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    boot(c.width, c.height);
    SettingsStore::setString("testbook", R"({"lineSpace": -2})");  // stored where the slider went that far
    open(bookOf({17 * 3}));
    HSlider& line = bar().mLineSpaceBar;
    EXPECT_EQ(line.mMinValue, -1);
    EXPECT_EQ(line.mMaxValue, c.lineMax);
    EXPECT_EQ(reader().paginator().lineSpaceFactor(), 1);
    // Dragged all the way to the tight end.
    showBar();
    tapRect(bar().mBarOptionRect);
    host->step();
    line.curValue = 0;
    host->step();
    const Rect k = line.mBtnRect;
    host->drag(k.x + k.width / 2, k.y + k.height / 2, 0, k.y + k.height / 2, 0.2);
    EXPECT_EQ(line.curValue, -1);
    EXPECT_EQ(reader().paginator().lineSpaceFactor(), 1);
    const auto& lines = reader().chapters()[0].pages[0].lines;
    EXPECT_GT(lines.size(), 1u);
    host.reset();
  }
}

TEST_F(Bar, FontSliderDragRepaginates) {
  boot(800, 1280);
  open(bookOf({17 * 6}), 0, 0);
  showBar();
  tapRect(bar().mBarOptionRect);
  host->step();
  const Rect k = bar().mFontSliderBar.mBtnRect;
  const size_t before = reader().chapters()[0].pages.size();
  host->drag(k.x + k.width / 2, k.y + k.height / 2, k.x + k.width / 2 - 200, k.y + k.height / 2, 0.3);
  EXPECT_LT(reader().paginator().pageStyle().fontSize, 32);
  EXPECT_LT(reader().chapters()[0].pages.size(), before);
  EXPECT_EQ(reader().indexText(), "1/" + std::to_string(reader().chapters()[0].pages.size()));
}

TEST_F(Bar, AdvertisingFollowsLoadingTheBarAndTheMoreView) {
  boot(800, 1280);
  JavaBridge::waitUiThreadIdle();  // the shelf's own requests
  JavaBridge::clearPluginCalls();
  open(bookOf({17 * 3}));
  EXPECT_EQ(pluginCalls(),
            (std::vector<std::string>{"loadAndShowBannerAd(1280)", "loadAndShowInterstitialAd()"}));
  EXPECT_EQ(StaticData::adDisplayed, StaticData::interstitialGoogleShowing);

  JavaBridge::clearPluginCalls();
  showBar();
  tapRect(bar().mBarMoreRect);
  EXPECT_TRUE(reader().showingMoreMenu());
  EXPECT_EQ(bar().mOptionMode, BottomBar::OptionMode::More);
  reader().showMoreMenu();  // a second opening asks for nothing more
  tapRect(bar().mBarMoreRect);
  EXPECT_FALSE(reader().showingMoreMenu());
  reader().hideMoreMenu();
  bar().setVisible(false);
  EXPECT_EQ(pluginCalls(), (std::vector<std::string>{"hideBannerAd()", "loadAndShowWinBannerAd(800)",
                                                     "hideWinBannerAd()", "loadAndShowBannerAd(1280)"}));
}

TEST_F(Bar, MoreViewCoversThePage) {
  boot(800, 1280);
  StaticData::scheme = 3;
  UIStyles::LoadUISchemes();
  open(bookOf({17 * 3}));
  host->step();  // the page opened draws in the frame after the switch
  auto dark = [this] {
    int n = 0;
    for (int y = 60; y < 1100; y += 4)
      for (int x = 20; x < 60; ++x)
        if (host->canvas().pixel(x, y).r < 0.3f) ++n;
    return n;
  };
  EXPECT_GT(dark(), 0) << "text on the page";
  reader().showMoreMenu();
  host->step();
  EXPECT_EQ(dark(), 0);
  StaticData::scheme = 0;
}

TEST_F(Bar, HomeLeavesThroughTheLoadingView) {
  boot(800, 1280);
  open(bookOf({17 * 3}), 0, 1);
  showBar();
  StaticData::storeSate = BookStore::State::Cover;
  tapRect(bar().mBarHomeRect);
  EXPECT_EQ(StaticData::storeSate, BookStore::State::Books);
  EXPECT_EQ(reader().loadingProgress(), 18);
  EXPECT_EQ(AllPages::loadingLabel(18), "91 LOADING...");
  runUntil([this] { return reader().loadingProgress() != 18; }, 10);
  EXPECT_LE(reader().loadingProgress(), 58);
  ASSERT_TRUE(runUntil([] { return Runtime::currentScreen() == "BookStore"; }, 30));
  EXPECT_NE(SettingsStore::getString("testbook").find("\"pageIndex\":1"), std::string::npos);
  EXPECT_EQ(StaticData::readedBooks.back(), "testbook");
}

}  // namespace
}  // namespace lantai::test
