// The advertising bridge against the desktop stand-in of the plug-in, which records every call.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

#include "base/AppConfig.h"
#include "base/Files.h"
#include "base/Log.h"
#include "platform/JavaBridge.h"
#include "platform/ScreenSwitch.h"
#include "platform/hosts/headless/HeadlessHost.h"
#include "shell/AdmobHandler.h"
#include "state/StaticData.h"

namespace lantai {
namespace {

class Idle : public Controller {};

class AdsTest : public ::testing::Test {
 protected:
  // The ids are set before the host starts, so they are in place whenever a test calls InitAds.
  // The recorded calls are cleared last, which leaves each test a list holding only what it causes
  // itself.
  void SetUp() override {
    dir = files::tempDirectory("lantai-ads");
    host = std::make_unique<HeadlessHost>(800, 1280, dir);
    AppConfig::set("rewardAdsID", "ca-app-pub-0000000000000001/0000000001");
    AppConfig::set("appOpenAdsID", "ca-app-pub-0000000000000001/0000000002");
    AppConfig::set("interstitialAdsID", "ca-app-pub-0000000000000001/0000000003");
    AppConfig::set("bannerAdsID", "ca-app-pub-0000000000000001/0000000004");
    ScreenRegistry::clear();
    // The idle controller is added after the handler so that the tests can take
    // Runtime::controllers().back() as the owner of a rewarded request.
    ScreenRegistry::add("loading", [] {
      std::vector<std::unique_ptr<Controller>> v;
      v.push_back(std::make_unique<AdmobHandler>());
      v.push_back(std::make_unique<Idle>());
      return v;
    });
    ScreenRegistry::add("next", [] {
      std::vector<std::unique_ptr<Controller>> v;
      v.push_back(std::make_unique<Idle>());
      return v;
    });
    host->start("loading");
    JavaBridge::clearPluginCalls();
  }
  // The host goes first, while the registry and the folder it was given still exist.
  void TearDown() override {
    host.reset();
    ScreenRegistry::clear();
    files::removeAll(dir);
  }

  // Waits for the user interface thread before reading, because a posted call that has not run yet
  // would be absent from the list.
  std::vector<std::string> calls() {
    JavaBridge::waitUiThreadIdle();
    return JavaBridge::pluginCalls();
  }
  AdmobHandler& ads() { return *AdmobHandler::Instance; }

  std::string dir;
  std::unique_ptr<HeadlessHost> host;
};

TEST_F(AdsTest, RequestsBeforeInitialisationAreDropped) {
  ASSERT_NE(AdmobHandler::Instance, nullptr);
  EXPECT_FALSE(AdmobHandler::mReady);
  Log::Capture log;
  ads().ShowBannerAd();
  ads().ShowWinBannerAd();
  ads().ShowInterstitialAd();
  StaticData::showBannerAds();
  bool called = false;
  // The callback is dropped along with the request: it is not even told of a failure, so a caller
  // must not wait for it before initialisation.
  ads().ShowRewardedAd(Runtime::controllers().back(),
                       [&](const std::optional<std::string>&) { called = true; });
  host->step(3);
  EXPECT_TRUE(calls().empty());
  EXPECT_FALSE(called);
  EXPECT_FALSE(log.containsSubstring("admob"));
}

TEST_F(AdsTest, InitialisationHandsOverTheIdsThenInitialisesOnTheFrameThread) {
  Log::Capture log;
  ads().InitAds(true);
  EXPECT_TRUE(AdmobHandler::mReady);
  EXPECT_TRUE(log.contains("admob : start initial"));
  // The order is part of the check: the four ids come before initAdmobAds, which then gets the
  // screen size of 800 by 1280 and the flag given to InitAds.
  EXPECT_EQ(calls(), (std::vector<std::string>{
                         "rewardAdsID = ca-app-pub-0000000000000001/0000000001",
                         "bannerAdsID = ca-app-pub-0000000000000001/0000000004",
                         "appOpenAdsID = ca-app-pub-0000000000000001/0000000002",
                         "interstitialAdsID = ca-app-pub-0000000000000001/0000000003",
                         "initAdmobAds(com.unity3d.player.UnityPlayerActivity, 800, 1280, true)",
                     }));
  ASSERT_NE(AdmobHandler::admobManager, nullptr);
  EXPECT_EQ(AdmobHandler::admobManager->className(), JavaBridge::kAdsPluginClass);
}

TEST_F(AdsTest, EveryOtherCallIsPostedToTheUserInterfaceThread) {
  ads().InitAds(false);
  JavaBridge::waitUiThreadIdle();
  JavaBridge::clearPluginCalls();
  // Where the plug-in's method runs.
  std::thread::id ranOn;
  // HideBannerAd is kept out of the table below because its plug-in method is replaced here by one
  // that notes the thread it runs on.
  JavaBridge::findClass(JavaBridge::kAdsPluginClass)
      ->defineMethod("hideBannerAd", [&](JObject&, const JArgs&) {
        ranOn = std::this_thread::get_id();
        return JValue{};
      });

  Log::Capture log;
  struct Case {
    void (AdmobHandler::*op)();
    const char* logLine;
    const char* call;  // nullptr: no plug-in call
  };
  // The banner is given the screen height, 1280, and the win banner the width, 800.
  // LoadInterstitialAd writes its log line but reaches no plug-in method.
  const Case cases[] = {
      {&AdmobHandler::ShowBannerAd, "admob : ShowBannerAd started!", "loadAndShowBannerAd(1280)"},
      {&AdmobHandler::ShowWinBannerAd, "admob : ShowWinBannerAd started!", "loadAndShowWinBannerAd(800)"},
      {&AdmobHandler::HideWinBannerAd, "admob : HideWinBannerAd started!", "hideWinBannerAd()"},
      {&AdmobHandler::ShowInterstitialAd, "admob : ShowInterstitialAd started!",
       "loadAndShowInterstitialAd()"},
      {&AdmobHandler::LoadRewardedAd, "admob : LoadRewardedAd started!", "loadRewardedAd()"},
      {&AdmobHandler::LoadInterstitialAd, "admob : LoadInterstitialAd started!", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logLine);
    JavaBridge::clearPluginCalls();
    log.clear();
    (ads().*c.op)();
    EXPECT_TRUE(log.contains(c.logLine));
    if (c.call)
      EXPECT_EQ(calls(), std::vector<std::string>{c.call});
    else
      EXPECT_TRUE(calls().empty());
  }
  ads().HideBannerAd();
  // ranOn is written on the other thread, so it may be read only after this wait.
  JavaBridge::waitUiThreadIdle();
  // A default id means the method did not run at all. Without this check the next one would pass
  // for a call that was lost.
  EXPECT_NE(ranOn, std::thread::id());
  EXPECT_NE(ranOn, std::this_thread::get_id());
}

TEST_F(AdsTest, StaticDataForwardsAndTheComponentSurvivesSwitches) {
  AdmobHandler* first = AdmobHandler::Instance;
  ads().InitAds(false);
  JavaBridge::waitUiThreadIdle();
  JavaBridge::clearPluginCalls();
  auto sw = ScreenSwitch::load("next");
  host->step(3);
  ASSERT_TRUE(sw->isDone());
  // The "next" screen has no handler of its own, so finding the same pointer in both places shows
  // that the first one was carried over the switch.
  EXPECT_EQ(AdmobHandler::Instance, first);
  EXPECT_EQ(Runtime::find<AdmobHandler>(), first);
  StaticData::showBannerAds();
  StaticData::hideBannerAds();
  StaticData::showFullscreenAds();
  EXPECT_EQ(calls(), (std::vector<std::string>{"loadAndShowBannerAd(1280)", "hideBannerAd()",
                                               "loadAndShowInterstitialAd()"}));
}

TEST_F(AdsTest, RewardedAdvertisementFollowsTheErrCodeProtocol) {
  ads().InitAds(false);
  JObjectPtr plugin = JavaBridge::findClass(JavaBridge::kAdsPluginClass);
  Controller* owner = Runtime::controllers().back();
  struct Case {
    const char* name;
    int leftCode;  // errCode found before the start
    int resultCode;
    std::optional<std::string> expected;
    bool shows;
  };
  // In the last case errCode is already 5 when the request starts, so the callback gets "earlier"
  // and no advertisement is shown, although the prepared result is a success.
  const Case cases[] = {
      {"success", 0, 0, std::nullopt, true},
      {"failure", 0, 3, "no fill", true},
      {"earlier failure left behind", 5, 0, "earlier", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plugin->set("errCode", c.leftCode);
    plugin->set("errMessage", std::string(c.leftCode ? "earlier" : ""));
    JavaBridge::setRewardedResult(c.resultCode, c.resultCode ? "no fill" : "");
    // Work still queued from the round before must finish first, or it could add its call after
    // the list is cleared.
    JavaBridge::waitUiThreadIdle();
    JavaBridge::clearPluginCalls();
    bool called = false;
    // Success is reported as an empty optional, so the start value has to be something else for an
    // unchanged variable to be noticed.
    std::optional<std::string> got = "unset";
    Log::Capture log;
    ads().ShowRewardedAd(owner, [&](const std::optional<std::string>& m) {
      called = true;
      got = m;
    });
    EXPECT_TRUE(log.contains("admob : ShowRewardedAd started!"));
    // The plug-in answers on the UI thread: let it run before each frame, however fast frames are.
    for (int i = 0; i < 60 && !called; ++i) {
      JavaBridge::waitUiThreadIdle();
      host->step();
    }
    ASSERT_TRUE(called);
    EXPECT_EQ(got, c.expected);
    const auto made = calls();
    const bool showed = std::find(made.begin(), made.end(), "loadAndShowRewardedAd()") != made.end();
    EXPECT_EQ(showed, c.shows);
    // When the advertisement was shown, the log must mention errCode -1 and the field must end at
    // 0. In the failure case this means that the 3 has been cleared again and cannot be taken for
    // an earlier failure by the next request.
    if (c.shows) {
      EXPECT_TRUE(log.contains("ShowRewardedAd errCode=-1"));
      EXPECT_EQ(plugin->getAs<int>("errCode"), 0);
    }
  }
}

TEST_F(AdsTest, EnablingAComponentMakesItCurrentAndNotReady) {
  ads().InitAds(false);
  ASSERT_TRUE(AdmobHandler::mReady);
  ScreenRegistry::add("again", [] {
    std::vector<std::unique_ptr<Controller>> v;
    v.push_back(std::make_unique<AdmobHandler>());
    return v;
  });
  AdmobHandler* first = AdmobHandler::Instance;
  ScreenSwitch::load("again");
  host->step(3);
  // The first handler was initialised, yet readiness does not pass to the new one: after such a
  // switch InitAds has to be called again before requests get through.
  EXPECT_NE(AdmobHandler::Instance, first);
  EXPECT_FALSE(AdmobHandler::mReady);
}

}  // namespace
}  // namespace lantai
