#include "platform/hosts/web/WebHost.h"

#include <emscripten.h>
#include <emscripten/fetch.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/AppConfig.h"
#include "base/Log.h"
#include "platform/FileDrop.h"
#include "platform/FontMetrics.h"
#include "platform/GuiEvent.h"
#include "platform/JavaBridge.h"
#include "platform/Runtime.h"
#include "platform/ScreenSwitch.h"
#include "platform/SettingsStore.h"
#include "platform/hosts/HostInput.h"
#include "platform/render/Canvas.h"
#include "platform/render/GlyphCache.h"

// The page's JavaScript (WebHost.js).
extern "C" {
// The address's query (with its leading '?') and origin, malloc'd.
char* web_query();
char* web_origin();
// The screen in device pixels.
int web_default_width();
int web_default_height();
// The canvas at the screen size fitted to the window, window.lantai, dropped files and the back action.
// With follow, the screen takes the window's size whenever it changes (lantai_web_resize).
void web_setup_page(int width, int height, int follow);
// The browser's file chooser for novels; what is chosen arrives as dropped files do.
void web_choose_files();
// Whether the small face the page loaded has the Simplified script's forms.
int web_core_has_simplified_forms();
// The address of one of the page's files by its plain name (its versioned name), malloc'd.
char* web_file_url(const char* name);
// Mounts the data folder from IndexedDB and calls lantai_web_start when its contents are read.
void web_mount_data(const char* dir);
void web_present(const uint8_t* pixels, int bytes);
// A CSS brightness filter over the canvas; negative: none.
void web_set_brightness(float brightness);
// What window.lantai tells the tests.
void web_frame_done(int frames, double workMs);
void web_screen_shown(const char* name);
void web_more_font_state(const char* state);
void web_font_pieces(int loaded, int coming);
// Writes the data folder back at once.
void web_save_now();
void web_drop_freed();
void web_show_closed();
// The page's input element over the app's text entry (canvas pixels), or hidden when shown is 0; text is
// set into it when setText, and it takes the keyboard when focus.
void web_setup_text_entry();
void web_text_entry(int shown, float x, float y, float width, float height, const char* text, int setText,
                    int focus);
}

namespace lantai {

namespace {

constexpr const char* kCanvas = "#canvas";
constexpr const char* kDataDir = "/data";
// The small face the page loaded before the program started, in the forms of the script it foresaw.
constexpr const char* kCoreFont = "/fonts/lantai-core.otf";
// The small face with the forms of both scripts: the page's file, and where it is kept once fetched.
constexpr const char* kSimplifiedCoreFile = "fonts/lantai-core-hans.otf";
constexpr const char* kSimplifiedCoreFont = "/fonts/lantai-core-hans.otf";
// The page's file with the table of pieces, fetched once the first frame is up.
constexpr const char* kPiecesTable = "fonts/pieces.txt";
constexpr const char* kPiecesDir = "/fonts/pieces";
// Pieces on their way at once, and the wait before a piece that failed is fetched again.
constexpr int kPiecesAtOnce = 4;
constexpr double kPieceRetryMs = 5000;

struct Page {
  LaunchOptions options;
  bool sizeGiven = false;  // the address's size=WxH: the screen keeps it
  HostInput input;
  FrameClock clock;
  bool mouseDown = false;
  float brightness = -2;  // what the CSS filter shows now
  std::string screen;
  bool stopped = false;  // quit, or the data folder went to another tab
};

Page& page() {
  static Page p;
  return p;
}

std::string takeString(char* p) {
  std::string s = p ? p : "";
  std::free(p);
  return s;
}

// Fetches one of the page's files by its plain name into memory; done is called either way.
void fetchPageFile(const char* name, void (*done)(emscripten_fetch_t*), void* userData = nullptr) {
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.onsuccess = done;
  attr.onerror = done;
  attr.userData = userData;
  emscripten_fetch(&attr, takeString(web_file_url(name)).c_str());
}

std::string urlDecode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// CSS pixels on the canvas element to canvas pixels.
Vec2 toCanvas(double x, double y) {
  double cssW = 0, cssH = 0;
  emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
  const LaunchOptions& o = page().options;
  const double sx = cssW > 0 ? o.width / cssW : 1;
  const double sy = cssH > 0 ? o.height / cssH : 1;
  return {static_cast<float>(x * sx), static_cast<float>(y * sy)};
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void*) {
  if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
  Page& pg = page();
  Vec2 p = toCanvas(e->targetX, e->targetY);
  switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
      pg.mouseDown = true;
      pg.input.pointer(InputEvent::Kind::PointerDown, p);
      break;
    case EMSCRIPTEN_EVENT_MOUSEUP:
    case EMSCRIPTEN_EVENT_MOUSELEAVE:  // a press dragged off the canvas ends where it left
      if (!pg.mouseDown) return EM_FALSE;
      pg.mouseDown = false;
      pg.input.pointer(InputEvent::Kind::PointerUp, p);
      break;
    default:
      pg.input.pointer(InputEvent::Kind::PointerMove, p);
      break;
  }
  return EM_TRUE;
}

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void*) {
  const HostInput::Touch phase = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? HostInput::Touch::Start
                                 : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? HostInput::Touch::Move
                                                                      : HostInput::Touch::End;
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (t.isChanged) page().input.finger(t.identifier, phase, toCanvas(t.targetX, t.targetY));
  }
  // Handled here: no scrolling, zooming or mouse events made from the touch.
  return EM_TRUE;
}

bool mapKey(const char* key, KeyCode& out) {
  struct Entry {
    const char* name;
    KeyCode code;
  };
  static const Entry keys[] = {{"Escape", KeyCode::Escape},     {"Backspace", KeyCode::Escape},
                               {"GoBack", KeyCode::Escape},     {"ArrowLeft", KeyCode::Left},
                               {"ArrowRight", KeyCode::Right},  {"ArrowUp", KeyCode::Up},
                               {"ArrowDown", KeyCode::Down},    {"PageUp", KeyCode::PageUp},
                               {"PageDown", KeyCode::PageDown}, {" ", KeyCode::Space}};
  for (const Entry& k : keys)
    if (std::strcmp(key, k.name) == 0) {
      out = k.code;
      return true;
    }
  return false;
}

// Enter and the reader's shortcuts Ctrl+F and Ctrl+D (the browser's own find and bookmark are not the
// page's to take elsewhere).
bool mapTextKey(const char* key, bool ctrl, KeyCode& out) {
  if (std::strcmp(key, "Enter") == 0)
    out = KeyCode::Enter;
  else if (ctrl && (std::strcmp(key, "f") == 0 || std::strcmp(key, "F") == 0))
    out = KeyCode::CtrlF;
  else if (ctrl && (std::strcmp(key, "d") == 0 || std::strcmp(key, "D") == 0))
    out = KeyCode::CtrlD;
  else
    return false;
  return true;
}

// The input element's state as the page last had it from here.
struct TextEntrySync {
  bool shown = false;
  Rect rect;
  uint64_t revision = 0;
};

void syncTextEntry() {
  static TextEntrySync last;
  const bool shown = TextInput::shown();
  const bool focus = TextInput::takeFocusRequest();
  const bool setText = TextInput::revision() != last.revision;
  if (shown == last.shown && !focus && !setText && (!shown || TextInput::rect() == last.rect)) return;
  const Rect& r = TextInput::rect();
  web_text_entry(shown ? 1 : 0, r.x, r.y, r.width, r.height, TextInput::text().c_str(), setText ? 1 : 0,
                 shown && focus ? 1 : 0);
  last = {shown, r, TextInput::revision()};
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void*) {
  KeyCode k;
  if (!mapTextKey(e->key, e->ctrlKey, k) && !mapKey(e->key, k)) return EM_FALSE;
  page().input.key(k, type == EMSCRIPTEN_EVENT_KEYDOWN, e->repeat);
  return EM_TRUE;
}

EM_BOOL onWheel(int, const EmscriptenWheelEvent* e, void*) {
  // In notches, as the window host reports them: about 100 pixels or 3 lines a notch.
  double notches = e->deltaY;
  if (e->deltaMode == DOM_DELTA_PIXEL)
    notches /= 100.0;
  else if (e->deltaMode == DOM_DELTA_LINE)
    notches /= 3.0;
  page().input.wheel(static_cast<float>(notches));
  return EM_TRUE;
}

// The rest of the font, in pieces fetched each when a text first needs one of its code points; the
// pieces a draw asks for go before those the chapter's glyphs being prepared asked for.
struct FontPieces {
  enum class State { Unasked, Queued, Loading, Loaded, Failed };
  struct Piece {
    std::string name;  // the page's file (fonts/lantai-piece-NN.otf)
    State state = State::Unasked;
    bool asked = false;  // a text needed it (not only fetched ahead)
  };
  struct Range {
    char32_t lo, hi;
    int piece;
  };
  std::vector<Piece> pieces;
  std::vector<Range> ranges;  // by lo
  std::deque<int> queue;
  int loading = 0;
  int loaded = 0;
  bool failed = false;
  // The table arrives after the first frame; what texts ask for before then waits here, in order, with
  // whether a draw asked for it.
  enum class Table { Unasked, Loading, Loaded };
  Table table = Table::Unasked;
  std::vector<std::pair<char32_t, bool>> early;
  std::unordered_map<char32_t, size_t> earlyAt;
};

FontPieces& fontPieces() {
  static FontPieces p;
  return p;
}

// What the tests read: the pieces texts asked for (those only fetched ahead are not counted).
void showPieceState() {
  const FontPieces& fp = fontPieces();
  int loaded = 0, coming = fp.early.empty() ? 0 : 1;
  bool failed = false;
  for (const FontPieces::Piece& p : fp.pieces) {
    if (!p.asked) continue;
    loaded += p.state == FontPieces::State::Loaded ? 1 : 0;
    coming += p.state == FontPieces::State::Queued || p.state == FontPieces::State::Loading ? 1 : 0;
    failed = failed || p.state == FontPieces::State::Failed;
  }
  web_more_font_state(coming > 0 ? "loading" : failed ? "failed" : loaded > 0 ? "ready" : "none");
  web_font_pieces(loaded, coming);
}

void fetchPieces();

void onPiece(emscripten_fetch_t* f) {
  FontPieces& fp = fontPieces();
  const int n = static_cast<int>(reinterpret_cast<intptr_t>(f->userData));
  FontPieces::Piece& piece = fp.pieces[static_cast<size_t>(n)];
  const bool ok = f->status == 200 && f->numBytes > 0;
  const std::string path = std::string(kPiecesDir) + "/" + std::to_string(n) + ".otf";
  if (ok) {
    std::ofstream out(path, std::ios::binary);
    out.write(f->data, static_cast<std::streamsize>(f->numBytes));
  }
  emscripten_fetch_close(f);
  --fp.loading;
  try {
    if (!ok) throw std::runtime_error("the server did not send it");
    GlyphCache::addFallback(Font::load(path));
    piece.state = FontPieces::State::Loaded;
    ++fp.loaded;
    Log::info("Font: piece {0} is loaded", piece.name);
  } catch (const std::exception& e) {
    piece.state = FontPieces::State::Failed;
    fp.failed = true;
    Log::error("Font: cannot load piece {0} ({1}); trying again", piece.name, e.what());
    emscripten_set_timeout(
        [](void* data) {
          FontPieces& fp = fontPieces();
          const int n = static_cast<int>(reinterpret_cast<intptr_t>(data));
          fp.pieces[static_cast<size_t>(n)].state = FontPieces::State::Queued;
          fp.queue.push_back(n);
          fp.failed = false;
          fetchPieces();
        },
        kPieceRetryMs, reinterpret_cast<void*>(static_cast<intptr_t>(n)));
  }
  fetchPieces();
}

void fetchPieces() {
  FontPieces& fp = fontPieces();
  while (fp.loading < kPiecesAtOnce && !fp.queue.empty()) {
    const int n = fp.queue.front();
    fp.queue.pop_front();
    fp.pieces[static_cast<size_t>(n)].state = FontPieces::State::Loading;
    ++fp.loading;
    fetchPageFile(fp.pieces[static_cast<size_t>(n)].name.c_str(), onPiece,
                  reinterpret_cast<void*>(static_cast<intptr_t>(n)));
  }
  showPieceState();
}

// Whether the code point's piece is on its way; asks for it the first time. Before the table is there,
// every code point the core face lacks may be in a piece: it waits for the table.
// `drawn`: a draw asks for it, and it goes before what the chapter's glyphs being prepared asked for.
bool askPiece(char32_t cp, bool drawn) {
  FontPieces& fp = fontPieces();
  if (fp.table != FontPieces::Table::Loaded) {
    const auto [at, fresh] = fp.earlyAt.try_emplace(cp, fp.early.size());
    if (fresh) {
      fp.early.emplace_back(cp, drawn);
      showPieceState();
    } else if (drawn) {
      fp.early[at->second].second = true;
    }
    return true;
  }
  auto it = std::upper_bound(fp.ranges.begin(), fp.ranges.end(), cp,
                             [](char32_t c, const FontPieces::Range& r) { return c < r.lo; });
  if (it == fp.ranges.begin() || cp > std::prev(it)->hi) return false;
  const int n = std::prev(it)->piece;
  FontPieces::Piece& piece = fp.pieces[static_cast<size_t>(n)];
  const bool first = !piece.asked;
  piece.asked = true;
  switch (piece.state) {
    case FontPieces::State::Unasked:
      piece.state = FontPieces::State::Queued;
      if (drawn)
        fp.queue.push_front(n);
      else
        fp.queue.push_back(n);
      fetchPieces();
      return true;
    case FontPieces::State::Queued:
      // Fetched ahead, and still waiting its turn: a draw needs it now.
      if (drawn && fp.queue.front() != n) {
        fp.queue.erase(std::find(fp.queue.begin(), fp.queue.end(), n));
        fp.queue.push_front(n);
      }
      if (first) showPieceState();
      return true;
    case FontPieces::State::Loaded:
      return false;  // arrived without it: no piece has it
    default:
      if (first) showPieceState();
      return true;
  }
}

bool pieceComing(char32_t cp) {
  return askPiece(cp, GuiEvent::current().type == EventType::Repaint);
}

// The table of pieces: one a line, the file, then its ranges of code points in hex, each as the gap from
// the end of the one before (from 0) and, after a '+', how many more code points it holds.
void readPieceTable(const std::string& text) {
  FontPieces& fp = fontPieces();
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string name, range;
    if (!(words >> name)) continue;
    const int n = static_cast<int>(fp.pieces.size());
    fp.pieces.push_back({name});
    char32_t end = 0;
    while (words >> range) {
      const size_t plus = range.find('+');
      const auto lo = end + static_cast<char32_t>(std::stoul(range.substr(0, plus), nullptr, 16));
      const auto hi = plus == std::string::npos
                          ? lo
                          : lo + static_cast<char32_t>(std::stoul(range.substr(plus + 1), nullptr, 16));
      fp.ranges.push_back({lo, hi, n});
      end = hi;
    }
  }
  std::sort(fp.ranges.begin(), fp.ranges.end(),
            [](const FontPieces::Range& a, const FontPieces::Range& b) { return a.lo < b.lo; });
}

void fetchPieceTable();

void onPieceTable(emscripten_fetch_t* f) {
  FontPieces& fp = fontPieces();
  const bool ok = f->status == 200 && f->numBytes > 0;
  const std::string text = ok ? std::string(f->data, static_cast<size_t>(f->numBytes)) : std::string();
  emscripten_fetch_close(f);
  if (ok) {
    try {
      readPieceTable(text);
    } catch (const std::exception& e) {
      fp.pieces.clear();
      fp.ranges.clear();
      Log::error("Font: the table of pieces cannot be read ({0})", e.what());
    }
  }
  if (fp.pieces.empty()) {
    Log::error("Font: no table of pieces from {0}; trying again", kPiecesTable);
    emscripten_set_timeout(
        [](void*) {
          fontPieces().table = FontPieces::Table::Unasked;
          fetchPieceTable();
        },
        kPieceRetryMs, nullptr);
    return;
  }
  fp.table = FontPieces::Table::Loaded;
  Log::info("Font: {0} pieces in the table", fp.pieces.size());
  // What was asked meanwhile, as it would have been asked with the table there.
  std::vector<std::pair<char32_t, bool>> early;
  early.swap(fp.early);
  fp.earlyAt.clear();
  for (const auto& [cp, drawn] : early) askPiece(cp, drawn);
  // The characters nearly every page has come next, before a text asks for them.
  for (size_t n = 0; n < fp.pieces.size(); ++n) {
    FontPieces::Piece& piece = fp.pieces[n];
    if (piece.state == FontPieces::State::Unasked &&
        piece.name.find("/lantai-common-") != std::string::npos) {
      piece.state = FontPieces::State::Queued;
      fp.queue.push_back(static_cast<int>(n));
    }
  }
  fetchPieces();
}

void fetchPieceTable() {
  FontPieces& fp = fontPieces();
  if (fp.table != FontPieces::Table::Unasked) return;
  fp.table = FontPieces::Table::Loading;
  fetchPageFile(kPiecesTable, onPieceTable);
}

void present(Canvas& canvas) {
  const Image& image = canvas.image();
  web_present(image.pixels(), image.width() * image.height() * 4);
}

// Checked every frame, not only when one is presented: a brightness change need not change the drawing.
void syncBrightness() {
  Page& pg = page();
  const float b = JavaBridge::windowBrightness();
  if (b != pg.brightness) {
    pg.brightness = b;
    web_set_brightness(b < 0 ? -1.0f : std::clamp(b, 0.0f, 1.0f));
  }
}

void stop() {
  if (page().stopped) return;
  page().stopped = true;
  emscripten_cancel_main_loop();
  Launcher::shutdown();
  web_save_now();
  web_show_closed();
}

void frame() {
  Page& pg = page();
  const double now = emscripten_get_now();
  // The app's target frame rate, as the window host keeps it: a frame comes early by less than 2 ms.
  const int fps = Runtime::targetFrameRate();
  if (pg.clock.started() && fps > 0 && now - pg.clock.lastMs() < 1000.0 / fps - 2.0) return;
  pg.input.runFrame(pg.clock.tick(now));
  syncBrightness();
  syncTextEntry();
  if (Runtime::currentScreen() != pg.screen) {
    pg.screen = Runtime::currentScreen();
    web_screen_shown(pg.screen.c_str());
  }
  web_frame_done(static_cast<int>(Runtime::frameCount()), emscripten_get_now() - now);
  // The table of the font's pieces once the first frame is up: the first screen draws from the core face.
  fetchPieceTable();
  if (Runtime::quitRequested()) stop();
}

void fetchSimplifiedCore();

void startPage() {
  Page& pg = page();
  web_setup_page(pg.options.width, pg.options.height, pg.sizeGiven ? 0 : 1);
  web_setup_text_entry();
  FileDrop::setChooser([] { web_choose_files(); });
  std::error_code ec;
  std::filesystem::create_directories(kPiecesDir, ec);
  GlyphCache::setPieceSource(pieceComing);
  Runtime::setPresentHook(present);

  emscripten_set_mousedown_callback(kCanvas, nullptr, EM_FALSE, onMouse);
  emscripten_set_mouseup_callback(kCanvas, nullptr, EM_FALSE, onMouse);
  emscripten_set_mousemove_callback(kCanvas, nullptr, EM_FALSE, onMouse);
  emscripten_set_mouseleave_callback(kCanvas, nullptr, EM_FALSE, onMouse);
  emscripten_set_touchstart_callback(kCanvas, nullptr, EM_FALSE, onTouch);
  emscripten_set_touchmove_callback(kCanvas, nullptr, EM_FALSE, onTouch);
  emscripten_set_touchend_callback(kCanvas, nullptr, EM_FALSE, onTouch);
  emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_FALSE, onTouch);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onKey);
  emscripten_set_wheel_callback(kCanvas, nullptr, EM_FALSE, onWheel);

  Runtime::startFirstScreen(ScreenRegistry::first());
  Log::info("Page {0}x{1}", pg.options.width, pg.options.height);
  emscripten_set_main_loop(frame, 0, 0);
}

void onSimplifiedCore(emscripten_fetch_t* f) {
  const bool ok = f->status == 200 && f->numBytes > 0;
  if (ok) {
    std::ofstream out(kSimplifiedCoreFont, std::ios::binary);
    out.write(f->data, static_cast<std::streamsize>(f->numBytes));
  }
  emscripten_fetch_close(f);
  try {
    if (!ok) throw std::runtime_error("the server did not send it");
    Font::setDefaultFont(Font::load(kSimplifiedCoreFont));
    AppConfig::set("font", kSimplifiedCoreFont);
  } catch (const std::exception& e) {
    Log::error("Font: cannot load {0} ({1}); trying again", kSimplifiedCoreFile, e.what());
    emscripten_set_timeout([](void*) { fetchSimplifiedCore(); }, kPieceRetryMs, nullptr);
    return;
  }
  Log::info("Font: the small face with the Simplified forms is loaded");
  startPage();
}

void fetchSimplifiedCore() {
  fetchPageFile(kSimplifiedCoreFile, onSimplifiedCore);
}

}  // namespace

LaunchOptions WebHost::optionsFromPage() {
  LaunchOptions o;
  o.width = std::clamp(web_default_width(), 16, 16384);
  o.height = std::clamp(web_default_height(), 16, 16384);
  o.dataDir = kDataDir;
  // The log goes to the browser's console: a log file in the data folder would be written back to
  // IndexedDB whole, every second, and grow without end.
  o.openLogFile = false;
  o.resourcesDir = "/resources";
  o.overrides.emplace_back("font", kCoreFont);
  const std::string origin = takeString(web_origin());
  if (!origin.empty() && origin != "null") o.overrides.emplace_back("bookServerUrl", origin);
  // The address's own settings: the same flags as the command line, without their dashes.
  std::vector<std::string> args;
  std::string query = takeString(web_query());
  if (!query.empty() && query[0] == '?') query.erase(0, 1);
  size_t start = 0;
  while (start < query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    std::string part = query.substr(start, end - start);
    start = end + 1;
    const size_t eq = part.find('=');
    const std::string key = urlDecode(part.substr(0, eq));
    const std::string value = eq == std::string::npos ? "" : urlDecode(part.substr(eq + 1));
    if (key == "size" || key == "language" || key == "set" || key == "open") {
      args.push_back("--" + key);
      args.push_back(value);
    }
  }
  try {
    LaunchOptions given = Launcher::parseArguments(args);
    for (const std::string& a : args) {
      if (a == "--size") {
        o.width = given.width;
        o.height = given.height;
        page().sizeGiven = true;
      }
    }
    if (!given.language.empty()) o.language = given.language;
    o.overrides.insert(o.overrides.end(), given.overrides.begin(), given.overrides.end());
  } catch (const std::exception& e) {
    Log::error("Page address: {0}", e.what());
  }
  return o;
}

void WebHost::run(const LaunchOptions& options) {
  page().options = options;
  web_mount_data(kDataDir);
}

}  // namespace lantai

extern "C" {

// The data folder is read: configure and enter the first screen.
EMSCRIPTEN_KEEPALIVE void lantai_web_start() {
  using namespace lantai;
  try {
    Launcher::configure(page().options);
  } catch (const std::exception& e) {
    Log::error("{0}", e.what());
  }
  // The page loaded the small face in the forms of the script it foresaw; a page of a book in Simplified
  // characters takes the face with their forms, so the reader waits for it when the page foresaw wrong.
  if (Runtime::deviceLanguage() == "ChineseSimplified" && !web_core_has_simplified_forms())
    fetchSimplifiedCore();
  else
    startPage();
}

// A file dropped on the page, copied into the memory file system: freed there once it is imported or refused.
EMSCRIPTEN_KEEPALIVE void lantai_web_drop(const char* path) {
  const std::string p = path;
  lantai::FileDrop::deliver({p, {}, {}, [p](const lantai::FileDrop::Outcome&) {
                               std::error_code ec;
                               std::filesystem::remove_all(std::filesystem::path(p).parent_path(), ec);
                               web_drop_freed();
                             }});
}

// A file the page would not copy (too large, a name no file can have); name is the name it came with.
EMSCRIPTEN_KEEPALIVE void lantai_web_drop_refused(const char* name, const char* why) {
  lantai::FileDrop::deliver({name, {}, why, {}});
}

EMSCRIPTEN_KEEPALIVE double lantai_web_drop_limit() {
  return static_cast<double>(lantai::FileDrop::sizeLimit());
}

// Another tab takes the data folder over: the app stops here and its settings go into the folder, which the
// page writes back before it lets the other tab have it.
EMSCRIPTEN_KEEPALIVE void lantai_web_yield() {
  lantai::Page& pg = lantai::page();
  if (pg.stopped) return;
  pg.stopped = true;
  emscripten_cancel_main_loop();
  lantai::Launcher::shutdown();
  lantai::Log::info("The data folder is another tab's now; this one stopped");
}

// The browser's back action on the reading screen (the page keeps a history entry only there).
EMSCRIPTEN_KEEPALIVE void lantai_web_back() {
  lantai::page().input.keyPress(lantai::KeyCode::Back);
}

// The window changed size (a phone turned): the screen follows, in device pixels.
EMSCRIPTEN_KEEPALIVE void lantai_web_resize(int width, int height) {
  using namespace lantai;
  Page& pg = page();
  if (pg.stopped) return;
  pg.options.width = std::clamp(width, 16, 16384);
  pg.options.height = std::clamp(height, 16, 16384);
  Runtime::resizeScreen(pg.options.width, pg.options.height);
  Log::info("Page {0}x{1}", pg.options.width, pg.options.height);
}

// The page is hidden or left: the settings in memory go to the data folder before it is written back.
EMSCRIPTEN_KEEPALIVE void lantai_web_flush() {
  try {
    lantai::SettingsStore::flush();
  } catch (const std::exception& e) {
    lantai::Log::error("Settings could not be saved : {0}", e.what());
  }
}

// The input element's whole value after an edit (typing, an input method's composition, a paste).
EMSCRIPTEN_KEEPALIVE void lantai_web_text(const char* value) {
  lantai::page().input.text(value ? value : "", true);
}

// A key the input element passes on: Enter, Escape, the arrows and the shortcuts (its other keys edit it).
EMSCRIPTEN_KEEPALIVE void lantai_web_key(const char* key, int ctrl) {
  lantai::KeyCode k;
  if (lantai::mapTextKey(key, ctrl != 0, k) || lantai::mapKey(key, k)) lantai::page().input.keyPress(k);
}

}  // extern "C"
