// lantai --open ID: the real program, headless, opens a packaged book as the shelf would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/Files.h"
#include "platform/Image.h"

namespace lantai {
namespace {

std::string lantaiExe() {
  return std::string(LANTAI_APPS_DIR) + "/lantai/lantai";
}

int run(const std::string& args) {
  const std::string cmd = lantaiExe() + " --headless --size 800x1280 " + args + " >/dev/null 2>&1";
  return std::system(cmd.c_str());
}

TEST(OpenFlag, OpensThePackagedBookAndReadsIt) {
  ASSERT_TRUE(files::isFile(lantaiExe()));
  const std::string dir = files::tempDirectory("lantai-open");
  const std::string shot = dir + "/page.png";
  ASSERT_EQ(run("--data-dir " + dir + " --open tang300 --frames 120 --screenshot " + shot), 0);
  const std::string log = files::readText(dir + "/lantai.log");
  EXPECT_NE(log.find("admob : ShowBannerAd started!"), std::string::npos) << "the reader finished loading";
  // Quitting saved the reader's state: the book is the last one read and has its record.
  const std::string settings = files::readText(dir + "/settings.json");
  EXPECT_NE(settings.find("tang300"), std::string::npos);
  EXPECT_NE(settings.find("chapterIndex"), std::string::npos);
  // The page: the black of the default scheme with grey text in the page area.
  const Image page = Image::decode(files::readBytes(shot));
  ASSERT_FALSE(page.empty());
  int text = 0;
  for (int y = 60; y < 1160; y += 2)
    for (int x = 20; x < 780; x += 2)
      if (page.pixel(x, y).r > 0.4f) ++text;
  EXPECT_GT(text, 100);
  files::removeAll(dir);
}

TEST(OpenFlag, RefusesWhatIsNotAPackagedBook) {
  const std::string dir = files::tempDirectory("lantai-open");
  ASSERT_EQ(run("--data-dir " + dir + " --open ../../etc/passwd --frames 30"), 0);
  const std::string log = files::readText(dir + "/lantai.log");
  EXPECT_NE(log.find("--open : ../../etc/passwd is not a packaged book"), std::string::npos);
  EXPECT_EQ(log.find("admob : ShowBannerAd started!"), std::string::npos);
  files::removeAll(dir);
}

}  // namespace
}  // namespace lantai
