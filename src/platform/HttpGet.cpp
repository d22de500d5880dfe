/*
 * Runs GET transfers on one shared curl multi handle, without threads. A new request has its URL
 * checked and its easy handle added in begin; pump then drives curl, hands ended transfers to
 * completed and ends stalled ones. From completed, a request either starts its next redirect hop
 * through begin or ends through finish, the one place that sets mDone. The active list holds raw
 * pointers, so a request must leave it through detach before it is destroyed. Nothing here is
 * locked, so calls belong on one thread.
 */
#include "platform/HttpGet.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "base/Format.h"
#include "platform/HttpRules.h"

namespace lantai {

namespace {

using Clock = std::chrono::steady_clock;

CURLM* multi() {
  static CURLM* m = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return curl_multi_init();
  }();
  return m;
}

// Checks a URL against the transport rules; returns the reason when it is refused.
std::string refusal(const std::string& url, bool allowPlainHttp) {
  CURLU* u = curl_url();
  std::string reason;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    reason = "Malformed URL: " + url;
  } else {
    char* scheme = nullptr;
    char* host = nullptr;
    curl_url_get(u, CURLUPART_SCHEME, &scheme, 0);
    curl_url_get(u, CURLUPART_HOST, &host, 0);
    std::string sch = scheme ? asciiLower(scheme) : "";
    std::string h = host ? host : "";
    if (sch != "http" && sch != "https")
      reason = "Unsupported URL scheme: " + url;
    else if (sch == "http" && !allowPlainHttp && !isLoopbackHost(h))
      reason = "Refusing plain http:// to " + h + ": only https:// is allowed";
    curl_free(scheme);
    curl_free(host);
  }
  curl_url_cleanup(u);
  return reason;
}

}  // namespace

struct HttpGet::Impl {
  HttpGet* owner = nullptr;
  Options options;
  CURL* easy = nullptr;
  bool inMulti = false;
  int redirects = 0;
  std::string statusLine;
  char errbuf[CURL_ERROR_SIZE] = {};
  bool tooLarge = false;
  uint64_t received = 0;
  uint64_t lastReceived = 0;
  Clock::time_point lastProgress;

  static std::vector<Impl*>& active() {
    static std::vector<Impl*> list;
    return list;
  }

  static size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Impl*>(user);
    size_t n = size * count;
    Bytes& body = self->owner->mBody;
    // Checked before appending, so the body never exceeds the limit: with a limit of 100 and 90
    // bytes held, a chunk of 20 is dropped whole and the body stays at 90.
    if (body.size() + n > self->options.maxBodyBytes) {
      self->tooLarge = true;
      return 0;  // ends the transfer with a write error
    }
    body.insert(body.end(), data, data + n);
    self->received += n;
    return n;
  }

  static size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Impl*>(user);
    size_t n = size * count;
    std::string line(data, n);
    // Each response brings its own status line, so after an interim 100 the final one replaces it.
    // "HTTP/1.1 404 Not Found" is kept without its line end and becomes the error text in
    // completed.
    if (line.rfind("HTTP/", 0) == 0) {
      while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
        line.pop_back();
      self->statusLine = line;
    }
    return n;
  }

  static int onProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
    auto* self = static_cast<Impl*>(user);
    // The total is 0 until the size is known, which leaves mProgress as it was; 50 of 200 bytes
    // gives 0.25.
    if (dltotal > 0)
      self->owner->mProgress =
          std::clamp(static_cast<float>(dlnow) / static_cast<float>(dltotal), 0.0f, 1.0f);
    return 0;
  }

  // Starts one hop, the first or a redirect. A refusal or setup failure goes through finish, so a
  // request can already be done when get returns it.
  void begin(const std::string& url) {
    std::string why = refusal(url, options.allowPlainHttp);
    if (!why.empty()) {
      finish(why);
      return;
    }
    if (!easy) easy = curl_easy_init();
    if (!easy) {
      finish("Cannot create a transfer");
      return;
    }
    // A hop must not inherit the body, status or stall clock of the one before, so all are cleared
    // here. The redirects count is left alone because it runs across hops.
    curl_easy_reset(easy);
    errbuf[0] = 0;
    statusLine.clear();
    owner->mBody.clear();
    owner->mProgress = 0;
    owner->mStatus = 0;
    received = lastReceived = 0;
    lastProgress = Clock::now();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Impl::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Redirects are followed here, one hop at a time, so every hop passes the same checks.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Lets curl reject a body whose announced length is over the limit; onBody counts the bytes
    // that arrive, which covers a body with no announced length.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Lantai/1.0");
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    if (curl_multi_add_handle(multi(), easy) != CURLM_OK) {
      finish("Cannot start the transfer");
      return;
    }
    inMulti = true;
    if (std::find(active().begin(), active().end(), this) == active().end()) active().push_back(this);
  }

  // Can be called twice: inMulti guards the curl removal, and erasing an absent pointer changes
  // nothing. It runs before curl_easy_cleanup because an easy handle has to leave the multi handle
  // first.
  void detach() {
    if (inMulti) {
      curl_multi_remove_handle(multi(), easy);
      inMulti = false;
    }
    auto& a = active();
    a.erase(std::remove(a.begin(), a.end(), this), a.end());
  }

  void finish(const std::string& error) {
    detach();
    if (easy) {
      curl_easy_cleanup(easy);
      easy = nullptr;
    }
    owner->mError = error;
    if (error.empty()) owner->mProgress = 1;
    owner->mDone = true;
  }

  void completed(CURLcode result) {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    owner->mStatus = status;
    if (result != CURLE_OK) {
      // The stop in onBody reaches this point as a plain write error, so the tooLarge flag is what
      // tells it from other failures.
      if (tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        owner->mTooLarge = true;
        finish(format("Response body larger than {0} bytes", options.maxBodyBytes));
      } else {
        finish(errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(result)));
      }
      return;
    }
    // A 3xx without a redirect target, such as 304, falls through and finishes as a success.
    if (status >= 300 && status < 400) {
      char* location = nullptr;
      curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
      if (location && *location) {
        // With maxRedirects at 5, the fifth redirect is followed and the sixth ends the request.
        if (++redirects > options.maxRedirects) {
          finish(format("Too many redirects (more than {0})", options.maxRedirects));
          return;
        }
        // Copied because location belongs to the easy handle, which begin resets.
        std::string next = location;
        detach();
        begin(next);
        return;
      }
    }
    if (status >= 400) {
      finish(statusLine.empty() ? format("HTTP error {0}", status) : statusLine);
      return;
    }
    finish("");
  }
};

HttpGet::HttpGet(std::string url) : mUrl(std::move(url)) {}

// Dropping a running request cancels its transfer without setting mDone.
HttpGet::~HttpGet() {
  if (mImpl) {
    mImpl->detach();
    if (mImpl->easy) curl_easy_cleanup(mImpl->easy);
  }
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
  if (Impl::active().empty()) return;
  int running = 0;
  curl_multi_perform(multi(), &running);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi(), &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    Impl* impl = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &impl);
    // Read out before completed runs, since removing the easy handle invalidates msg.
    CURLcode result = msg->data.result;
    auto& a = Impl::active();
    if (impl && std::find(a.begin(), a.end(), impl) != a.end()) impl->completed(result);
  }
  // Stalled transfers: nothing received for the stall timeout.
  auto now = Clock::now();
  // Collected first because finish erases from the active list, which would break the loop over
  // it.
  std::vector<Impl*> stalled;
  for (Impl* impl : Impl::active()) {
    if (impl->received != impl->lastReceived) {
      impl->lastReceived = impl->received;
      impl->lastProgress = now;
    } else if (std::chrono::duration<double>(now - impl->lastProgress).count() >
               impl->options.stallTimeoutSeconds) {
      stalled.push_back(impl);
    }
  }
  for (Impl* impl : stalled)
    impl->finish(
        format("No progress for {0} seconds: {1}", impl->options.stallTimeoutSeconds, impl->owner->mUrl));
}

size_t HttpGet::activeCount() {
  return Impl::active().size();
}

void HttpGet::wait(int milliseconds) {
  if (Impl::active().empty()) return;
  curl_multi_poll(multi(), nullptr, 0, milliseconds, nullptr);
}

}  // namespace lantai
