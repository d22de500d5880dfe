#include "platform/hosts/web/WebHost.h"

#include <emscripten.h>
#include <emscripten/fetch.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/AppConfig.h"
#include "base/Log.h"
#include "platform/FileDrop.h"
#include "platform/FontMetrics.h"
#include "platform/JavaBridge.h"
#include "platform/Runtime.h"
#include "platform/ScreenSwitch.h"
#include "platform/render/Canvas.h"
#include "platform/render/GlyphCache.h"

namespace lantai {

namespace {

constexpr const char* kCanvas = "#canvas";
constexpr const char* kDataDir = "/data";
constexpr const char* kCoreFont = "/fonts/lantai-core.otf";
constexpr const char* kMoreFontUrl = "lantai-more.otf";
constexpr const char* kMoreFontFile = "/fonts/lantai-more.otf";
// Wait before fetching the rest of the font again after a failure.
constexpr double kMoreFontRetryMs = 5000;

struct Page {
  LaunchOptions options;
  std::vector<InputEvent> events;
  double lastFrame = 0;
  bool fingerDown = false;
  int finger = 0;
  bool mouseDown = false;
  float brightness = -2;  // what the CSS filter shows now
  std::string screen;
};

Page& page() {
  static Page p;
  return p;
}

// clang-format off
// The page's address query, as given (with its leading '?').
EM_JS(char*, web_query, (), {
  var s = window.location.search || "";
  var n = lengthBytesUTF8(s) + 1;
  var p = _malloc(n);
  stringToUTF8(s, p, n);
  return p;
});

EM_JS(char*, web_origin, (), {
  var s = window.location.origin || "";
  var n = lengthBytesUTF8(s) + 1;
  var p = _malloc(n);
  stringToUTF8(s, p, n);
  return p;
});

// The screen in device pixels.
EM_JS(int, web_default_width, (), {
  return Math.round(window.innerWidth * (window.devicePixelRatio || 1));
});
EM_JS(int, web_default_height, (), {
  return Math.round(window.innerHeight * (window.devicePixelRatio || 1));
});

// Sizes the canvas, keeps its shown size fitted to the window, and sets up the state tests read.
EM_JS(void, web_setup_page, (int width, int height), {
  var canvas = document.getElementById("canvas");
  canvas.width = width;
  canvas.height = height;
  Module.lantaiCtx = canvas.getContext("2d", {alpha: false});
  Module.lantaiImage = Module.lantaiCtx.createImageData(width, height);
  function fit() {
    var scale = Math.min(window.innerWidth / width, window.innerHeight / height);
    canvas.style.width = (width * scale) + "px";
    canvas.style.height = (height * scale) + "px";
  }
  window.addEventListener("resize", fit);
  fit();
  window.lantai = {
    frames: 0,
    screen: "",
    firstFrameOf: {},
    frameMs: 0,
    worstFrameMs: 0,
    syncs: 0,
    moreFont: "none",
    frameLog: null,
    resetWorst: function() { window.lantai.worstFrameMs = 0; }
  };
  // Files dropped on the page go to the app's drop handler, from a folder of their own.
  document.addEventListener("dragover", function(e) { e.preventDefault(); });
  document.addEventListener("drop", function(e) {
    e.preventDefault();
    var files = e.dataTransfer ? e.dataTransfer.files : [];
    for (var i = 0; i < files.length; ++i) {
      (function(file) {
        file.arrayBuffer().then(function(bytes) {
          var dir = "/dropped";
          if (!FS.analyzePath(dir).exists) FS.mkdir(dir);
          var path = dir + "/" + (file.name.split("/").join("_") || "dropped");
          FS.writeFile(path, new Uint8Array(bytes));
          var n = lengthBytesUTF8(path) + 1;
          var p = _malloc(n);
          stringToUTF8(path, p, n);
          _lantai_web_drop(p);
          _free(p);
        });
      })(files[i]);
    }
  });
  // The browser's back action is the app's back key; a history entry of our own catches it.
  history.pushState({lantai: 1}, "");
  window.addEventListener("popstate", function() {
    _lantai_web_back();
    history.pushState({lantai: 1}, "");
  });
});

// The data folder in IndexedDB: read once before the app starts, written back every second and when the
// page is hidden.
EM_JS(void, web_mount_data, (const char* dir), {
  var path = UTF8ToString(dir);
  FS.mkdir(path);
  FS.mount(IDBFS, {}, path);
  var syncing = false;
  var again = false;
  function save() {
    if (syncing) {
      again = true;
      return;
    }
    syncing = true;
    FS.syncfs(false, function(err) {
      syncing = false;
      if (err) console.error("lantai: cannot write the data folder: " + err);
      else if (window.lantai) window.lantai.syncs++;
      if (again) {
        again = false;
        save();
      }
    });
  }
  Module.lantaiSave = save;
  FS.syncfs(true, function(err) {
    if (err) console.error("lantai: cannot read the data folder: " + err);
    setInterval(save, 1000);
    document.addEventListener("visibilitychange", function() {
      if (document.visibilityState === "hidden") save();
    });
    window.addEventListener("pagehide", save);
    _lantai_web_start();
  });
});

EM_JS(void, web_present, (const uint8_t* pixels, int bytes), {
  var image = Module.lantaiImage;
  image.data.set(HEAPU8.subarray(pixels, pixels + bytes));
  Module.lantaiCtx.putImageData(image, 0, 0);
});

EM_JS(void, web_set_brightness, (float b), {
  document.getElementById("canvas").style.filter = b < 0 ? "" : "brightness(" + b + ")";
});

EM_JS(void, web_frame_done, (int frames, double workMs), {
  var s = window.lantai;
  s.frames = frames;
  s.frameMs = workMs;
  if (workMs > s.worstFrameMs) s.worstFrameMs = workMs;
  if (s.frameLog) s.frameLog.push(workMs);
});

EM_JS(void, web_screen_shown, (const char* name), {
  var s = window.lantai;
  s.screen = UTF8ToString(name);
  if (!(s.screen in s.firstFrameOf)) s.firstFrameOf[s.screen] = performance.now();
});

EM_JS(void, web_more_font_state, (const char* state), {
  window.lantai.moreFont = UTF8ToString(state);
});

EM_JS(void, web_save_now, (), {
  if (Module.lantaiSave) Module.lantaiSave();
});

EM_JS(void, web_show_closed, (), {
  var canvas = document.getElementById("canvas");
  canvas.style.display = "none";
  var p = document.createElement("p");
  p.textContent = "Lantai \u5df2\u95dc\u9589 \u00b7 reload the page to read again";
  document.body.appendChild(p);
});
// clang-format on

std::string takeString(char* p) {
  std::string s = p ? p : "";
  std::free(p);
  return s;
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

void queue(InputEvent::Kind kind, Vec2 p) {
  page().events.push_back({kind, p});
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void*) {
  if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
  Page& pg = page();
  Vec2 p = toCanvas(e->targetX, e->targetY);
  switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
      pg.mouseDown = true;
      queue(InputEvent::Kind::PointerDown, p);
      break;
    case EMSCRIPTEN_EVENT_MOUSEUP:
      if (!pg.mouseDown) return EM_FALSE;
      pg.mouseDown = false;
      queue(InputEvent::Kind::PointerUp, p);
      break;
    case EMSCRIPTEN_EVENT_MOUSELEAVE:
      // A press dragged off the canvas ends where it left.
      if (!pg.mouseDown) return EM_FALSE;
      pg.mouseDown = false;
      queue(InputEvent::Kind::PointerUp, p);
      break;
    default:
      queue(InputEvent::Kind::PointerMove, p);
      break;
  }
  return EM_TRUE;
}

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void*) {
  Page& pg = page();
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (!t.isChanged) continue;
    // The first finger down is the primary pointer until it lifts.
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART && !pg.fingerDown) {
      pg.fingerDown = true;
      pg.finger = t.identifier;
    } else if (!pg.fingerDown || t.identifier != pg.finger) {
      continue;
    }
    Vec2 p = toCanvas(t.targetX, t.targetY);
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
      queue(InputEvent::Kind::PointerDown, p);
    } else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
      queue(InputEvent::Kind::PointerMove, p);
    } else {
      pg.fingerDown = false;
      queue(InputEvent::Kind::PointerUp, p);
    }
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

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void*) {
  KeyCode k;
  if (!mapKey(e->key, k)) return EM_FALSE;
  if (type == EMSCRIPTEN_EVENT_KEYDOWN && e->repeat && k == KeyCode::Escape) return EM_TRUE;
  page().events.push_back(
      {type == EMSCRIPTEN_EVENT_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp, {}, k});
  return EM_TRUE;
}

EM_BOOL onWheel(int, const EmscriptenWheelEvent* e, void*) {
  // In notches, as the window host reports them: about 100 pixels or 3 lines a notch.
  double notches = e->deltaY;
  if (e->deltaMode == DOM_DELTA_PIXEL)
    notches /= 100.0;
  else if (e->deltaMode == DOM_DELTA_LINE)
    notches /= 3.0;
  InputEvent ev{InputEvent::Kind::Wheel};
  ev.wheel = static_cast<float>(notches);  // towards the user: content moves up
  page().events.push_back(ev);
  return EM_TRUE;
}

void startMoreFont();

void onMoreFont(emscripten_fetch_t* f) {
  const bool ok = f->status == 200 && f->numBytes > 0;
  if (ok) {
    std::ofstream out(kMoreFontFile, std::ios::binary);
    out.write(f->data, static_cast<std::streamsize>(f->numBytes));
  }
  emscripten_fetch_close(f);
  try {
    if (!ok) throw std::runtime_error("the server did not send it");
    GlyphCache::setFallback(Font::load(kMoreFontFile));
    web_more_font_state("ready");
    Log::info("Font: the rest of the ideographs is loaded");
  } catch (const std::exception& e) {
    web_more_font_state("failed");
    Log::error("Font: cannot load the rest of the ideographs ({0}); trying again", e.what());
    emscripten_set_timeout([](void*) { GlyphCache::announceFallback(startMoreFont); }, kMoreFontRetryMs,
                           nullptr);
  }
}

void startMoreFont() {
  web_more_font_state("loading");
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.onsuccess = onMoreFont;
  attr.onerror = onMoreFont;
  emscripten_fetch(&attr, kMoreFontUrl);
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
  emscripten_cancel_main_loop();
  Runtime::setPresentHook(nullptr);
  Runtime::shutdown();
  JavaBridge::shutdown();
  web_save_now();
  web_show_closed();
}

void frame() {
  Page& pg = page();
  const double now = emscripten_get_now();
  // The app's target frame rate, as the window host keeps it: a frame comes early by less than 2 ms.
  const int fps = Runtime::targetFrameRate();
  if (pg.lastFrame > 0 && fps > 0 && now - pg.lastFrame < 1000.0 / fps - 2.0) return;
  const float dt = pg.lastFrame > 0 ? std::min(static_cast<float>((now - pg.lastFrame) / 1000.0), 1.0f / 3.0f)
                                    : 1.0f / 60.0f;
  pg.lastFrame = now;
  std::vector<InputEvent> events = std::move(pg.events);
  pg.events.clear();
  Runtime::frame(dt, events);
  syncBrightness();
  if (Runtime::currentScreen() != pg.screen) {
    pg.screen = Runtime::currentScreen();
    web_screen_shown(pg.screen.c_str());
  }
  web_frame_done(static_cast<int>(Runtime::frameCount()), emscripten_get_now() - now);
  if (Runtime::quitRequested()) stop();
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
  Page& pg = page();
  try {
    Runtime::reset();
    Launcher::configure(pg.options);
  } catch (const std::exception& e) {
    Log::error("{0}", e.what());
  }
  web_setup_page(pg.options.width, pg.options.height);
  GlyphCache::announceFallback(startMoreFont);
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

EMSCRIPTEN_KEEPALIVE void lantai_web_drop(const char* path) {
  lantai::FileDrop::deliver(path);
}

EMSCRIPTEN_KEEPALIVE void lantai_web_back() {
  lantai::page().events.push_back({lantai::InputEvent::Kind::KeyDown, {}, lantai::KeyCode::Escape});
  lantai::page().events.push_back({lantai::InputEvent::Kind::KeyUp, {}, lantai::KeyCode::Escape});
}

}  // extern "C"
