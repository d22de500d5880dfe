// HttpGet in the page: the browser's fetch (emscripten_fetch, an XMLHttpRequest underneath). The same
// rules as the desktop transfer, as far as a page can apply them: the URL is checked before the request,
// the body size and the stall timeout are watched, and results become visible at the frame's pump, so tasks
// see them in the same frame order. The browser follows redirects itself: the hops are neither counted
// (its own limit holds) nor checked against the plain-http rule; it refuses plain http from an https page
// and cross-origin hops without CORS on its own.
#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

#include "base/Format.h"
#include "platform/HttpGet.h"
#include "platform/HttpRules.h"

namespace lantai {

namespace {

using Clock = std::chrono::steady_clock;

// The scheme and host of an absolute URL; false when it has neither.
bool splitUrl(const std::string& url, std::string& scheme, std::string& host) {
  const size_t colon = url.find("://");
  if (colon == std::string::npos || colon == 0) return false;
  scheme = asciiLower(url.substr(0, colon));
  for (char c : scheme)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) return false;
  std::string authority = url.substr(colon + 3, url.find_first_of("/?#", colon + 3) - (colon + 3));
  if (auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    if (close == std::string::npos) return false;
    host = authority.substr(0, close + 1);
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  return !host.empty();
}

std::string refusal(const std::string& url, bool allowPlainHttp) {
  std::string scheme, host;
  if (!splitUrl(url, scheme, host)) return "Malformed URL: " + url;
  if (scheme != "http" && scheme != "https") return "Unsupported URL scheme: " + url;
  if (scheme == "http" && !allowPlainHttp && !isLoopbackHost(host))
    return "Refusing plain http:// to " + host + ": only https:// is allowed";
  return "";
}

}  // namespace

struct HttpGet::Impl {
  HttpGet* owner = nullptr;
  Options options;
  emscripten_fetch_t* fetch = nullptr;
  // What the browser reported, handed to the owner at the next pump.
  bool ended = false;
  std::string endError;
  long endStatus = 0;
  Bytes endBody;
  uint64_t received = 0;
  uint64_t total = 0;
  uint64_t lastReceived = 0;
  Clock::time_point lastProgress;

  static std::vector<Impl*>& active() {
    static std::vector<Impl*> list;
    return list;
  }

  static Impl* of(emscripten_fetch_t* f) { return static_cast<Impl*>(f->userData); }

  static void onSuccess(emscripten_fetch_t* f) {
    Impl* self = of(f);
    if (!self) return;
    self->endStatus = f->status;
    if (f->status >= 400) {
      self->endError = format("HTTP error {0} {1}", f->status, std::string(f->statusText));
    } else if (f->numBytes > self->options.maxBodyBytes) {
      self->endError = format("Response body larger than {0} bytes", self->options.maxBodyBytes);
    } else {
      self->endBody.assign(f->data, f->data + f->numBytes);
    }
    self->release();
    self->ended = true;
  }

  static void onError(emscripten_fetch_t* f) {
    Impl* self = of(f);
    if (!self) return;
    self->endStatus = f->status;
    // Status 0: the request never got an answer (unreachable, refused, or blocked by the browser).
    self->endError = f->status == 0 ? "Cannot reach " + self->owner->mUrl
                                    : format("HTTP error {0} {1}", f->status, std::string(f->statusText));
    self->release();
    self->ended = true;
  }

  static void onProgress(emscripten_fetch_t* f) {
    Impl* self = of(f);
    if (!self) return;
    self->received = f->dataOffset + f->numBytes;
    self->total = f->totalBytes;
  }

  void begin(const std::string& url) {
    std::string why = refusal(url, options.allowPlainHttp);
    if (!why.empty()) {
      finish(why);
      return;
    }
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.userData = this;
    attr.onsuccess = &Impl::onSuccess;
    attr.onerror = &Impl::onError;
    attr.onprogress = &Impl::onProgress;
    lastProgress = Clock::now();
    active().push_back(this);
    fetch = emscripten_fetch(&attr, url.c_str());
    if (!fetch) finish("Cannot start the transfer");
  }

  // Lets go of the browser's request; its callbacks find no owner afterwards.
  void release() {
    if (!fetch) return;
    emscripten_fetch_t* f = std::exchange(fetch, nullptr);
    f->userData = nullptr;
    emscripten_fetch_close(f);
  }

  void detach() {
    release();
    auto& a = active();
    a.erase(std::remove(a.begin(), a.end(), this), a.end());
  }

  void finish(const std::string& error) {
    detach();
    owner->mError = error;
    if (error.empty()) owner->mProgress = 1;
    owner->mDone = true;
  }
};

HttpGet::HttpGet(std::string url) : mUrl(std::move(url)) {}

HttpGet::~HttpGet() {
  if (mImpl) mImpl->detach();
}

std::shared_ptr<HttpGet> HttpGet::get(const std::string& url, Options options) {
  std::shared_ptr<HttpGet> req(new HttpGet(url));
  req->mImpl = std::make_unique<Impl>();
  req->mImpl->owner = req.get();
  req->mImpl->options = options;
  req->mImpl->begin(url);
  return req;
}

void HttpGet::abort() {
  if (!mDone && mImpl) mImpl->finish("Aborted");
}

void HttpGet::pump() {
  const auto now = Clock::now();
  std::vector<Impl*> list = Impl::active();
  for (Impl* impl : list) {
    HttpGet* owner = impl->owner;
    if (impl->ended) {
      owner->mStatus = impl->endStatus;
      owner->mBody = std::move(impl->endBody);
      impl->finish(impl->endError);
      continue;
    }
    if (impl->total > 0)
      owner->mProgress =
          std::clamp(static_cast<float>(impl->received) / static_cast<float>(impl->total), 0.0f, 1.0f);
    if (impl->total > impl->options.maxBodyBytes || impl->received > impl->options.maxBodyBytes) {
      impl->finish(format("Response body larger than {0} bytes", impl->options.maxBodyBytes));
    } else if (impl->received != impl->lastReceived) {
      impl->lastReceived = impl->received;
      impl->lastProgress = now;
    } else if (std::chrono::duration<double>(now - impl->lastProgress).count() >
               impl->options.stallTimeoutSeconds) {
      impl->finish(
          format("No progress for {0} seconds: {1}", impl->options.stallTimeoutSeconds, owner->mUrl));
    }
  }
}

size_t HttpGet::activeCount() {
  return Impl::active().size();
}

void HttpGet::wait(int) {
  // The browser delivers the answers between frames; a page never blocks for them.
}

}  // namespace lantai
