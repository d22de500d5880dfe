// The window host on a real X server (Xvfb), and the fall-back to the headless host without a display.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/Files.h"
#include "platform/RunCommand.h"

namespace lantai {
namespace {

namespace fs = std::filesystem;
using lantai::testing::runCommand;

// An X server of our own on a free display number, stopped with the test.
class Xvfb {
 public:
  Xvfb() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    mPid = ::fork();
    if (mPid == 0) {
      ::close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    for (int i = 0; i < 100 && mPid > 0; ++i) {  // at most 10 s
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char c;
      ssize_t n = ::read(fds[0], &c, 1);
      if (n <= 0) break;
      if (c == '\n') break;
      number += c;
    }
    ::close(fds[0]);
    if (!number.empty()) mDisplay = ":" + number;
  }
  ~Xvfb() {
    if (mPid > 0) {
      ::kill(mPid, SIGTERM);
      ::waitpid(mPid, nullptr, 0);
    }
  }
  const std::string& display() const { return mDisplay; }

 private:
  pid_t mPid = -1;
  std::string mDisplay;
};

class HostWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = files::tempDirectory("lantai-window");
    exe = std::string(LANTAI_APPS_DIR) + "/lantai/lantai";
    ASSERT_TRUE(fs::exists(exe)) << exe;
  }
  void TearDown() override { files::removeAll(dir); }
  std::string dir, exe;
  int rc = 0;
};

TEST_F(HostWindow, OpensAWindowOnTheDisplayRunsTheFramesAndQuits) {
  if (runCommand("command -v Xvfb", rc).empty() || rc != 0) GTEST_SKIP() << "Xvfb not installed";
  Xvfb x;
  if (x.display().empty()) GTEST_SKIP() << "Xvfb did not start";
  // The GL driver and D-Bus libraries that SDL loads keep process-lifetime allocations that a leak check
  // would report (from unloaded modules, so no suppression can name them); memory errors are still caught.
  std::string out = runCommand(
      "env -u LANTAI_HEADLESS -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 DISPLAY=" + x.display() + " " +
          exe + " --size 720x1280 --data-dir " + dir + " --frames 120",
      rc);
  EXPECT_EQ(rc, 0) << out;
  std::string log = files::readText(dir + "/lantai.log");
  // Scaled down to fit the 800x600 display, the canvas keeps its size.
  EXPECT_NE(log.find("showing a 720x1280 screen"), std::string::npos) << log;
  EXPECT_EQ(out.find("headless"), std::string::npos) << out;
  // Once the shelf is up it stands still: its frames run, but are neither drawn nor presented again.
  int frames = 0, drawn = -1;
  const size_t at = log.find("Window closed after ");
  ASSERT_NE(at, std::string::npos) << log;
  ASSERT_EQ(std::sscanf(log.c_str() + at, "Window closed after %d frames, %d of them drawn", &frames, &drawn),
            2);
  EXPECT_EQ(frames, 120);
  EXPECT_GT(drawn, 0);
  EXPECT_LT(drawn, frames / 2);
}

TEST_F(HostWindow, AResizedWindowResizesTheScreen) {
  if (runCommand("command -v Xvfb && command -v xdotool", rc).empty() || rc != 0)
    GTEST_SKIP() << "Xvfb or xdotool not installed";
  Xvfb x;
  if (x.display().empty()) GTEST_SKIP() << "Xvfb did not start";
  // 400 x 500 fits the display unscaled; after three seconds the window is made 500 x 400.
  std::string out =
      runCommand("export DISPLAY=" + x.display() +
                     "; env -u LANTAI_HEADLESS -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 " + exe +
                     " --size 400x500 --data-dir " + dir +
                     " --frames 240 & p=$!; sleep 3; xdotool search --sync --name '^Lantai$' "
                     "windowsize %@ 500 400; wait $p",
                 rc);
  EXPECT_EQ(rc, 0) << out;
  const std::string log = files::readText(dir + "/lantai.log");
  EXPECT_NE(log.find("showing a 400x500 screen"), std::string::npos) << log;
  EXPECT_NE(log.find("Window 500x400 showing a 500x400 screen"), std::string::npos) << log;
}

TEST_F(HostWindow, WithoutADisplayTheHeadlessHostRunsAndSaysWhereItsScreenshotIs) {
  std::string out = runCommand(
      "env -u LANTAI_HEADLESS -u DISPLAY -u WAYLAND_DISPLAY " + exe + " --data-dir " + dir + " --frames 2",
      rc);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("no display available"), std::string::npos) << out;
  const std::string shot = fs::absolute(dir).lexically_normal().string() + "/lantai-screenshot.png";
  EXPECT_NE(out.find("screenshot written to " + shot), std::string::npos) << out;
  EXPECT_TRUE(fs::exists(shot));
}

}  // namespace
}  // namespace lantai
