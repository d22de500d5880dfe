// The app at 1080 x 1920: the scale factors of the loading screen and of the shelf, and the consent
// dialog's layout and callbacks.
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

}  // namespace
}  // namespace lantai::test
