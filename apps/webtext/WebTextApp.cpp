/*
 * Reads the command line into a CommandLine, loads the settings, and then drives a single
 * WebTextDownloader frame by frame until it finishes or a quit is requested. Parsing, the task
 * name check and the settings come before the Runtime is touched, so bad input ends with status 2
 * and no screen started. The settings reach the downloader through its static member, which must
 * therefore be filled before the first screen starts; the task and its arguments travel in the
 * screen factory.
 */
#include "webtext/WebTextApp.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <thread>

#include "base/AppConfig.h"
#include "base/Files.h"
#include "base/Log.h"
#include "platform/HttpGet.h"
#include "platform/Runtime.h"
#include "platform/ScreenSwitch.h"
#include "tools/Configer.h"
#include "tools/WebTextDownloader.h"

namespace lantai {

namespace {

constexpr const char* kScreen = "webtext";
constexpr const char* kDefaultSettingsFile = "webtext.json";

// An empty string means the option was not given, so "--config=" acts like no --config at all. The
// sets keep their command-line order.
struct CommandLine {
  bool help = false;
  std::string configFile;
  std::string dataDir;
  std::vector<std::pair<std::string, std::string>> sets;
  std::string task;
  std::vector<std::string> taskArguments;
};

CommandLine parse(const std::vector<std::string>& args) {
  CommandLine cl;
  // Takes i by reference because "--config FILE" uses up two arguments and "--config=FILE" one.
  // For "--config=a.json" the option is 8 characters long, arg[8] is '=' and substr(9) yields
  // "a.json".
  auto value = [&](size_t& i, const std::string& option) -> std::string {
    const std::string& arg = args[i];
    if (arg.size() > option.size() && arg[option.size()] == '=') return arg.substr(option.size() + 1);
    if (i + 1 >= args.size()) throw std::runtime_error(option + " needs a value");
    return args[++i];
  };
  // Requires the whole name or the name plus '=', so "--configs" does not pass for --config and
  // ends up as an unknown option.
  auto is = [](const std::string& arg, const std::string& option) {
    return arg == option || arg.rfind(option + "=", 0) == 0;
  };
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      // Parsing goes on after --help, so a bad option later on the line still throws and the usage
      // is not printed.
      cl.help = true;
    } else if (is(arg, "--config")) {
      cl.configFile = value(i, "--config");
    } else if (is(arg, "--data-dir")) {
      cl.dataDir = value(i, "--data-dir");
    } else if (is(arg, "--set")) {
      const std::string assignment = value(i, "--set");
      const auto pair = AppConfig::parseAssignment(assignment);
      if (!pair) throw std::runtime_error("--set needs KEY=VALUE, not \"" + assignment + "\"");
      cl.sets.push_back(*pair);
    } else if (arg.size() > 1 && arg[0] == '-' && cl.task.empty()) {
      // Applies only until the task is named; later dashed words go to the task. The options
      // tested above are still recognised after the task name and never reach its arguments. A
      // lone "-" counts as a task name.
      throw std::runtime_error("Unknown option " + arg);
    } else if (cl.task.empty()) {
      cl.task = arg;
    } else {
      cl.taskArguments.push_back(arg);
    }
  }
  return cl;
}

WebTextSettings loadSettings(const CommandLine& cl) {
  WebTextSettings settings;
  if (!cl.configFile.empty())
    settings.loadFile(cl.configFile);
  else if (files::isFile(kDefaultSettingsFile))
    settings.loadFile(kDefaultSettingsFile);
  // Applied after the file, since these override what it set.
  for (const auto& [key, value] : cl.sets) settings.set(key, value);
  return settings;
}

// Frames follow the wall clock so that the waits between pages are real seconds; the loop sleeps while
// a transfer or a wait is pending instead of spinning.
int runFrames(WebTextDownloader& downloader) {
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  while (!downloader.finished() && !Runtime::quitRequested()) {
    if (HttpGet::activeCount() > 0)
      HttpGet::wait(20);
    else if (WebTextDownloader::settings.pageDelay > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto now = Clock::now();
    // The floor of 0.1 ms keeps the step above zero when two frames fall on nearly the same clock
    // reading, as they can with no transfer and no page delay.
    const float dt = std::max(std::chrono::duration<float>(now - last).count(), 1e-4f);
    last = now;
    Runtime::frame(dt, {});
  }
  return downloader.exitCode();
}

}  // namespace

std::string WebTextApp::usage() {
  std::string text =
      "usage: webtext [--config FILE] [--set KEY=VALUE]... [TASK [ARGUMENTS]]\n"
      "\n"
      "Downloads and cleans the source texts of the books and builds the character table.\n"
      "Without TASK: loads the batch settings (Configer, ../cfg.txt) and runs fixdownloadedpages.\n"
      "\n"
      "Settings (webtext.json in the working directory, or --config FILE; --set overrides):\n"
      "  siteA .. siteE       base URL of each source site, e.g. http://127.0.0.1:8080\n"
      "  resourcesRoot        folder of book/, book_temp/ and the character lists (default .)\n"
      "  packagedResources    the app's packaged resources folder (default .)\n"
      "  pageDelay            seconds between pages (default 1)\n"
      "  pageSizeLimit        largest page accepted, in bytes (default 8388608); a longer page is cut off\n"
      "                       there and skipped, and a page that would write more than a few times its\n"
      "                       size is refused\n"
      "\n"
      "Tasks:\n";
  size_t width = 0;
  for (const auto& t : WebTextDownloader::taskList())
    width = std::max(width, t.name.size() + (t.arguments.empty() ? 0 : t.arguments.size() + 1));
  for (const auto& t : WebTextDownloader::taskList()) {
    std::string head = t.name + (t.arguments.empty() ? "" : " " + t.arguments);
    // The subtraction cannot wrap below zero, because width is the longest head of this same list.
    // With a width of 20, a head of 12 characters gets 10 spaces.
    text += "  " + head + std::string(width - head.size() + 2, ' ') + t.description + "\n";
  }
  return text;
}

int WebTextApp::run(const std::vector<std::string>& args) {
  CommandLine cl;
  try {
    cl = parse(args);
    if (cl.help) {
      std::cout << usage();
      return 0;
    }
    // An empty task is let through: it selects the batch run described in the usage.
    if (!cl.task.empty() && !WebTextDownloader::findTask(cl.task))
      throw std::runtime_error("Unknown task " + cl.task + " (webtext --help lists them)");
    WebTextDownloader::settings = loadSettings(cl);
  } catch (const std::exception& e) {
    std::cerr << "webtext: " << e.what() << "\n";
    return 2;
  }
  Configer::commandLine = args;

  Runtime::reset();
  Runtime::setScreenSize(64, 64);  // the tool draws nothing; a small canvas keeps its frames cheap
  if (!cl.dataDir.empty()) Runtime::setDataPath(cl.dataDir);
  // The factory holds its own copy of cl, so it does not depend on this function's local variable.
  // The task fields are set before the controller is handed over.
  ScreenRegistry::add(kScreen, [cl] {
    auto downloader = std::make_unique<WebTextDownloader>();
    downloader->task = cl.task;
    downloader->taskArguments = cl.taskArguments;
    std::vector<std::unique_ptr<Controller>> controllers;
    controllers.push_back(std::move(downloader));
    return controllers;
  });
  Runtime::startFirstScreen(kScreen);
  WebTextDownloader* downloader = Runtime::find<WebTextDownloader>();
  // The exit code has to be read before the shutdown, as the screen's controllers own the
  // downloader.
  const int status = downloader ? runFrames(*downloader) : 1;
  Runtime::shutdown();
  return status;
}

}  // namespace lantai
