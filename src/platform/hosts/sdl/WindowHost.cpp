#include "platform/hosts/sdl/WindowHost.h"

#include <SDL2/SDL.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Log.h"
#include "platform/FileDrop.h"
#include "platform/JavaBridge.h"
#include "platform/Runtime.h"
#include "platform/ScreenSwitch.h"
#include "platform/hosts/HostInput.h"
#include "platform/render/Canvas.h"
#include "platform/render/Raster.h"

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

// The keys of text entry and the reader's shortcuts, tried before mapKey: Enter, Ctrl+F and Ctrl+D, and
// Backspace as a key of its own while a text entry takes the keyboard (elsewhere it is the back key).
bool mapTextKey(const SDL_Keysym& k, KeyCode& out) {
  const bool ctrl = (k.mod & KMOD_CTRL) != 0;
  if (k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER) {
    out = KeyCode::Enter;
  } else if (ctrl && k.sym == SDLK_f) {
    out = KeyCode::CtrlF;
  } else if (ctrl && k.sym == SDLK_d) {
    out = KeyCode::CtrlD;
  } else if (k.sym == SDLK_BACKSPACE && SDL_IsTextInputActive()) {
    out = KeyCode::Backspace;
  } else {
    return false;
  }
  return true;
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

using Clock = std::chrono::steady_clock;

// How the canvas reaches the window. The canvas is drawn in software already, so all a frame needs is a
// copy into the window: through the window surface (shared memory on X11), only the rows that changed.
// SDL's renderer uploads a texture and draws it with OpenGL; without a GPU that OpenGL is a software
// rasteriser (llvmpipe) with a dozen threads, which spends more on one textured quad than the frame took
// to draw. The renderer is used only where a GPU draws it.
enum class Presenter { Surface, Renderer };

// LANTAI_PRESENT=surface|renderer chooses (for measuring both); otherwise the renderer only where the
// machine has a GPU render node, and only if its OpenGL is not a software one (checked once it runs).
std::optional<Presenter> presenterAsked() {
  const char* v = std::getenv("LANTAI_PRESENT");
  if (!v) return std::nullopt;
  const std::string s = v;
  if (s == "surface") return Presenter::Surface;
  if (s == "renderer") return Presenter::Renderer;
  return std::nullopt;
}

bool gpuRenderNode() {
#ifdef __linux__
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec))
    if (e.path().filename().string().rfind("renderD", 0) == 0) return true;
  return false;
#else
  return true;
#endif
}

// The renderer's OpenGL is a software one (Mesa's llvmpipe, softpipe or swrast).
bool softwareGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  const std::string name = info.name ? info.name : "";
  if (name == "software") return true;
  if (name.rfind("opengl", 0) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!getString) return false;
  const unsigned char* r = getString(0x1F01);  // GL_RENDERER
  const std::string gl = r ? reinterpret_cast<const char*>(r) : "";
  return gl.find("llvmpipe") != std::string::npos || gl.find("softpipe") != std::string::npos ||
         gl.find("Software") != std::string::npos || gl.find("swrast") != std::string::npos;
}

double nowMs() {
  return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

// The window brightness as a colour multiplier: 255 while it was never set.
int brightnessMod() {
  const float b = JavaBridge::windowBrightness();
  return b < 0 ? 255 : static_cast<int>(std::clamp(b, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// One run in an open window: set-up, then every frame its events, the frame and the present.
class Window {
 public:
  Window(int width, int height) : mWidth(width), mHeight(height) {}

  // The window scaled down to fit the display (the canvas keeps its size), its renderer and the texture
  // the canvas is uploaded to; false with the reason in error.
  bool open(std::string& error);
  // Enters the first screen and runs frames until the app quits, or until `frames` have run.
  void run(std::optional<int> frames);

 private:
  void pollEvents();
  // Queues the input of one SDL event; true when it should start the next frame at once (a press, a
  // release, a key, the wheel, quitting). Pointer moves wait for the frame's time, so a drag runs at the
  // target frame rate, not at the rate of the mouse.
  bool take(const SDL_Event& e);
  bool takeFinger(const SDL_TouchFingerEvent& e, HostInput::Touch phase);
  void frame();
  // SDL's text input (and an input method's window) on while the app shows a text entry, off otherwise.
  void syncTextInput();
  // Sleeps until the next frame is due, waking early for input that wants an answer now.
  void waitForNextFrame(Clock::time_point frameStart);
  // Only frames drawn anew arrive here; the upload reads the pixels without counting as a change.
  void present(Canvas& canvas);
  // Shows the texture dimmed by the brightness (multiplied in).
  void show(int mod);
  bool openRenderer(std::string& error);
  bool openSurface(std::string& error);
  // The canvas into the window surface, scaled to fit and dimmed; only rows that differ from what the
  // surface holds are written and shown (all of them when `whole`).
  void presentToSurface(Canvas& canvas, int mod, bool whole);
  // Window pixels to canvas pixels (the renderer maps mouse positions itself).
  Vec2 toCanvas(float x, float y) const;

  // Resized by the user: the screen takes the window's new size at the scale the window opened with.
  void resized(int windowWidth, int windowHeight);

  int mWidth;
  int mHeight;
  double mScale = 1;  // window pixels per screen pixel
  int mWindowWidth = 0;
  int mWindowHeight = 0;
  Sdl mSdl;
  HostInput mInput;
  FrameClock mClock;
  int mShownMod = -1;     // negative: nothing shown yet
  bool mExposed = false;  // the window needs the picture shown again
  Presenter mPresenter = Presenter::Surface;
  SDL_Rect mFit{0, 0, 0, 0};  // where the canvas lands in the window surface
  Image mScaled;              // the canvas at mFit's size, when the window is not the canvas's size
};

bool Window::open(std::string& error) {
  SDL_Rect usable{0, 0, mWidth, mHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, mWidth, mHeight};
  double scale = std::min({1.0, usable.w * 0.95 / mWidth, usable.h * 0.95 / mHeight});
  mScale = scale;
  mWindowWidth = std::max(1, static_cast<int>(mWidth * scale));
  mWindowHeight = std::max(1, static_cast<int>(mHeight * scale));
  mSdl.window = SDL_CreateWindow("Lantai", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, mWindowWidth,
                                 mWindowHeight, SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
  if (!mSdl.window) {
    error = SDL_GetError();
    return false;
  }
  const std::optional<Presenter> asked = presenterAsked();
  mPresenter = asked ? *asked : gpuRenderNode() ? Presenter::Renderer : Presenter::Surface;
  if (mPresenter == Presenter::Renderer) {
    if (!openRenderer(error)) return false;
    if (!asked && softwareGl(mSdl.renderer)) {
      // No GPU behind it after all: the driver and its threads go again.
      SDL_DestroyTexture(mSdl.texture);
      SDL_DestroyRenderer(mSdl.renderer);
      mSdl.texture = nullptr;
      mSdl.renderer = nullptr;
      mPresenter = Presenter::Surface;
    }
  }
  if (mPresenter == Presenter::Surface && !openSurface(error)) return false;
  Log::info("Window presents through {0}", mPresenter == Presenter::Surface ? "its surface" : "the renderer");
  return true;
}

bool Window::openRenderer(std::string& error) {
  mSdl.renderer = SDL_CreateRenderer(mSdl.window, -1, SDL_RENDERER_ACCELERATED);
  if (!mSdl.renderer) mSdl.renderer = SDL_CreateRenderer(mSdl.window, -1, SDL_RENDERER_SOFTWARE);
  if (!mSdl.renderer) {
    error = SDL_GetError();
    return false;
  }
  // Mouse positions arrive in the logical (canvas) size.
  SDL_RenderSetLogicalSize(mSdl.renderer, mWidth, mHeight);
  mSdl.texture =
      SDL_CreateTexture(mSdl.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, mWidth, mHeight);
  if (!mSdl.texture) {
    error = SDL_GetError();
    return false;
  }
  SDL_SetTextureBlendMode(mSdl.texture, SDL_BLENDMODE_NONE);
  // SDL starts with text input on; it stays off until a text entry is shown.
  SDL_StopTextInput();
  return true;
}

bool Window::openSurface(std::string& error) {
  SDL_Surface* surface = SDL_GetWindowSurface(mSdl.window);
  if (!surface) {
    error = SDL_GetError();
    return false;
  }
  if (surface->format->BytesPerPixel != 4) {
    error = "the window surface is not of 32-bit pixels";
    return false;
  }
  return true;
}

Vec2 Window::toCanvas(float x, float y) const {
  if (mPresenter == Presenter::Renderer || mFit.w <= 0 || mFit.h <= 0) return {x, y};
  return {(x - static_cast<float>(mFit.x)) * static_cast<float>(mWidth) / static_cast<float>(mFit.w),
          (y - static_cast<float>(mFit.y)) * static_cast<float>(mHeight) / static_cast<float>(mFit.h)};
}

namespace {

// One canvas row into the window's pixel format, dimmed when m is below 255; not compared with what was
// there.
void convertRow(const uint32_t* in, uint32_t* out, int n, uint32_t rs, uint32_t gs, uint32_t bs,
                uint32_t alpha, uint32_t m, uint32_t dim) {
  if (m == 255) {
    for (int x = 0; x < n; ++x) {
      const uint32_t w = in[x];
      out[x] = ((w & 0xFFu) << rs) | (((w >> 8) & 0xFFu) << gs) | (((w >> 16) & 0xFFu) << bs) | alpha;
    }
    return;
  }
  for (int x = 0; x < n; ++x) {
    const uint32_t w = in[x];
    out[x] = ((((w & 0xFFu) * dim) >> 8) << rs) | (((((w >> 8) & 0xFFu) * dim) >> 8) << gs) |
             (((((w >> 16) & 0xFFu) * dim) >> 8) << bs) | alpha;
  }
}

}  // namespace

void Window::presentToSurface(Canvas& canvas, int mod, bool whole) {
  const Canvas::Damage damage = canvas.takeDamage();
  SDL_Surface* surface = SDL_GetWindowSurface(mSdl.window);
  if (!surface || surface->format->BytesPerPixel != 4) return;
  // The canvas scaled to fit the window, its aspect kept, centred.
  const double k =
      std::min(static_cast<double>(surface->w) / mWidth, static_cast<double>(surface->h) / mHeight);
  SDL_Rect fit{0, 0, std::max(1, static_cast<int>(mWidth * k + 0.5)),
               std::max(1, static_cast<int>(mHeight * k + 0.5))};
  fit.x = (surface->w - fit.w) / 2;
  fit.y = (surface->h - fit.h) / 2;
  if (fit.x != mFit.x || fit.y != mFit.y || fit.w != mFit.w || fit.h != mFit.h) {
    mFit = fit;
    whole = true;
  }
  const Image* source = &canvas.image();
  // A frame drawn over a kept beginning says which rows it may have changed: only those are converted,
  // written and sent, without reading back what the window holds (in a page turn that is every row).
  int rowsFrom = 0, rowsTo = fit.h;
  bool compare = true;
  if (damage.partial && !whole && fit.w == mWidth && fit.h == mHeight) {
    rowsFrom = std::clamp(damage.bounds.y0, 0, fit.h);
    rowsTo = std::clamp(damage.bounds.y1, rowsFrom, fit.h);
    compare = false;
  }
  if (fit.w != mWidth || fit.h != mHeight) {
    if (mScaled.empty() || mScaled.width() != fit.w || mScaled.height() != fit.h)
      mScaled = Image::create(fit.w, fit.h);
    Image::Data& dst = *mScaled.data();
    raster::clear(dst, {0, 0, fit.w, fit.h}, Color::black());
    raster::blit(dst, {0, 0, fit.w, fit.h}, Rect{0, 0, static_cast<float>(fit.w), static_cast<float>(fit.h)},
                 *canvas.image().data(), Rect{0, 0, 1, 1}, Color::white());
    source = &mScaled;
  }
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  const SDL_PixelFormat& f = *surface->format;
  const uint32_t alpha = f.Amask;
  auto* base = static_cast<uint8_t*>(surface->pixels);
  if (whole) {
    // The bands around the picture.
    for (int y = 0; y < surface->h; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(base + static_cast<size_t>(y) * surface->pitch);
      std::fill(row, row + surface->w, alpha);
    }
  }
  // Canvas words are R | G << 8 | B << 16 | A << 24 (RGBA8 in memory); the window's 32-bit format has its
  // own shifts. Whole words, so the loop vectorises.
  const uint32_t* px = reinterpret_cast<const uint32_t*>(source->pixels());
  const uint32_t rs = f.Rshift, gs = f.Gshift, bs = f.Bshift;
  const uint32_t m = static_cast<uint32_t>(mod);
  // Dimmed: each channel times dim / 256, near enough to mod / 255 for a brightness.
  const uint32_t dim = m + (m >> 7);
  std::vector<SDL_Rect> changed;
  if (!compare && rowsTo > rowsFrom) changed.push_back({fit.x, fit.y + rowsFrom, fit.w, rowsTo - rowsFrom});
  for (int y = rowsFrom; y < rowsTo; ++y) {
    const uint32_t* in = px + static_cast<size_t>(y) * fit.w;
    auto* out = reinterpret_cast<uint32_t*>(base + static_cast<size_t>(fit.y + y) * surface->pitch) + fit.x;
    // Converted, written and compared with what was there in one pass.
    uint32_t diff = 0;
    if (!compare) {
      convertRow(in, out, fit.w, rs, gs, bs, alpha, m, dim);
      continue;
    }
    if (m == 255) {
      for (int x = 0; x < fit.w; ++x) {
        const uint32_t w = in[x];
        const uint32_t o =
            ((w & 0xFFu) << rs) | (((w >> 8) & 0xFFu) << gs) | (((w >> 16) & 0xFFu) << bs) | alpha;
        diff |= out[x] ^ o;
        out[x] = o;
      }
    } else {
      for (int x = 0; x < fit.w; ++x) {
        const uint32_t w = in[x];
        const uint32_t o = ((((w & 0xFFu) * dim) >> 8) << rs) | (((((w >> 8) & 0xFFu) * dim) >> 8) << gs) |
                           (((((w >> 16) & 0xFFu) * dim) >> 8) << bs) | alpha;
        diff |= out[x] ^ o;
        out[x] = o;
      }
    }
    if (!whole && diff == 0) continue;
    // Runs of changed rows, each one rectangle.
    if (!changed.empty() && changed.back().y + changed.back().h == fit.y + y)
      ++changed.back().h;
    else
      changed.push_back({fit.x, fit.y + y, fit.w, 1});
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (whole) {
    SDL_UpdateWindowSurface(mSdl.window);
  } else if (!changed.empty()) {
    // Many runs cost more to send one by one than their bounding rows at once.
    if (changed.size() > 16)
      changed = {{fit.x, changed.front().y, fit.w, changed.back().y + changed.back().h - changed.front().y}};
    SDL_UpdateWindowSurfaceRects(mSdl.window, changed.data(), static_cast<int>(changed.size()));
  }
}

void Window::run(std::optional<int> frames) {
  Runtime::setPresentHook([this](Canvas& canvas) { present(canvas); });
  Runtime::startFirstScreen(ScreenRegistry::first());
  Log::info("Window {0}x{1} showing a {2}x{3} screen", mWindowWidth, mWindowHeight, mWidth, mHeight);
  mClock.start(nowMs());
  while (!Runtime::quitRequested()) {
    const auto frameStart = Clock::now();
    pollEvents();
    if (Runtime::quitRequested()) break;
    frame();
    if (frames && static_cast<int64_t>(Runtime::frameCount()) >= *frames) Runtime::quit();
    waitForNextFrame(frameStart);
  }
  Log::info("Window closed after {0} frames, {1} of them drawn", Runtime::frameCount(),
            Runtime::presentCount());
  Launcher::shutdown();
}

void Window::pollEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) take(e);
}

bool Window::take(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      Runtime::quit();
      return true;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) resized(e.window.data1, e.window.data2);
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        mExposed = true;
        return true;
      }
      return false;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
      return mInput.pointer(
          e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::PointerDown : InputEvent::Kind::PointerUp,
          toCanvas(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
      return mInput.pointer(InputEvent::Kind::PointerMove,
                            toCanvas(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
    case SDL_FINGERDOWN:
      return takeFinger(e.tfinger, HostInput::Touch::Start);
    case SDL_FINGERMOTION:
      return takeFinger(e.tfinger, HostInput::Touch::Move);
    case SDL_FINGERUP:
      return takeFinger(e.tfinger, HostInput::Touch::End);
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      KeyCode k;
      if (!mapTextKey(e.key.keysym, k) && !mapKey(e.key.keysym.sym, k)) return false;
      return mInput.key(k, e.type == SDL_KEYDOWN, e.key.repeat != 0);
    }
    case SDL_TEXTINPUT:
      mInput.text(e.text.text);
      return true;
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
      mInput.wheel(-y);  // SDL counts away from the user as positive
      return true;
    }
    default:
      return false;
  }
}

bool Window::takeFinger(const SDL_TouchFingerEvent& e, HostInput::Touch phase) {
  // Finger positions arrive from 0 to 1 over the window.
  return mInput.finger(e.fingerId, phase,
                       {e.x * static_cast<float>(mWidth), e.y * static_cast<float>(mHeight)});
}

void Window::resized(int windowWidth, int windowHeight) {
  mFit = {0, 0, 0, 0};  // a new surface
  const int w = std::clamp(static_cast<int>(windowWidth / mScale + 0.5), 16, 16384);
  const int h = std::clamp(static_cast<int>(windowHeight / mScale + 0.5), 16, 16384);
  if (w == mWidth && h == mHeight) return;
  if (mPresenter == Presenter::Renderer) {
    SDL_Texture* texture =
        SDL_CreateTexture(mSdl.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!texture) {
      Log::error("Window: no texture for {0}x{1} ({2}); the screen keeps its size", w, h, SDL_GetError());
      return;
    }
    SDL_DestroyTexture(mSdl.texture);
    mSdl.texture = texture;
    SDL_SetTextureBlendMode(mSdl.texture, SDL_BLENDMODE_NONE);
    SDL_RenderSetLogicalSize(mSdl.renderer, w, h);
  }
  mWidth = w;
  mHeight = h;
  Runtime::resizeScreen(w, h);
  Log::info("Window {0}x{1} showing a {2}x{3} screen", windowWidth, windowHeight, w, h);
}

void Window::frame() {
  const uint64_t presented = Runtime::presentCount();
  mInput.runFrame(mClock.tick(nowMs()));
  syncTextInput();
  // A frame that drew nothing new still shows the picture again when the window asks for it or the
  // window brightness changed.
  if (Runtime::presentCount() == presented && (mExposed || brightnessMod() != mShownMod))
    show(brightnessMod());
  mExposed = false;
}

void Window::syncTextInput() {
  const bool want = TextInput::shown();
  TextInput::takeFocusRequest();  // the window has the keyboard whenever the entry is shown
  if (want && !SDL_IsTextInputActive()) {
    // The input method's window goes below the entry; the rectangle is in window coordinates.
    const Rect r = TextInput::rect();
    const float sx = static_cast<float>(mWindowWidth) / static_cast<float>(mWidth);
    const float sy = static_cast<float>(mWindowHeight) / static_cast<float>(mHeight);
    SDL_Rect at{static_cast<int>(r.x * sx), static_cast<int>(r.y * sy), static_cast<int>(r.width * sx),
                static_cast<int>(r.height * sy)};
    SDL_SetTextInputRect(&at);
    SDL_StartTextInput();
  } else if (!want && SDL_IsTextInputActive()) {
    SDL_StopTextInput();
  }
}

void Window::waitForNextFrame(Clock::time_point frameStart) {
  const int fps = Runtime::targetFrameRate();
  if (fps <= 0) return;
  const auto until =
      frameStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
  SDL_Event e;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0 || Runtime::quitRequested()) break;
    if (!SDL_WaitEventTimeout(&e, static_cast<int>(left))) break;
    if (take(e)) break;
  }
}

void Window::present(Canvas& canvas) {
  if (mPresenter == Presenter::Surface) {
    const int mod = brightnessMod();
    presentToSurface(canvas, mod, mod != mShownMod);
    mShownMod = mod;
    return;
  }
  SDL_UpdateTexture(mSdl.texture, nullptr, std::as_const(canvas).image().pixels(), mWidth * 4);
  show(brightnessMod());
}

void Window::show(int mod) {
  if (mPresenter == Presenter::Surface) {
    presentToSurface(Runtime::canvas(), mod, true);
    mShownMod = mod;
    return;
  }
  const auto m = static_cast<Uint8>(mod);
  SDL_SetTextureColorMod(mSdl.texture, m, m, m);
  SDL_SetRenderDrawColor(mSdl.renderer, 0, 0, 0, 255);
  SDL_RenderClear(mSdl.renderer);
  SDL_RenderCopy(mSdl.renderer, mSdl.texture, nullptr, nullptr);
  SDL_RenderPresent(mSdl.renderer);
  mShownMod = mod;
}

// The window's whole run; false with the reason in error when no window could be opened.
bool runInWindow(const LaunchOptions& options, std::string& error) {
  // Touch is handled as touch; no mouse events are made from it (they would double every press).
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // The window surface is the window system's own memory (shared memory on X11), not a texture that SDL
  // draws through its renderer.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return false;
  }
  Window window(options.width, options.height);
  if (!window.open(error)) return false;
  window.run(options.frames);
  return true;
}

}  // namespace

bool WindowHost::displayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

int WindowHost::run(const LaunchOptions& options, const std::string& exePath, std::string& error) {
#ifdef __GLIBC__
  // Blocks of a MiB and more (archives read and inflated, decoded pictures, canvas copies) are mapped of
  // their own and go back to the system when freed. glibc raises this threshold to the size of each such
  // block freed, after which they come from the heap and stay resident once freed: a book of 100 000
  // chapters then held 7 MB of freed heap at its peak.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
  Launcher::configure(options, exePath);
  if (runInWindow(options, error)) return 0;
  JavaBridge::shutdown();
  Log::closeFile();
  return kNoDisplay;
}

}  // namespace lantai
