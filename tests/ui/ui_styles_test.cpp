// The scheme table, the choice of the current scheme and the shared images.
#include <gtest/gtest.h>

#include "platform/ImmediateGui.h"
#include "platform/SettingsStore.h"
#include "ui/UIEffect.h"
#include "ui_gui_host.h"

namespace lantai {
namespace {

struct Expected {
  Color bk, txt, front, bar, title;
};

// Row i belongs to scheme i, so the table needs a row for each of the kSchemeCount schemes. The
// colours are written out again here instead of being read from UIStyles, so a change to one shows
// up as a failure.
const Expected kTable[] = {
    {Color::rgba8(0, 0, 0), Color::rgba8(172, 172, 172), Color::rgba8(172, 172, 172),
     Color::rgba8(22, 22, 22), Color::rgba8(131, 131, 133)},
    {Color::rgba8(35, 38, 47), Color::rgba8(255, 255, 255), Color::rgba8(173, 173, 175),
     Color::rgba8(38, 38, 38), Color::rgba8(131, 131, 133)},
    {Color::rgba8(212, 233, 212), Color::rgba8(0, 0, 0), Color::rgba8(78, 89, 78),
     Color::rgba8(190, 222, 190), Color::rgba8(118, 127, 119)},
    {Color::rgba8(239, 226, 203), Color::rgba8(0, 0, 0), Color::rgba8(91, 89, 83),
     Color::rgba8(233, 224, 200), Color::rgba8(139, 131, 118)},
    {Color::rgba8(240, 240, 240), Color::rgba8(0, 0, 0), Color::rgba8(91, 96, 104),
     Color::rgba8(233, 233, 233), Color::rgba8(131, 132, 135)},
};

TEST(SchemeTest, DefaultsAndConstructors) {
  // A default scheme has the colours of row 0 above, so it can stand in before a scheme is loaded.
  Scheme s;
  EXPECT_EQ(s.index, 0);
  EXPECT_EQ(s.bkColor, Color::rgba8(0, 0, 0, 255));
  EXPECT_TRUE(s.bkTexture.sameAs(Image::white()));
  EXPECT_EQ(s.txtColor, Color::rgba8(172, 172, 172, 255));
  EXPECT_EQ(s.frontColor, Color::rgba8(172, 172, 172, 255));
  EXPECT_EQ(s.barColor, Color::rgba8(22, 22, 22, 255));
  EXPECT_EQ(s.titleTxtColor, Color::rgba8(131, 131, 133, 255));
  // The alpha is 225, not 255: the selection colour lets a little of what lies beneath show
  // through.
  EXPECT_EQ(s.selecedColor, Color::rgba8(62, 128, 221, 225));

  // Two colours replace the background and the text; the rest keep their defaults, as the bar
  // colour shows.
  Scheme two(Color::rgba8(1, 2, 3), Color::rgba8(4, 5, 6));
  EXPECT_EQ(two.bkColor, Color::rgba8(1, 2, 3));
  EXPECT_EQ(two.txtColor, Color::rgba8(4, 5, 6));
  EXPECT_EQ(two.barColor, Color::rgba8(22, 22, 22));
  Image t = Image::create(2, 2);
  Scheme three(Color::rgba8(1, 2, 3), Color::rgba8(4, 5, 6), t);
  EXPECT_TRUE(three.bkTexture.sameAs(t));
}

TEST(UIStylesTest, SchemeTableAndTheStoredIndex) {
  // Needed although nothing is drawn: its constructor loads the styles, which the checks below
  // read.
  test::GuiHost gui(800, 1280);
  for (int i = 0; i < UIStyles::kSchemeCount; ++i) {
    SCOPED_TRACE(i);
    const Scheme& s = UIStyles::schemes[i];
    EXPECT_EQ(s.index, i);
    EXPECT_EQ(s.bkColor, kTable[i].bk);
    EXPECT_EQ(s.txtColor, kTable[i].txt);
    EXPECT_EQ(s.frontColor, kTable[i].front);
    EXPECT_EQ(s.barColor, kTable[i].bar);
    EXPECT_EQ(s.titleTxtColor, kTable[i].title);
    EXPECT_EQ(s.selecedColor, Color::rgba8(62, 128, 221, 225));
    EXPECT_TRUE(s.bkTexture.sameAs(Image::white()));
  }
  struct Case {
    int stored;
    int current;
  };
  // 7 and -1 lie outside 0 .. 4 and fall back to scheme 0. As 7 follows 4, the fallback has to
  // change the current scheme and cannot pass by leaving it alone.
  for (Case c : {Case{3, 3}, Case{0, 0}, Case{4, 4}, Case{7, 0}, Case{-1, 0}}) {
    StaticData::scheme = c.stored;
    UIStyles::LoadUISchemes();
    EXPECT_EQ(UIStyles::scheme.index, c.current) << "stored " << c.stored;
  }
  // The stored index is static, so it is put back for the tests that follow.
  StaticData::scheme = 0;
}

TEST(UIStylesTest, DarkModeRecordStartsWithTheDarkScheme) {
  test::GuiHost gui(800, 1280);
  StaticData::bookName = "jpmch";
  // The record is stored under the book's name, where loadBookConfig looks for it, so both must be
  // set before that call. It asks for dark mode and scheme 3 at once, and dark mode wins with
  // scheme 1.
  SettingsStore::setString("jpmch", R"({"darkMode": true, "scheme": 3})");
  StaticData::loadBookConfig();
  UIStyles::LoadUISchemes();
  EXPECT_EQ(UIStyles::scheme.index, 1);
  // Both values came from the record and are static, so later tests would start dark without this.
  StaticData::scheme = 0;
  StaticData::darkMode = false;
}

TEST(UIStylesTest, SharedImagesAreWhiteArtworkOnTransparency) {
  test::GuiHost gui(800, 1280);
  const Image* icons[] = {&UIStyles::texHome,      &UIStyles::texMore,      &UIStyles::texRound,
                          &UIStyles::texBook,      &UIStyles::texNewBook,   &UIStyles::texIndexes,
                          &UIStyles::texFontIcon1, &UIStyles::texFontIcon2, &UIStyles::texLightness1,
                          &UIStyles::texLightness2};
  for (const Image* img : icons) {
    ASSERT_FALSE(img->empty());
    const Color corner = img->pixel(0, 0);
    EXPECT_EQ(corner.a, 0) << "transparent around the icon";
    // Tinting multiplies, so white artwork takes on exactly the tint's colour. One opaque white
    // pixel is enough, and both loops stop when it is found.
    bool white = false;
    for (int y = 0; y < img->height() && !white; ++y)
      for (int x = 0; x < img->width() && !white; ++x) {
        const Color c = img->pixel(x, y);
        white = c.a == 1 && c.r == 1 && c.g == 1 && c.b == 1;
      }
    EXPECT_TRUE(white) << "drawn in white, to be tinted";
  }
  // These are not held to the rule of white on transparency, just to being there.
  for (const Image* img : {&UIStyles::texMask, &UIStyles::texCover, &UIStyles::texCoverOld})
    EXPECT_FALSE(img->empty());
  for (const char* name :
       {"split_bar", "btn_nor", "background_light", "index_back", "col_silder_bar", "col_silder_btn_n"})
    EXPECT_FALSE(UIStyles::UITexture(name).empty()) << name;
  // An unknown name gives an empty image instead of an error, so a caller can test for it with
  // empty().
  EXPECT_TRUE(UIStyles::UITexture("no_such_image").empty());
}

TEST(UIStylesTest, DebugRectFillsAndResetsTheTint) {
  test::GuiHost gui(800, 1280);
  gui.setGui([] { UIStyles::DrawDebugRect({10, 10, 20, 20}, Color::red()); });
  gui.host().step();
  // The square covers 10 .. 30, so (15, 15) is inside and (40, 40) shows the untouched black
  // canvas.
  EXPECT_EQ(gui.host().canvas().pixel(15, 15), Color::red());
  EXPECT_EQ(gui.host().canvas().pixel(40, 40), Color::black());
  // The tint is read within the pass, straight after the call. If red were left in it, later
  // textures in the same pass would come out red.
  gui.setGui([] {
    UIStyles::DrawDebugRect({10, 10, 20, 20}, Color::red());
    EXPECT_EQ(ImmediateGui::color(), Color::white());
  });
  gui.host().step();
}

}  // namespace
}  // namespace lantai
