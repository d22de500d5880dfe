/*
 * Gives tests a real HTTP peer on a background thread. The constructor binds and listens before it
 * starts the thread, so a client can connect as soon as the object exists. The thread takes a
 * connection, reads the request head, records the path and then either runs the handler for that
 * path or sends a stored response. Tests may change the answers and read the request list
 * meanwhile, because both sides take the same mutex, which the thread holds only for the lookup
 * and not while answering.
 */
#pragma once
// The one HTTP/1.1 test server: 127.0.0.1 on a free port, fixed answers or handlers by request path, 404
// for every other path, one connection at a time, "Connection: close". Every wait is bounded, and the
// serving thread stops when the server is destroyed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace lantai::testing {

class LoopbackServer {
 public:
  struct Response {
    int status = 200;
    std::string body;
    // Sends the body over and over with no length until the client hangs up (at most 1 GiB or 20 s).
    bool endless = false;
  };
  // Writes the whole answer itself (send, reply); `stopping` turns true when the server goes away.
  using Handler = std::function<void(int fd, const std::atomic<bool>& stopping)>;

  LoopbackServer() {
    mListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (mListen < 0) throw std::runtime_error("socket failed");
    int one = 1;
    ::setsockopt(mListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, so servers in parallel test runs don't collide.
    // getsockname below reads back the number chosen.
    addr.sin_port = 0;
    // The destructor doesn't run when a constructor throws, so the socket has to be closed here
    // before the exception leaves.
    if (::bind(mListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(mListen, 16) != 0) {
      ::close(mListen);
      throw std::runtime_error("bind/listen on 127.0.0.1 failed");
    }
    socklen_t len = sizeof addr;
    ::getsockname(mListen, reinterpret_cast<sockaddr*>(&addr), &len);
    mPort = ntohs(addr.sin_port);
    // Started last, in the constructor body, when the members declared after mThread are built too
    // and the socket is listening.
    mThread = std::thread([this] { serve(); });
  }
  ~LoopbackServer() {
    // The order matters: the flag ends the loop, the join waits for the connection in progress,
    // and only then is the socket closed. Closing it earlier would leave the thread polling a dead
    // or reused descriptor. A handler that waits must watch `stopping`, or it holds up this join.
    mStopping = true;
    mThread.join();
    ::close(mListen);
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::string base() const { return "http://127.0.0.1:" + std::to_string(mPort); }
  std::string url(const std::string& path) const { return base() + path; }
  int port() const { return mPort; }

  void set(const std::string& path, Response response) {
    std::lock_guard lock(mMutex);
    // Handlers are looked up before responses, so one left behind would hide the new response.
    // With the matching erase in route, a path is in at most one of the maps and the last call
    // wins.
    mHandlers.erase(path);
    mResponses[path] = std::move(response);
  }
  void set(const std::string& path, std::string body) { set(path, Response{200, std::move(body)}); }
  void route(const std::string& path, Handler handler) {
    std::lock_guard lock(mMutex);
    mResponses.erase(path);
    mHandlers[path] = std::move(handler);
  }
  // The request paths in the order they came.
  std::vector<std::string> requests() const {
    // The list is copied under the lock, so the caller can walk it while the thread goes on
    // appending.
    std::lock_guard lock(mMutex);
    return mRequests;
  }

  static bool send(int fd, std::string_view data) {
    size_t sent = 0;
    while (sent < data.size()) {
      // The kernel may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client
      // that hung up into an error return; without it SIGPIPE would end the test process.
      const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }
  // A whole answer with its length; status is the status line's rest ("302 Found"), extraHeaders whole
  // lines ("Location: /x\r\n").
  static bool reply(int fd, const std::string& status, std::string_view body,
                    const std::string& extraHeaders = "") {
    return send(fd, "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\nConnection: close\r\n" + extraHeaders + "\r\n") &&
           send(fd, body);
  }

 private:
  static std::string statusText(int status) {
    switch (status) {
      case 200:
        return "200 OK";
      case 301:
        return "301 Moved Permanently";
      case 302:
        return "302 Found";
      case 404:
        return "404 Not Found";
      case 410:
        return "410 Gone";
      case 500:
        return "500 Internal Server Error";
      case 503:
        return "503 Service Unavailable";
      default:
        // Codes without a case get a generic phrase: 204 gives "204 OK" and 418 gives "418 Error".
        return std::to_string(status) + (status < 400 ? " OK" : " Error");
    }
  }

  void serve() {
    while (!mStopping) {
      pollfd p{mListen, POLLIN, 0};
      // The timeout bounds how long an idle server takes to see mStopping. A timeout and a poll
      // error both go back to the loop test.
      if (::poll(&p, 1, 20) <= 0) continue;
      const int fd = ::accept4(mListen, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      handle(fd);
      ::close(fd);
    }
  }

  void handle(int fd) {
    std::string request;
    char buf[4096];
    // The request head, at most 64 KiB and 2 s.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
      // The remaining time is worked out anew for each read, so a client that trickles single
      // bytes can't stretch the two seconds.
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      pollfd p{fd, POLLIN, 0};
      // The test for zero or less must come first: a negative timeout would make poll wait without
      // limit.
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return;
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return;
      request.append(buf, static_cast<size_t>(n));
    }
    const size_t sp1 = request.find(' ');
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, which gives "/a". A query string stays part
    // of the path and must be registered with it. If there is no space, sp1 + 1 wraps to 0, the
    // second search fails too, and the connection closes unanswered.
    const size_t sp2 = request.find(' ', sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos) return;
    const std::string path = request.substr(sp1 + 1, sp2 - sp1 - 1);
    Handler handler;
    Response response{404, "<html><body>404 Not Found</body></html>"};
    {
      // The answer is copied out under the lock and used after its release, so a slow handler or
      // an endless body doesn't block set, route or requests.
      std::lock_guard lock(mMutex);
      mRequests.push_back(path);
      if (auto h = mHandlers.find(path); h != mHandlers.end())
        handler = h->second;
      else if (auto r = mResponses.find(path); r != mResponses.end())
        response = r->second;
    }
    if (handler) {
      handler(fd, mStopping);
      return;
    }
    // An endless answer has no Content-Length; the closing of the connection is what ends the
    // body.
    const std::string head =
        "HTTP/1.1 " + statusText(response.status) + "\r\nContent-Type: text/html\r\n" +
        (response.endless ? std::string()
                          : "Content-Length: " + std::to_string(response.body.size()) + "\r\n") +
        "Connection: close\r\n\r\n";
    if (!send(fd, head)) return;
    if (!response.endless) {
      send(fd, response.body);
      return;
    }
    const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (size_t total = 0; total < (size_t{1} << 30) && std::chrono::steady_clock::now() < stop && !mStopping;
         total += response.body.size()) {
      // An empty body would never raise the total, and the loop would spin until the time limit,
      // so it returns at once.
      if (response.body.empty() || !send(fd, response.body)) return;
    }
  }

  int mListen = -1;
  int mPort = 0;
  // Atomic because the destroying thread sets it while the serving thread and running handlers
  // read it without the mutex.
  std::atomic<bool> mStopping{false};
  std::thread mThread;
  // Mutable so that the const requests() can lock it.
  mutable std::mutex mMutex;
  std::map<std::string, Response> mResponses;
  std::map<std::string, Handler> mHandlers;
  std::vector<std::string> mRequests;
};

}  // namespace lantai::testing
