// Window brightness through the desktop host bridge, and the frame-rate overlay.
#include <gtest/gtest.h>

#include <memory>

#include "base/AppConfig.h"
#include "base/Files.h"
#include "base/Log.h"
#include "platform/JavaBridge.h"
#include "platform/ScreenSwitch.h"
#include "platform/hosts/headless/HeadlessHost.h"
#include "shell/BrightnessCtrler.h"
#include "shell/ShowFpsEx.h"

namespace lantai {
namespace {

// Checks window brightness through the desktop host bridge and the frame-rate overlay on a
// headless canvas. Both groups share this fixture, which gives each test a fresh host of 800 by
// 1280 in a temporary folder. Brightness writes are posted to the host thread and must be waited
// for before they are read back. The overlay tests choose the build kind, start a screen with the
// overlay and then advance it frame by frame.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = files::tempDirectory("lantai-brightness");
    host = std::make_unique<HeadlessHost>(800, 1280, dir);
  }
  void TearDown() override {
    host.reset();
    ScreenRegistry::clear();
    files::removeAll(dir);
  }
  std::string dir;
  std::unique_ptr<HeadlessHost> host;
};

using BrightnessTest = HostTest;

TEST_F(BrightnessTest, UnsetWindowReadsTheSystemSettingOver256) {
  struct Case {
    const char* system;
    float expected;
  };
  // 128 / 256 is 0.5 and 255 / 256 is 0.99609375. Both are exact in a float, so plain equality
  // works, and the highest setting stays just below 1.
  for (Case c : {Case{"128", 0.5f}, Case{"255", 0.99609375f}, Case{"0", 0.0f}}) {
    AppConfig::set("systemBrightness", c.system);
    JavaBridge::installDesktopHost();
    EXPECT_EQ(BrightnessCtrler::brightness(), c.expected) << c.system;
  }
}

TEST_F(BrightnessTest, WriteIsAppliedToTheWindowOnTheHostThread) {
  BrightnessCtrler::setBrightness(0.3f);
  JavaBridge::waitUiThreadIdle();
  EXPECT_FLOAT_EQ(BrightnessCtrler::brightness(), 0.3f);
  EXPECT_FLOAT_EQ(JavaBridge::windowBrightness(), 0.3f) << "the attributes were applied with setAttributes";
  // Written after 0.3, so a 0 that was ignored would still read as 0.3.
  BrightnessCtrler::setBrightness(0);
  JavaBridge::waitUiThreadIdle();
  EXPECT_EQ(BrightnessCtrler::brightness(), 0) << "0 is a window value, not a missing one";
}

TEST_F(BrightnessTest, UnreadableSystemSettingReadsAsFullBrightness) {
  // Replaces the settings lookup with one that throws. The error must end in the log and the
  // reader must get 1, not an exception.
  JavaBridge::findClass(JavaBridge::kSettingsSystemClass)
      ->defineMethod("getInt", [](JObject&, const JArgs&) -> JValue {
        throw JavaError("Settings$SettingNotFoundException: screen_brightness");
      });
  Log::Capture log;
  EXPECT_EQ(BrightnessCtrler::brightness(), 1.0f);
  EXPECT_TRUE(log.containsSubstring("SettingNotFoundException"));
}

class FpsTest : public HostTest {
 protected:
  // The build kind is set before the host starts, so the overlay already finds it when its screen
  // is created.
  void startWith(bool development) {
    Runtime::setDevelopmentBuild(development);
    ScreenRegistry::add("fps", [this] {
      std::vector<std::unique_ptr<Controller>> v;
      auto c = std::make_unique<ShowFpsEx>();
      // A borrowed pointer: ownership moves on with the vector, so it may be used only while that
      // screen's controller lives.
      fps = c.get();
      v.push_back(std::move(c));
      return v;
    });
    host->start("fps");
  }
  // Counts nearly pure red pixels in the top 50 rows, a rough sign that the overlay text was
  // drawn, whatever its digits are.
  int redPixelsInTopStrip() {
    int n = 0;
    const Image& img = host->canvas();
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < img.width(); ++x) {
        Color c = img.pixel(x, y);
        if (c.r > 0.8f && c.g < 0.2f && c.b < 0.2f) ++n;
      }
    return n;
  }
  ShowFpsEx* fps = nullptr;
};

TEST_F(FpsTest, DevelopmentBuildMeasuresAboutOncePerSecondAndDrawsIt) {
  startWith(true);
  EXPECT_EQ(Runtime::targetFrameRate(), 60);
  host->step(29);
  EXPECT_EQ(fps->fps, 0) << "the first interval is not over yet";
  int frames = 29;
  // Ends after 40 frames even if no value appears, and the upper bound of 32 below then fails.
  while (fps->fps == 0 && frames < 40) {
    host->step();
    ++frames;
  }
  EXPECT_GE(frames, 30);
  EXPECT_LE(frames, 32);
  EXPECT_NEAR(fps->fps, 30, 1);
  EXPECT_GT(redPixelsInTopStrip(), 20);
  const float first = fps->fps;
  // Half an interval more, too short for a new measurement.
  host->step(15);
  EXPECT_EQ(fps->fps, first) << "held until the next interval ends";
}

TEST_F(FpsTest, OtherBuildsOnlySetTheFrameRate) {
  startWith(false);
  EXPECT_EQ(Runtime::targetFrameRate(), 60);
  // 45 frames are well past the 30 to 32 after which a development build has a value, so 0 means
  // that nothing is measured.
  host->step(45);
  EXPECT_EQ(fps->fps, 0);
  EXPECT_EQ(redPixelsInTopStrip(), 0);
}

}  // namespace
}  // namespace lantai
