#pragma once
// HTTP GET through libcurl's multi interface, advanced once per frame by the runtime (no threads). TLS
// peers are verified. Plain http:// is accepted for loopback hosts only, unless allowPlainHttp is set (the
// content tool reads public pages). An HTTP status of 400 or above is an error, and so is a transfer with no
// progress for the stall timeout (60 s).
#include <cstdint>
#include <memory>
#include <string>

#include "base/Files.h"

namespace lantai {

class HttpGet {
 public:
  struct Options {
    bool allowPlainHttp = false;
    double stallTimeoutSeconds = 60;
    int maxRedirects = 5;                // each hop is checked by the same rules as the first URL
    uint64_t maxBodyBytes = 1ull << 30;  // a larger body ends the transfer as an error
  };
  // Starts the request.
  static std::shared_ptr<HttpGet> get(const std::string& url, Options options);
  static std::shared_ptr<HttpGet> get(const std::string& url) { return get(url, Options{}); }

  const std::string& url() const { return mUrl; }
  bool isDone() const { return mDone; }
  // Empty while running and on success; the error text otherwise.
  const std::string& error() const { return mError; }
  bool failed() const { return mDone && !mError.empty(); }
  // The transfer ended because the body outgrew maxBodyBytes (body() then holds at most that much).
  bool bodyTooLarge() const { return mTooLarge; }
  long responseCode() const { return mStatus; }
  float progress() const { return mProgress; }  // 0..1 (0 while the size is unknown)
  const Bytes& body() const { return mBody; }
  std::string text() const { return std::string(mBody.begin(), mBody.end()); }
  void abort();

  // Advances every transfer (the runtime calls it once per frame; a tool loop may call it directly).
  static void pump();
  static size_t activeCount();
  // Waits for progress on the active transfers, at most the given time (tool loops that have no frames).
  static void wait(int milliseconds);

  ~HttpGet();
  struct Impl;

 private:
  explicit HttpGet(std::string url);
  friend struct Impl;
  std::string mUrl;
  bool mDone = false;
  bool mTooLarge = false;
  std::string mError;
  long mStatus = 0;
  float mProgress = 0;
  Bytes mBody;
  std::unique_ptr<Impl> mImpl;
};

}  // namespace lantai
