// The headless host: set-up of a run, scripted input with its frame timing, the canvas and screenshots,
// in-process and through the lantai executable.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/Files.h"
#include "base/Log.h"
#include "platform/GuiEvent.h"
#include "platform/ImmediateGui.h"
#include "platform/RunCommand.h"
#include "platform/Runtime.h"
#include "platform/ScreenSwitch.h"
#include "platform/SettingsStore.h"
#include "platform/hosts/headless/HeadlessHost.h"

namespace lantai {
namespace {

namespace fs = std::filesystem;

// Paints the screen black with a red square where the pointer went down last; records what it saw.
class Painter : public Controller {
 public:
  // Static because the screen factory creates the controller and the tests hold no pointer to it.
  // SetUp must therefore reset all three members, or one test would see the input of another.
  static inline std::vector<std::string> events;
  // Starts outside the canvas, so the square covers -105 to -95 and no red shows before the first
  // press.
  static inline Vec2 lastDown{-100, -100};
  // Sum of the drag deltas. Drags go here and not into events, so the expected event lists hold
  // only the presses and releases around them.
  static inline Vec2 dragged;

  // Keys are polled here once a frame, while text and pointer input is taken from the GUI events
  // in onGUI. Escape is recorded as "back", the name the script's key command uses for it.
  void update() override {
    if (Input::getKeyDown(KeyCode::Escape)) events.push_back("back");
    if (Input::getKeyDown(KeyCode::PageDown)) events.push_back("pagedown");
    const std::pair<KeyCode, const char*> entryKeys[] = {
        {KeyCode::Enter, "enter"},  {KeyCode::Up, "up"},        {KeyCode::Down, "down"},
        {KeyCode::CtrlF, "ctrl+f"}, {KeyCode::CtrlD, "ctrl+d"}, {KeyCode::Backspace, "backspace"}};
    for (const auto& [key, name] : entryKeys)
      if (Input::getKeyDown(key)) events.push_back(name);
  }
  void onGUI() override {
    const GuiEvent& e = GuiEvent::current();
    // The suffix marks an event that replaces the whole text. The tests of the type command expect
    // it to be absent, so typed text must arrive as an insertion.
    if (e.type == EventType::TextInput)
      events.push_back("text [" + e.text + "]" + (e.replaceText ? " whole" : ""));
    if (e.type == EventType::MouseDown) {
      lastDown = e.mousePosition;
      events.push_back("down " + std::to_string(int(e.mousePosition.x)) + " " +
                       std::to_string(int(e.mousePosition.y)));
    } else if (e.type == EventType::MouseUp) {
      events.push_back("up " + std::to_string(int(e.mousePosition.x)) + " " +
                       std::to_string(int(e.mousePosition.y)));
    } else if (e.type == EventType::MouseDrag) {
      dragged = dragged + e.delta;
    } else if (e.type == EventType::Repaint) {
      // Background first, square second, or the square would be painted over. The GUI colour is
      // shared state that tints each drawTexture, so it is put back to white at the end.
      ImmediateGui::color() = Color::black();
      ImmediateGui::drawTexture({0, 0, float(Runtime::screenWidth()), float(Runtime::screenHeight())},
                                ImmediateGui::whiteTexture());
      ImmediateGui::color() = Color::red();
      // Centred on the press: a tap at 50 60 fills x 45 to 55 and y 55 to 65, which is why the
      // tests find red at (50, 60) and black at (5, 5).
      ImmediateGui::drawTexture({lastDown.x - 5, lastDown.y - 5, 10, 10}, ImmediateGui::whiteTexture());
      ImmediateGui::color() = Color::white();
    }
  }
};

// Gives each test an empty data folder and a registry whose one screen is the Painter. The tests
// create the host as a local variable, so it is gone before TearDown deletes the folder it writes
// its log and settings to.
class HostHeadless : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    dir = files::tempDirectory("lantai-host");
    ScreenRegistry::clear();
    ScreenRegistry::add("Paint", [] {
      std::vector<std::unique_ptr<Controller>> v;
      v.push_back(std::make_unique<Painter>());
      return v;
    });
    Painter::events.clear();
    Painter::lastDown = {-100, -100};
    Painter::dragged = {};
  }
  void TearDown() override {
    ScreenRegistry::clear();
    files::removeAll(dir);
    Log::setEcho(true);
  }
  std::string dir;
};

// The inner scope ends the host's life before the files are read: the settings are flushed only
// when the run ends, and the controllers must be gone by then too.
TEST_F(HostHeadless, SetsUpTheRunInTheDataFolder) {
  {
    HeadlessHost host(240, 400, dir);
    host.start();
    EXPECT_EQ(Runtime::screenWidth(), 240);
    EXPECT_EQ(Runtime::screenHeight(), 400);
    EXPECT_EQ(Runtime::safeArea(), (Rect{0, 0, 240, 400}));
    EXPECT_EQ(fs::path(Runtime::dataPath()), fs::absolute(dir).lexically_normal());
    EXPECT_EQ(SettingsStore::path(), Runtime::dataPath() + "/settings.json");
    Log::info("written to the log file");
    // The headless host advances a fixed thirtieth of a second per frame, so 30 steps make exactly
    // one simulated second, however long they really take.
    host.step(30);
    EXPECT_NEAR(Runtime::time(), 1.0, 1e-4);
    EXPECT_NEAR(Runtime::realtimeSinceStartup(), Runtime::time(), 1e-9);  // simulated on this host
    SettingsStore::setString("k", "v");
  }
  EXPECT_NE(files::readText(dir + "/lantai.log").find("written to the log file"), std::string::npos);
  // The run's end flushes the settings.
  EXPECT_NE(files::readText(dir + "/settings.json").find("\"k\""), std::string::npos);
  EXPECT_TRUE(Runtime::controllers().empty());
}

// One host runs every case, so the frame counter keeps growing and each case compares the
// difference. At 30 frames a second, wait 0.5 gives 15 frames, and a drag of 0.2 seconds gives 6
// moves between a press frame and a release frame, 8 in all. Comments and empty lines cost no
// frame.
TEST_F(HostHeadless, ScriptCommandsTakeTheirFramesAndDeliverTheirInput) {
  HeadlessHost host(240, 400, dir);
  host.start();
  struct Case {
    std::string script;
    uint64_t frames;
  } cases[] = {
      {"frames 5", 5},
      {"wait 0.5", 15},
      {"wait 0", 0},
      {"tap 10 20", 2},
      {"drag 100 300 100 100 0.2", 8},  // press, 6 moves, release
      {"key back", 1},
      {"  # a comment\n\nframes 1 # trailing comment", 1},
  };
  for (const auto& c : cases) {
    uint64_t before = Runtime::frameCount();
    host.runScript(c.script);
    EXPECT_EQ(Runtime::frameCount() - before, c.frames) << c.script;
  }
  // sleep: real time passes, frames run meanwhile (their count is the machine's).
  const auto started = std::chrono::steady_clock::now();
  const uint64_t before = Runtime::frameCount();
  host.runScript("sleep 0.2");
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
  EXPECT_GE(Runtime::frameCount() - before, 1u);
  // Six frames fit into 0.2 seconds at 30 a second; the bound leaves two more for timing jitter,
  // yet still fails if the frames run unpaced.
  EXPECT_LE(Runtime::frameCount() - before, 8u);
  // Events pile up over all the scripts above, in order. Only tap, drag and key add to them;
  // frames, wait and sleep leave no input behind.
  EXPECT_EQ(Painter::events,
            (std::vector<std::string>{"down 10 20", "up 10 20", "down 100 300", "up 100 100", "back"}));
  EXPECT_FLOAT_EQ(Painter::dragged.x, 0);
  EXPECT_FLOAT_EQ(Painter::dragged.y, 200);  // finger moved up the screen: +y in the platform convention
}

// Spaces inside the text survive, as the double space before "Guan" shows, while the trailing
// comment and the spaces before it are cut off. The text is UTF-8 and must come through byte for
// byte. Two type and six key commands make the 8 frames.
TEST_F(HostHeadless, TypeDeliversTheRestOfTheLineAndTheEntryKeysTheirCodes) {
  HeadlessHost host(240, 400, dir);
  host.start();
  const uint64_t before = Runtime::frameCount();
  host.runScript(
      "type \xE5\x8A\x89\xE5\x82\x99 and  Guan Yu  # a comment\n"  // 劉備
      "type ！？\n"
      "key enter\nkey up\nkey down\nkey ctrl+f\nkey ctrl+d\nkey backspace\n");
  EXPECT_EQ(Runtime::frameCount() - before, 8u) << "a frame a command";
  EXPECT_EQ(Painter::events,
            (std::vector<std::string>{"text [\xE5\x8A\x89\xE5\x82\x99 and  Guan Yu]", "text [！？]", "enter",
                                      "up", "down", "ctrl+f", "ctrl+d", "backspace"}));
}

// The whole script is checked before its first command runs. The first case shows it: "frames 1"
// is valid, but the bad second line keeps even that frame from running, so the frame count at the
// end is still 0.
TEST_F(HostHeadless, BadScriptLinesAreErrorsNamingTheLineAndNothingRuns) {
  struct Case {
    std::string script;
    // Looked for as a substring, so an entry such as "s.txt:4:" pins only the script name and the
    // line. Empty and comment lines count towards that number. The time limit of 71582788 seconds
    // follows from the frame rate: times 30 it is 2147483640, just under the int maximum of
    // 2147483647, and one second more would exceed it.
    std::string message;
  } cases[] = {
      {"frames 1\nfly 1 2\n", "s.txt:2: unknown command 'fly'"},
      {"tap 1\n", "s.txt:1:"},
      {"frames x\n", "s.txt:1: 'x' is not a number"},
      {"frames 1.5\n", "s.txt:1:"},
      {"# ok\nkey home\n", "s.txt:2: unknown key 'home'"},
      {"key ctrl+x\n", "s.txt:1: unknown key 'ctrl+x'"},
      {"type\n", "s.txt:1: 'type' takes the text to type"},
      {"type   # only a comment\n", "s.txt:1: 'type' takes the text to type"},
      {"\n\n\nshot\n", "s.txt:4:"},
      {"wait -1\n", "s.txt:1:"},
      {"sleep -1\n", "s.txt:1: sleep takes a time of 0 to 71582788 seconds"},
      // Counts and times beyond the host's int frame counter would wrap around.
      {"frames 1e10\n", "s.txt:1: '1e10' is out of range"},
      {"wait 1e300\n", "s.txt:1: '1e300' is out of range"},
      {"drag 0 0 1 1 1e8\n", "s.txt:1: drag takes a time of 0 to 71582788 seconds"},
      {"tap 1e39 5\n", "s.txt:1: '1e39' is out of range"},
  };
  HeadlessHost host(240, 400, dir);
  for (const auto& c : cases) {
    try {
      host.runScript(c.script, "s.txt");
      ADD_FAILURE() << "no error for " << c.script;
    } catch (const ScriptError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(Runtime::frameCount(), 0u);
}

TEST_F(HostHeadless, CanvasAndScreenshotShowTheLastFrame) {
  HeadlessHost host(240, 400, dir);
  host.start();
  // The tap ends with a release frame that paints the square again at the remembered press, so
  // both the canvas and the file show it. The shot is taken after the tap because commands run in
  // script order.
  host.runScript("tap 50 60\nshot " + dir + "/a.png\n");
  const Image& canvas = host.canvas();
  EXPECT_EQ(canvas.pixel(50, 60), Color::red());
  EXPECT_EQ(canvas.pixel(5, 5), Color::black());
  Image shot = Image::decode(files::readBytes(dir + "/a.png"));
  // Stops the test here if the file did not decode, before any pixel is read from an empty image.
  ASSERT_FALSE(shot.empty());
  EXPECT_EQ(shot.width(), 240);
  EXPECT_EQ(shot.height(), 400);
  EXPECT_EQ(shot.pixel(50, 60), Color::red());
  EXPECT_EQ(shot.pixel(200, 300), Color::black());
}

using lantai::testing::runCommand;

// Runs the built program as a separate process, so only exit codes, output and files can be
// checked. The Painter registered by the fixture plays no part in it.
TEST_F(HostHeadless, LantaiExecutableRunsAScriptAndWritesScreenshots) {
  const std::string exe = std::string(LANTAI_APPS_DIR) + "/lantai/lantai";
  ASSERT_TRUE(fs::exists(exe)) << exe;
  // The temporary stream closes at the end of the statement, so the script is complete on disk
  // before the program reads it.
  std::ofstream(dir + "/s.txt") << "# loading screen\nframes 3\ntap 10 10\nshot " << dir << "/mid.png\n";
  int rc = 0;
  // The script takes its own screenshot midway; --frames and --screenshot then add frames and a
  // final picture. Both must have the size given by --size.
  std::string out =
      runCommand(exe + " --headless --size 320x480 --data-dir " + dir + "/data --script " + dir +
                     "/s.txt --frames 2 --screenshot " + dir + "/end.png --language zh_CN.UTF-8",
                 rc);
  ASSERT_EQ(rc, 0) << out;
  for (const char* name : {"/mid.png", "/end.png"}) {
    Image shot = Image::decode(files::readBytes(dir + name));
    ASSERT_FALSE(shot.empty()) << name;
    EXPECT_EQ(shot.width(), 320);
    EXPECT_EQ(shot.height(), 480);
  }
  EXPECT_TRUE(fs::exists(dir + "/data/lantai.log"));

  std::ofstream(dir + "/bad.txt") << "frames 1\nfrobnicate\n";
  out = runCommand(exe + " --headless --data-dir " + dir + "/data --script " + dir + "/bad.txt", rc);
  EXPECT_NE(rc, 0);
  EXPECT_NE(out.find("bad.txt:2: unknown command 'frobnicate'"), std::string::npos) << out;

  // A size without an x between width and height is a usage error with exit code 2. For the bad
  // script and the bad setting only a non-zero code is required.
  out = runCommand(exe + " --headless --size 12 --data-dir " + dir + "/data", rc);
  EXPECT_EQ(rc, 2);
  EXPECT_NE(out.find("--size"), std::string::npos) << out;
  out = runCommand(exe + " --headless --data-dir " + dir + "/data --set storeString=short --frames 1", rc);
  EXPECT_NE(rc, 0);
  EXPECT_NE(out.find("storeString"), std::string::npos) << out;
}

// Needs no host or fixture, since the launcher functions are called directly. An override splits
// at its first equals sign, so a=b=c sets a to "b=c".
TEST(HostLauncher, ArgumentsLanguageAndDataFolder) {
  auto o = Launcher::parseArguments({"--headless", "--size", "800x1280", "--data-dir", "/tmp/x", "--set",
                                     "a=b=c", "--set", "font=F", "--frames", "7", "--screenshot", "s.png",
                                     "--language", "ChineseSimplified"});
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.width, 800);
  EXPECT_EQ(o.height, 1280);
  EXPECT_EQ(o.dataDir, "/tmp/x");
  EXPECT_EQ(o.overrides, (std::vector<std::pair<std::string, std::string>>{{"a", "b=c"}, {"font", "F"}}));
  EXPECT_EQ(o.frames, 7);
  EXPECT_EQ(o.screenshot, "s.png");
  // A malformed size, a zero width, a missing value, a negative count, an override without an
  // equals sign and an unknown option must each throw.
  for (auto bad : std::vector<std::vector<std::string>>{{"--size", "800"},
                                                        {"--size", "0x10"},
                                                        {"--frames"},
                                                        {"--frames", "-1"},
                                                        {"--set", "novalue"},
                                                        {"--bogus"}})
    EXPECT_THROW(Launcher::parseArguments(bad), std::invalid_argument) << bad[0];

  // The encoding suffix makes no difference. The region decides the script, with TW and HK giving
  // Traditional, and locales that name no language fall back to English.
  struct Lang {
    const char* locale;
    const char* name;
  } langs[] = {{"zh_CN.UTF-8", "ChineseSimplified"},
               {"zh_CN", "ChineseSimplified"},
               {"zh_TW.UTF-8", "ChineseTraditional"},
               {"zh_HK", "ChineseTraditional"},
               {"en_US.UTF-8", "English"},
               {"", "English"},
               {"C", "English"}};
  for (const auto& l : langs) EXPECT_EQ(Launcher::languageFromLocale(l.locale), l.name) << l.locale;
  // resolveLanguage takes either a language name, which it returns as it is, or a locale, which it
  // maps.
  EXPECT_EQ(Launcher::resolveLanguage("ChineseTraditional"), "ChineseTraditional");
  EXPECT_EQ(Launcher::resolveLanguage("zh_CN.UTF-8"), "ChineseSimplified");

  const char* xdg = std::getenv("XDG_DATA_HOME");
  // Copied before setenv runs, because the pointer from getenv may not stay valid once the
  // variable changes.
  std::string saved = xdg ? xdg : "";
  ::setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
  EXPECT_EQ(Launcher::defaultDataDir(), "/tmp/xdg-test/lantai");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(Launcher::defaultDataDir(), std::string(std::getenv("HOME")) + "/.local/share/lantai");
  // Restored only if it was set before; otherwise the unsetenv above already left the environment
  // as it was found.
  if (xdg) ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

}  // namespace
}  // namespace lantai
