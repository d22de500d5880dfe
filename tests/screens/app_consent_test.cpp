// The app at 1080 x 1920: the scale factors of the loading screen and of the shelf, and the consent
// dialog's layout and callbacks.
#include <algorithm>
#include <cmath>

#include "screens/shelf_fixture.h"

namespace lantai::test {
namespace {

::testing::AssertionResult sameRect(const Rect& r, Rect e) {
  auto near = [](float a, float b) { return std::abs(a - b) < 0.01f; };
  if (near(r.x, e.x) && near(r.y, e.y) && near(r.width, e.width) && near(r.height, e.height))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << toText(r) << " instead of " << toText(e);
}

TEST_F(ShelfTest, ScaleFactorsAreOneOnTheLoadingScreenAndScaledOnTheShelf) {
  App& app = start(1080, 1920);
  EXPECT_EQ(Rector::xscale, 1);
  EXPECT_EQ(Rector::yscale, 1);
  ASSERT_TRUE(app.waitForShelf());
  EXPECT_FLOAT_EQ(Rector::xscale, 1.35f);
  EXPECT_FLOAT_EQ(Rector::yscale, 1.5f);
  EXPECT_TRUE(sameRect(App::shelf()->bottomBar()->rect(), {0, 1740, 1080, 180}));
}

TEST_F(ShelfTest, ConsentDialogLayoutAt1080x1920) {
  App& app = start(1080, 1920);
  ASSERT_TRUE(app.waitForShelf());
  PrivacyPolicy* dialog = App::store()->privacyPolicy();
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->visible);
  EXPECT_TRUE(sameRect(dialog->mFrameRect, {30, 30, 1020, 1860}));
  EXPECT_TRUE(sameRect(dialog->mPolicyRect, {75, 45, 930, 1710}));
  EXPECT_TRUE(sameRect(dialog->mButtonOKRect, {607.5f, 1762.5f, 202.5f, 66}));
  EXPECT_TRUE(sameRect(dialog->mButtonNORect, {270, 1762.5f, 202.5f, 66}));
  EXPECT_FLOAT_EQ(dialog->mButtonNORect.xMax(), 472.5f);
  EXPECT_EQ(dialog->mPolicyStyle.fontSize, 48);
  EXPECT_TRUE(dialog->mPolicyStyle.wordWrap);
  EXPECT_EQ(dialog->mButtonStyle.border, (RectOffset{4, 4, 4, 4}));
  EXPECT_FALSE(dialog->mButtonStyle.normal.background.empty());
}

TEST_F(ShelfTest, ANewPolicyOpensTheDialogAndOkStoresIt) {
  App& app = start();
  ASSERT_TRUE(app.waitForShelf());
  BookStore* store = App::store();
  PrivacyPolicy* dialog = store->privacyPolicy();
  // No policy server is configured: the check failed and counted as unchanged.
  EXPECT_FALSE(dialog->visible);
  EXPECT_TRUE(StaticData::firstRead);

  store->onPolicyDownloaded("");
  EXPECT_FALSE(dialog->visible);
  dialog->policyText = "隱私政策 第一版";
  store->onPolicyDownloaded(dialog->policyText);
  EXPECT_TRUE(dialog->visible);
  // Shown, not yet agreed: not the stored policy, whatever saves the settings meanwhile.
  EXPECT_EQ(StaticData::policy, "");
  StaticData::saveConfig();
  EXPECT_EQ(SettingsStore::getString("policy"), "");
  app.host().step();

  const Rect ok = dialog->mButtonOKRect;
  app.host().tap(ok.x + ok.width / 2, ok.y + ok.height / 2);
  EXPECT_FALSE(dialog->visible);
  EXPECT_FALSE(StaticData::firstRead);
  EXPECT_EQ(SettingsStore::getString("policy"), "隱私政策 第一版");
  EXPECT_FALSE(app.host().quitRequested());

  // The same text again keeps the dialog hidden.
  store->onPolicyDownloaded("隱私政策 第一版");
  EXPECT_FALSE(dialog->visible);
}

TEST_F(ShelfTest, NoOnTheConsentDialogQuitsWithoutSaving) {
  App& app = start();
  ASSERT_TRUE(app.waitForShelf());
  PrivacyPolicy* dialog = App::store()->privacyPolicy();
  App::store()->onPolicyDownloaded("新的政策");
  app.host().step();
  const Rect no = dialog->mButtonNORect;
  app.host().tap(no.x + no.width / 2, no.y + no.height / 2);
  EXPECT_TRUE(app.host().quitRequested());
  EXPECT_EQ(SettingsStore::getString("policy"), "");
}

// Relative luminance and the contrast ratio of two colours (WCAG).
float luminance(Color c) {
  auto lin = [](float v) { return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
  return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}
float contrast(Color a, Color b) {
  const float la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}
Color brightest(const Image& img, const Rect& r) {
  Color best{0, 0, 0, 1};
  for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
    for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x) {
      const Color c = img.pixel(x, y);
      if (c.r + c.g + c.b > best.r + best.g + best.b) best = c;
    }
  return best;
}

class ConsentTest : public ShelfTest {
 protected:
  PrivacyPolicy* showPolicy(const std::string& text) {
    App& app = start();
    EXPECT_TRUE(app.waitForShelf());
    PrivacyPolicy* dialog = App::store()->privacyPolicy();
    App::store()->onPolicyDownloaded(text);
    EXPECT_TRUE(dialog->visible);
    app.host().step();
    return dialog;
  }
};

TEST_F(ConsentTest, ALongPolicyIsCutOffAboveTheButtons) {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "本應用不收集個人資料。";
  PrivacyPolicy* dialog = showPolicy(text);
  const Image& canvas = mApp->host().canvas();
  const Rect area = dialog->mPolicyRect;
  // The text fills its area; under it, left and right of the buttons and below them, nothing of it shows.
  EXPECT_GT(brightest(canvas, Rect{area.x, area.y, area.width, 60}).r, 0.9f);
  const float top = area.yMax() + 1;
  const Rect no = dialog->mButtonNORect, ok = dialog->mButtonOKRect;
  for (const Rect& r :
       {Rect{area.x, top, no.x - area.x - 2, 40}, Rect{ok.xMax() + 2, top, area.xMax() - ok.xMax() - 4, 40},
        Rect{area.x, no.yMax() + 2, area.width, 1280 - no.yMax() - 2}})
    EXPECT_LT(brightest(canvas, r).r, 0.5f) << toText(r);

  // A million characters more change nothing that is seen (only a start is laid out), and OK stores
  // the policy whole.
  auto pixelsOf = [](const Image& img) {
    return std::vector<uint8_t>(img.pixels(), img.pixels() + size_t(img.width()) * size_t(img.height()) * 4);
  };
  const std::vector<uint8_t> shown = pixelsOf(canvas);
  std::string huge = text;
  for (int i = 0; i < 100000; ++i) huge += "本應用不收集個人資料。";
  App::store()->onPolicyDownloaded(huge);
  mApp->host().step();
  EXPECT_TRUE(pixelsOf(mApp->host().canvas()) == shown);
  EXPECT_GT(brightest(mApp->host().canvas(), Rect{area.x, area.yMax() - 60, area.width, 60}).r, 0.9f)
      << "the text still runs to the end of its area";
  mApp->host().tap(dialog->mButtonOKRect.center().x, dialog->mButtonOKRect.center().y);
  EXPECT_EQ(SettingsStore::getString("policy"), huge);
}

TEST_F(ConsentTest, TheDialogTakesEveryTapVeilsTheShelfAndShowsLegibleCaptions) {
  const Color shelfBefore = [&] {
    App& app = start();
    EXPECT_TRUE(app.waitForShelf());
    app.host().step();
    return app.host().canvas().pixel(760, 40);
  }();
  PrivacyPolicy* dialog = showPolicy("隱私政策");
  App& app = *mApp;
  const Color veiled = app.host().canvas().pixel(760, 40);
  EXPECT_LT(luminance(veiled), 0.35f * luminance(shelfBefore) + 0.001f) << "the shelf is veiled";

  // Covers, the bar's buttons beside NO and a drag on the rows reach nothing under the dialog.
  app.tapCover(0);
  app.host().tap(170, 1200);  // the list switch, left of NO
  app.tapResume();
  app.host().drag(400, 900, 400, 200, 0.3);
  app.host().step(10);
  EXPECT_FALSE(App::shelf()->loadingTask());
  EXPECT_EQ(App::shelf()->listMode(), BookListMode::Internal);
  EXPECT_EQ(App::shelf()->indexOffsetY(), 0);
  EXPECT_TRUE(dialog->visible);
  EXPECT_EQ(SettingsStore::getString("policy"), "");

  // Each caption stands out from its button's face.
  for (const Rect& b : {dialog->mButtonOKRect, dialog->mButtonNORect}) {
    const Color face =
        app.host().canvas().pixel(static_cast<int>(b.x + 10), static_cast<int>(b.y + b.height / 2));
    const Color caption = brightest(app.host().canvas(), b);
    EXPECT_GE(contrast(caption, face), 3.0f) << toText(b);
  }
  app.host().tap(dialog->mButtonOKRect.center().x, dialog->mButtonOKRect.center().y);
  EXPECT_FALSE(dialog->visible);
  EXPECT_EQ(SettingsStore::getString("policy"), "隱私政策");
  // From now on the shelf takes taps again.
  app.tapCover(0);
  EXPECT_TRUE(app.stepUntil([] { return !App::shelf() || App::shelf()->loadingTask(); }, 15));
}

}  // namespace
}  // namespace lantai::test
