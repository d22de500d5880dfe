#include "platform/hosts/sdl/WindowHost.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "base/Log.h"
#include "platform/FileDrop.h"
#include "platform/JavaBridge.h"
#include "platform/Runtime.h"
#include "platform/ScreenSwitch.h"
#include "platform/render/Canvas.h"

namespace lantai {

namespace {

bool mapKey(SDL_Keycode sym, KeyCode& out) {
  switch (sym) {
    case SDLK_ESCAPE:
    case SDLK_BACKSPACE:
    case SDLK_AC_BACK:
      out = KeyCode::Escape;
      return true;
    case SDLK_LEFT:
      out = KeyCode::Left;
      return true;
    case SDLK_RIGHT:
      out = KeyCode::Right;
      return true;
    case SDLK_UP:
      out = KeyCode::Up;
      return true;
    case SDLK_DOWN:
      out = KeyCode::Down;
      return true;
    case SDLK_PAGEUP:
      out = KeyCode::PageUp;
      return true;
    case SDLK_PAGEDOWN:
      out = KeyCode::PageDown;
      return true;
    case SDLK_SPACE:
      out = KeyCode::Space;
      return true;
    default:
      return false;
  }
}

struct Sdl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  ~Sdl() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

}  // namespace

bool WindowHost::displayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

int WindowHost::run(const LaunchOptions& options, std::string& error) {
  // Touch is handled as touch; no mouse events are made from it (they would double every press).
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return kNoDisplay;
  }
  Sdl sdl;
  const int w = options.width;
  const int h = options.height;

  // Scale the window down to fit the display; the canvas keeps the requested size.
  SDL_Rect usable{0, 0, w, h};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, w, h};
  double scale = std::min({1.0, usable.w * 0.95 / w, usable.h * 0.95 / h});
  int ww = std::max(1, static_cast<int>(w * scale));
  int wh = std::max(1, static_cast<int>(h * scale));
  sdl.window = SDL_CreateWindow("Lantai", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww, wh,
                                SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
  if (!sdl.window) {
    error = SDL_GetError();
    return kNoDisplay;
  }
  sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_ACCELERATED);
  if (!sdl.renderer) sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_SOFTWARE);
  if (!sdl.renderer) {
    error = SDL_GetError();
    return kNoDisplay;
  }
  // Mouse positions arrive in the logical (canvas) size.
  SDL_RenderSetLogicalSize(sdl.renderer, w, h);
  sdl.texture = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, w, h);
  if (!sdl.texture) {
    error = SDL_GetError();
    return kNoDisplay;
  }
  SDL_SetTextureBlendMode(sdl.texture, SDL_BLENDMODE_NONE);

  // Shows the texture dimmed by the window brightness (multiplied in; negative means never set).
  int shownMod = -1;
  auto brightnessMod = [] {
    const float b = JavaBridge::windowBrightness();
    return b < 0 ? 255 : static_cast<int>(std::clamp(b, 0.0f, 1.0f) * 255.0f + 0.5f);
  };
  auto show = [&sdl, &shownMod](int mod) {
    const auto m = static_cast<Uint8>(mod);
    SDL_SetTextureColorMod(sdl.texture, m, m, m);
    SDL_SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
    SDL_RenderClear(sdl.renderer);
    SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, nullptr);
    SDL_RenderPresent(sdl.renderer);
    shownMod = mod;
  };
  // Only frames drawn anew arrive here; the upload reads the pixels without counting as a change.
  Runtime::setPresentHook([&sdl, &show, &brightnessMod, w](Canvas& canvas) {
    SDL_UpdateTexture(sdl.texture, nullptr, std::as_const(canvas).image().pixels(), w * 4);
    show(brightnessMod());
  });

  Runtime::startFirstScreen(ScreenRegistry::first());
  Log::info("Window {0}x{1} showing a {2}x{3} screen", ww, wh, w, h);

  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  SDL_FingerID finger = 0;
  bool fingerDown = false;
  bool exposed = false;  // the window needs the picture shown again
  std::vector<InputEvent> events;
  // Queues the input of one SDL event; true when it should start the next frame at once (a press, a
  // release, a key, the wheel, quitting). Pointer moves wait for the frame's time, so a drag runs at the
  // target frame rate, not at the rate of the mouse.
  auto take = [&](const SDL_Event& e) -> bool {
    switch (e.type) {
      case SDL_QUIT:
        Runtime::quit();
        return true;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          exposed = true;
          return true;
        }
        return false;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
        events.push_back(
            {e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::PointerDown : InputEvent::Kind::PointerUp,
             {static_cast<float>(e.button.x), static_cast<float>(e.button.y)}});
        return true;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
        events.push_back({InputEvent::Kind::PointerMove,
                          {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)}});
        return false;
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION: {
        // The first finger down is the primary pointer until it lifts.
        if (e.type == SDL_FINGERDOWN && !fingerDown) {
          fingerDown = true;
          finger = e.tfinger.fingerId;
        } else if (!fingerDown || e.tfinger.fingerId != finger) {
          return false;
        }
        Vec2 p{e.tfinger.x * static_cast<float>(w), e.tfinger.y * static_cast<float>(h)};
        InputEvent::Kind kind = e.type == SDL_FINGERDOWN ? InputEvent::Kind::PointerDown
                                : e.type == SDL_FINGERUP ? InputEvent::Kind::PointerUp
                                                         : InputEvent::Kind::PointerMove;
        if (e.type == SDL_FINGERUP) fingerDown = false;
        events.push_back({kind, p});
        return kind != InputEvent::Kind::PointerMove;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        KeyCode k;
        if (!mapKey(e.key.keysym.sym, k)) return false;
        if (e.type == SDL_KEYDOWN && e.key.repeat && k == KeyCode::Escape) return false;
        events.push_back(
            {e.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp, {}, k});
        return true;
      }
      case SDL_DROPFILE:
        if (e.drop.file) {
          const std::string path = e.drop.file;
          SDL_free(e.drop.file);
          FileDrop::deliver(path);
        }
        return true;
      case SDL_MOUSEWHEEL: {
        float y = e.wheel.preciseY;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
        InputEvent ev{InputEvent::Kind::Wheel};
        ev.wheel = -y;  // wheel towards the user: content moves up
        events.push_back(ev);
        return true;
      }
      default:
        return false;
    }
  };

  while (!Runtime::quitRequested()) {
    auto frameStart = Clock::now();
    SDL_Event e;
    while (SDL_PollEvent(&e)) take(e);
    if (Runtime::quitRequested()) break;
    auto now = Clock::now();
    float dt = std::min(std::chrono::duration<float>(now - last).count(), 1.0f / 3.0f);
    last = now;
    const uint64_t presented = Runtime::presentCount();
    Runtime::frame(dt, events);
    events.clear();
    // A frame that drew nothing new still shows the picture again when the window asks for it or the
    // window brightness changed.
    if (Runtime::presentCount() == presented && (exposed || brightnessMod() != shownMod))
      show(brightnessMod());
    exposed = false;
    if (options.frames && static_cast<int64_t>(Runtime::frameCount()) >= *options.frames) Runtime::quit();

    // Sleep until the next frame is due, waking early for input that wants an answer now.
    const int fps = Runtime::targetFrameRate();
    if (fps <= 0) continue;
    const auto until =
        frameStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
    for (;;) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0 || Runtime::quitRequested()) break;
      if (!SDL_WaitEventTimeout(&e, static_cast<int>(left))) break;
      if (take(e)) break;
    }
  }
  Log::info("Window closed after {0} frames, {1} of them drawn", Runtime::frameCount(),
            Runtime::presentCount());
  Runtime::setPresentHook(nullptr);
  Runtime::shutdown();
  return 0;
}

}  // namespace lantai
