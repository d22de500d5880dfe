/*
 * Serves canned pages to tests over a real socket from its own thread. The thread starts once the
 * socket listens, then repeats one cycle: accept, read the head, record the path, look up the
 * response, send it and close. The response map and the request list are shared with the test's
 * thread under one mutex, and the stop flag is atomic. Pages can be set before or between
 * requests, since the lookup happens anew for each one.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 (ephemeral port) for the source site tests: fixed answers by
// request path, 404 for every other path, one connection at a time, "Connection: close". Every wait is
// bounded, and the serving thread stops when the server is destroyed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace lantai::testing {

class TestHttpServer {
 public:
  struct Response {
    int status = 200;
    std::string body;
    // Sends the body over and over with no length until the client hangs up (at most 1 GiB or 20 s).
    bool endless = false;
  };

  TestHttpServer() {
    mListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (mListen < 0) throw std::runtime_error("socket failed");
    int one = 1;
    ::setsockopt(mListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The kernel assigns a free port for 0. It is read back through getsockname, and base() builds
    // the address from it.
    addr.sin_port = 0;
    // Closes the socket by hand on failure, since a throwing constructor gets no destructor call.
    if (::bind(mListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(mListen, 16) != 0) {
      ::close(mListen);
      throw std::runtime_error("bind/listen on 127.0.0.1 failed");
    }
    socklen_t len = sizeof addr;
    ::getsockname(mListen, reinterpret_cast<sockaddr*>(&addr), &len);
    mPort = ntohs(addr.sin_port);
    // Comes last because serve uses the listening socket and the members declared below mThread,
    // which must be ready by then.
    mThread = std::thread([this] { serve(); });
  }
  ~TestHttpServer() {
    // The thread must have left its loop before the listening socket is closed, so the flag and
    // the join come first.
    mStop = true;
    mThread.join();
    ::close(mListen);
  }
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  std::string base() const { return "http://127.0.0.1:" + std::to_string(mPort); }
  void set(const std::string& path, Response response) {
    std::lock_guard lock(mMutex);
    // Replaces an earlier answer for the path; a request already being answered keeps the copy it
    // took.
    mResponses[path] = std::move(response);
  }
  void set(const std::string& path, std::string body) { set(path, Response{200, std::move(body)}); }
  std::vector<std::string> requests() const {
    std::lock_guard lock(mMutex);
    return mRequests;
  }

 private:
  void serve() {
    while (!mStop) {
      pollfd p{mListen, POLLIN, 0};
      // Waking every 50 ms lets the loop notice mStop even when no client connects.
      if (::poll(&p, 1, 50) <= 0) continue;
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
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) return;
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return;
      request.append(buf, static_cast<size_t>(n));
    }
    const size_t sp1 = request.find(' ');
    // The path lies between the first two spaces: "GET /b?p=2 HTTP/1.1" gives "/b?p=2", query
    // included, and that whole string is the key looked up.
    const size_t sp2 = request.find(' ', sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos) return;
    const std::string path = request.substr(sp1 + 1, sp2 - sp1 - 1);
    Response response{404, "<html><body>404 Not Found</body></html>"};
    {
      // The path is recorded even when no answer is set for it, so requests() lists the 404s too.
      // The response is copied so that sending runs without the lock.
      std::lock_guard lock(mMutex);
      mRequests.push_back(path);
      auto it = mResponses.find(path);
      if (it != mResponses.end()) response = it->second;
    }
    // The reason phrase depends only on the range: 302 gives "302 OK" and 404 gives "404 Error".
    // For an endless body the length is left out, so the client reads until the connection closes.
    const std::string head =
        "HTTP/1.1 " + std::to_string(response.status) + (response.status < 400 ? " OK" : " Error") +
        "\r\nContent-Type: text/html\r\n" +
        (response.endless ? std::string()
                          : "Content-Length: " + std::to_string(response.body.size()) + "\r\n") +
        "Connection: close\r\n\r\n";
    if (!sendAll(fd, head)) return;
    if (!response.endless) {
      sendAll(fd, response.body);
      return;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (size_t total = 0; total < (size_t{1} << 30) && std::chrono::steady_clock::now() < until && !mStop;
         total += response.body.size()) {
      // Returns on an empty body, which would otherwise keep the loop busy without adding to the
      // total, and on a failed send, the sign that the client hung up.
      if (response.body.empty() || !sendAll(fd, response.body)) return;
    }
  }

  // Repeats until the kernel has taken all bytes, as one call may accept fewer. MSG_NOSIGNAL makes
  // a closed connection a false return instead of a SIGPIPE.
  static bool sendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
      const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }

  int mListen = -1;
  int mPort = 0;
  std::atomic<bool> mStop{false};
  std::thread mThread;
  mutable std::mutex mMutex;
  std::map<std::string, Response> mResponses;
  std::vector<std::string> mRequests;
};

}  // namespace lantai::testing
