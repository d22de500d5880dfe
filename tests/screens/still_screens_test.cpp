// Screens standing still are not drawn again: the shelf and a reading page present no frame while nothing
// changes, a page turn presents every frame of its slide and then stops. The reader as `./run` builds it
// (no development overlays) and as `./run --dev` builds it: frame rates, the frame-rate counter and the
// advertising stand-in's mode.
#include <algorithm>

#include "platform/JavaBridge.h"
#include "screens/shelf_fixture.h"
#include "shell/ShowFpsEx.h"

namespace lantai::test {
namespace {

int redPixelsInTopStrip(const Image& img) {
  int n = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < img.width(); ++x) {
      const Color c = img.pixel(x, y);
      if (c.r > 0.8f && c.g < 0.2f && c.b < 0.2f) ++n;
    }
  return n;
}

// Frames presented while the app runs n more frames.
uint64_t presentsOver(App& app, int frames) {
  const uint64_t before = Runtime::presentCount();
  app.host().step(frames);
  return Runtime::presentCount() - before;
}

class StillScreens : public ShelfTest {};

TEST_F(StillScreens, AStillShelfAndAStillPagePresentNothingAndAPageTurnPresentsItsSlide) {
  App& app = start(800, 1280, {{"developmentBuild", "false"}});
  ASSERT_TRUE(app.waitForShelf());
  app.host().step(10);
  EXPECT_EQ(presentsOver(app, 60), 0u);
  const uint64_t framesBefore = Runtime::frameCount();
  app.tapCover(0);
  ASSERT_TRUE(app.waitForReader());
  EXPECT_GT(Runtime::frameCount(), framesBefore);
  app.host().step(10);
  EXPECT_EQ(presentsOver(app, 60), 0u);

  // The lower right quarter turns the page; the old page slides away over several frames.
  AllPages& reader = *Runtime::find<AllPages>();
  const int page = reader.pageIndex(), chapter = reader.chapterIndex();
  const uint64_t before = Runtime::presentCount();
  app.host().tap(0.9f * 800, 0.8f * 1280);
  ASSERT_TRUE(reader.pageIndex() != page || reader.chapterIndex() != chapter);
  ASSERT_TRUE(
      app.stepUntil([&] { return reader.turnPageEfxState() == AllPages::TurnPageEfxState::None; }, 60));
  const uint64_t slide = Runtime::presentCount() - before;
  EXPECT_GE(slide, 5u) << "every frame of the slide is shown";
  EXPECT_LE(slide, static_cast<uint64_t>(Runtime::frameCount() - framesBefore));
  // At most the frame that shows the slide's end, then nothing.
  EXPECT_LE(presentsOver(app, 2), 1u);
  EXPECT_EQ(presentsOver(app, 60), 0u);
}

TEST_F(StillScreens, TheUsersBuildAndTheDevelopmentBuild) {
  const struct {
    bool development;
    bool counterShown;
    const char* adsMode;
  } builds[] = {
      {false, false, ", false)"},
      {true, true, ", true)"},
  };
  for (const auto& b : builds) {
    SCOPED_TRACE(b.development ? "development build" : "user's build");
    JavaBridge::clearPluginCalls();
    App& app = start(800, 1280, {{"developmentBuild", b.development ? "true" : "false"}});
    ASSERT_TRUE(app.waitForShelf());
    EXPECT_EQ(Runtime::targetFrameRate(), 30);
    JavaBridge::waitUiThreadIdle();
    const auto calls = JavaBridge::pluginCalls();
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](const std::string& c) {
      return c.rfind("initAdmobAds(", 0) == 0 && c.ends_with(b.adsMode);
    })) << "the advertising stand-in is initialised in the build's mode";

    app.tapCover(0);
    ASSERT_TRUE(app.waitForReader());
    EXPECT_EQ(Runtime::targetFrameRate(), 60);
    ASSERT_NE(Runtime::find<ShowFpsEx>(), nullptr);
    app.host().step(45);
    EXPECT_EQ(redPixelsInTopStrip(app.host().canvas()) > 20, b.counterShown);
    // The counter is measured once a second and, at the headless host's fixed frame time, shows the same
    // figure each time: the page stands still in both builds.
    EXPECT_EQ(presentsOver(app, 90), 0u);
  }
}

}  // namespace
}  // namespace lantai::test
