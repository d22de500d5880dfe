// The shelf's "import a novel" control: with a file chooser (the web page's) it opens it and what is
// chosen comes onto the shelf as a dropped file does; without one it says how novels come in.
#include "platform/FileDrop.h"
#include "screens/shelf_fixture.h"

namespace lantai::test {
namespace {

std::string novel() {
  std::string t = "《選來的書》作者：某乙\n\n";
  for (const char* n : {"一", "二", "三"}) {
    t += std::string("第") + n + "回　回目\n";
    for (int p = 0; p < 30; ++p)
      t += "\u3000\u3000話說此回之中，眾人各自散去，天色已晚，城中百姓聞知此事，無不驚恐。\n";
  }
  return t;
}

TEST_F(ShelfTest, ImportControlOpensTheChooserOrSaysHowNovelsComeIn) {
  const std::string file = mDir + "/chosen.txt";
  files::writeText(file, novel());
  App& app = start();
  ASSERT_TRUE(app.waitForShelf());
  const Rect r = BookList::importRect();
  const float x = r.x + r.width / 2, y = r.y + r.height / 2;

  // No chooser (the window, the headless host): the line above the bar says to drop or use --import.
  app.host().tap(x, y);
  EXPECT_EQ(App::shelf()->backgroundText(), StaticData::localString("importhint"));
  EXPECT_NE(App::shelf()->backgroundText().find("--import"), std::string::npos);

  // A chooser that hands over two files, one of them no novel: the novel is on the shelf first.
  int opened = 0;
  FileDrop::setChooser([&] {
    ++opened;
    FileDrop::deliver(mDir + "/missing.bin");
    FileDrop::deliver(file);
  });
  app.host().press(x, y);
  app.host().step();
  EXPECT_EQ(opened, 0) << "the chooser opens on the release";
  app.host().release(x, y);
  app.host().step();
  EXPECT_EQ(opened, 1);
  ASSERT_TRUE(app.waitForImports());
  ASSERT_FALSE(app.shownIds().empty());
  EXPECT_EQ(app.shownIds()[0], "chosen");
  FileDrop::setChooser(nullptr);
}

}  // namespace
}  // namespace lantai::test
