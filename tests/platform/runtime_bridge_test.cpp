// The host bridge: the user-interface thread, the advertising plug-in stand-in and the brightness calls.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/AppConfig.h"
#include "base/Log.h"
#include "platform/JavaBridge.h"

namespace lantai {
namespace {

// Exercises the desktop replacement for the Java side, which each test installs anew and shuts
// down afterwards. Classes are looked up by name, and their objects take calls and field accesses
// by name too, throwing JavaError for names they do not know. Work posted to the user-interface
// thread runs there later, so a test calls waitUiThreadIdle before it reads what that work wrote.
// Plug-in calls are kept in a list held by the bridge, which the tests compare as text.
class RuntimeBridge : public ::testing::Test {
 protected:
  // The configuration is cleared before the host is installed, and again after shutdown, so a
  // systemBrightness set by one test cannot reach the next.
  void SetUp() override {
    Log::setEcho(false);
    AppConfig::clear();
    JavaBridge::installDesktopHost();
  }
  void TearDown() override {
    JavaBridge::shutdown();
    AppConfig::clear();
    Log::setEcho(true);
  }
  static JObjectPtr activity() {
    return JavaBridge::findClass(JavaBridge::kPlayerClass)->getAs<JObjectPtr>("currentActivity");
  }
};

TEST_F(RuntimeBridge, RunOnUiThreadRunsOnOneOtherThreadInPostingOrder) {
  const auto frameThread = std::this_thread::get_id();
  std::vector<int> order;  // touched by the other thread only until waitUiThreadIdle returns
  std::vector<std::thread::id> threads;
  // The index is captured by value, since the loop has usually moved on by the time the runnable
  // runs. The vectors are captured by reference and must outlive the wait below.
  for (int i = 0; i < 50; ++i) {
    JavaBridge::runOnUiThread([&, i] {
      order.push_back(i);
      threads.push_back(std::this_thread::get_id());
    });
  }
  // Through the activity too, as the app posts its calls.
  activity()->call("runOnUiThread", {JRunnable([&] {
                     order.push_back(50);
                     threads.push_back(std::this_thread::get_id());
                   })});
  JavaBridge::waitUiThreadIdle();
  // Fatal on purpose: the loop below indexes entries 0 to 50 and would read past the end if a
  // runnable were lost.
  ASSERT_EQ(order.size(), 51u);
  for (int i = 0; i <= 50; ++i) EXPECT_EQ(order[i], i);
  for (auto id : threads) {
    EXPECT_NE(id, frameThread);
    EXPECT_EQ(id, threads[0]);
  }
}

TEST_F(RuntimeBridge, AnExceptionOnTheUiThreadIsLoggedAndLaterRunnablesStillRun) {
  Log::Capture capture;
  std::atomic<bool> ran{false};
  // An exception that escaped a thread's function would end the whole process, so the bridge has
  // to catch it around each runnable and carry on with the queue.
  JavaBridge::runOnUiThread([] { throw std::runtime_error("plug-in failed"); });
  JavaBridge::runOnUiThread([&] { ran = true; });
  JavaBridge::waitUiThreadIdle();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(capture.containsSubstring("plug-in failed"));
}

TEST_F(RuntimeBridge, PluginStandInRecordsEveryCallAndFieldWriteWithItsArguments) {
  auto plugin = JavaBridge::findClass(JavaBridge::kAdsPluginClass);
  Log::Capture capture;
  plugin->set("rewardAdsID", std::string("ca-app-pub-0000000000000000/0000000001"));
  plugin->call("initAdmobAds", {activity(), 720, 1280, true});
  // Posted rather than called, to show that calls from the other thread are recorded as well.
  // Waiting for idle before the next call fixes its place as third in the list.
  JavaBridge::runOnUiThread([plugin] { plugin->call("loadAndShowBannerAd", {1280}); });
  JavaBridge::waitUiThreadIdle();
  for (const char* m : {"hideBannerAd", "hideWinBannerAd", "loadAndShowInterstitialAd", "loadRewardedAd"})
    plugin->call(m);
  plugin->call("loadAndShowWinBannerAd", {720});
  // A field write is listed as "name = value" and a call as "name(arguments)", with objects shown
  // by their class name and booleans as words.
  EXPECT_EQ(JavaBridge::pluginCalls(),
            (std::vector<std::string>{"rewardAdsID = ca-app-pub-0000000000000000/0000000001",
                                      "initAdmobAds(com.unity3d.player.UnityPlayerActivity, 720, 1280, true)",
                                      "loadAndShowBannerAd(1280)", "hideBannerAd()", "hideWinBannerAd()",
                                      "loadAndShowInterstitialAd()", "loadRewardedAd()",
                                      "loadAndShowWinBannerAd(720)"}));
  EXPECT_TRUE(
      capture.containsSubstring("initAdmobAds(com.unity3d.player.UnityPlayerActivity, 720, 1280, true)"));
  for (const char* f : {"bannerAdsID", "appOpenAdsID", "interstitialAdsID"})
    EXPECT_EQ(plugin->getAs<std::string>(f), "");
  EXPECT_THROW(plugin->call("showEverything"), JavaError);
  EXPECT_THROW(plugin->get("noSuchField"), JavaError);
  EXPECT_THROW(JavaBridge::findClass("com.example.Missing"), JavaError);
  JavaBridge::clearPluginCalls();
  EXPECT_TRUE(JavaBridge::pluginCalls().empty());
}

TEST_F(RuntimeBridge, RewardedStandInEndsAtOnceWithTheResultItWasGiven) {
  auto plugin = JavaBridge::findClass(JavaBridge::kAdsPluginClass);
  EXPECT_EQ(plugin->getAs<int>("errCode"), 0);
  // Writing -1 first makes the result visible: errCode already reads 0 at the start, so only a
  // change from -1 back to 0 proves that the call wrote it. No wait is needed, as the result is
  // there when the call returns.
  plugin->set("errCode", -1);
  plugin->call("loadAndShowRewardedAd");
  EXPECT_EQ(plugin->getAs<int>("errCode"), 0);
  JavaBridge::setRewardedResult(3, "no fill");
  plugin->set("errCode", -1);
  plugin->call("loadAndShowRewardedAd");
  EXPECT_EQ(plugin->getAs<int>("errCode"), 3);
  EXPECT_EQ(plugin->getAs<std::string>("errMessage"), "no fill");
  // The stand-in's own result writes are not app calls.
  EXPECT_EQ(JavaBridge::pluginCalls(), (std::vector<std::string>{"errCode = -1", "loadAndShowRewardedAd()",
                                                                 "errCode = -1", "loadAndShowRewardedAd()"}));
}

TEST_F(RuntimeBridge, WindowBrightnessIsNegativeUntilSetAndSystemBrightnessComesFromTheSetting) {
  // Without the setting the brightness is 128; with it, the number is used but capped at 255, so
  // 300 gives 255 and 77 stays 77.
  for (auto [setting, expected] : {std::pair{"", 128}, {"255", 255}, {"0", 0}, {"300", 255}, {"77", 77}}) {
    AppConfig::clear();
    if (*setting) AppConfig::set("systemBrightness", setting);
    // Installed again in every round, after the setting is in place, and all objects are then
    // fetched afresh from the new host.
    JavaBridge::installDesktopHost();
    auto act = activity();
    auto resolver = act->call("getContentResolver");
    auto settings = JavaBridge::findClass(JavaBridge::kSettingsSystemClass);
    EXPECT_EQ(std::get<int>(settings->call("getInt", {resolver, std::string("screen_brightness")})),
              expected);
    EXPECT_THROW(settings->call("getInt", {resolver, std::string("volume")}), JavaError);
  }
  auto window = std::get<JObjectPtr>(activity()->call("getWindow"));
  auto attrs = std::get<JObjectPtr>(window->call("getAttributes"));
  EXPECT_LT(attrs->getAs<float>("screenBrightness"), 0.0f);
  EXPECT_LT(JavaBridge::windowBrightness(), 0.0f);
  // Set on the other thread the way the app does it; applied by setAttributes.
  JavaBridge::runOnUiThread([window] {
    // The attributes are changed and handed back through setAttributes, then read again with a new
    // getAttributes call, so the test checks what the window holds and not just the object that
    // was edited.
    auto a = std::get<JObjectPtr>(window->call("getAttributes"));
    a->set("screenBrightness", 0.3f);
    window->call("setAttributes", {a});
  });
  JavaBridge::waitUiThreadIdle();
  EXPECT_FLOAT_EQ(std::get<JObjectPtr>(window->call("getAttributes"))->getAs<float>("screenBrightness"),
                  0.3f);
  EXPECT_FLOAT_EQ(JavaBridge::windowBrightness(), 0.3f);
}

}  // namespace
}  // namespace lantai
