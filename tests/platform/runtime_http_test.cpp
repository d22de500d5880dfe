// HTTP GET against a small server on 127.0.0.1 run by the test: body, errors, progress, redirects, limits
// and the refusal of plain http:// to other hosts.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/Log.h"
#include "platform/FrameTask.h"
#include "platform/HttpGet.h"
#include "platform/Runtime.h"
#include "platform/ScreenSwitch.h"
#include "support/LoopbackServer.h"

namespace lantai {
namespace {

using namespace std::chrono_literals;

using testing::LoopbackServer;

// Steps the transfers the way the runtime does, bounded in time.
bool finish(const std::shared_ptr<HttpGet>& req, std::vector<float>* progress = nullptr) {
  // Caps one request at ten seconds, so a transfer that never ends fails an assertion and does not
  // hang the run. The steady clock is not moved by changes of the system time.
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!req->isDone() && std::chrono::steady_clock::now() < deadline) {
    HttpGet::pump();
    // Sampled after the pump, so the last sample belongs to the finished request.
    if (progress) progress->push_back(req->progress());
    HttpGet::wait(10);
  }
  return req->isDone();
}

// Each test gets its own server, and the path picks its behaviour. Handlers receive the connected
// socket and a flag that tells the slow ones to stop early.
class RuntimeHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    server.route("/hello", [](int fd, const auto&) { LoopbackServer::reply(fd, "200 OK", "hello, 世界"); });
    // The Location is a bare path, so the client has to resolve it against the address of the
    // server that sent it.
    server.route("/moved", [](int fd, const auto&) {
      LoopbackServer::reply(fd, "302 Found", "", "Location: /hello\r\n");
    });
    // Points to itself, so nothing but the client's limit on redirects can end it.
    server.route("/loop", [](int fd, const auto&) {
      LoopbackServer::reply(fd, "302 Found", "", "Location: /loop\r\n");
    });
    // Leaves loopback by way of a redirect, which shows that the plain http rule is applied to
    // redirect targets as well as to the first URL.
    server.route("/away", [](int fd, const auto&) {
      LoopbackServer::reply(fd, "301 Moved Permanently", "", "Location: http://example.com/books\r\n");
    });
    server.route("/error",
                 [](int fd, const auto&) { LoopbackServer::reply(fd, "500 Internal Server Error", "oops"); });
    // 256 KiB in pieces with pauses, so progress is seen between 0 and 1.
    server.route("/big", [](int fd, const std::atomic<bool>& stopping) {
      const size_t total = 256 * 1024;
      // The length is announced up front, which gives the client a total to measure its progress
      // against.
      LoopbackServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(total) +
                                   "\r\nConnection: close\r\n\r\n");
      std::string piece(16 * 1024, 'x');
      // 256 KiB in pieces of 16 KiB makes 16 rounds, so with the pauses the body takes at least 80
      // ms. The flag ends it early once the server is stopping.
      for (size_t sent = 0; sent < total && !stopping; sent += piece.size()) {
        LoopbackServer::send(fd, piece);
        std::this_thread::sleep_for(5ms);
      }
    });
    // Headers and a little of the body, then nothing until the client gives up (bounded, so the test
    // never hangs).
    server.route("/stall", [](int fd, const std::atomic<bool>& stopping) {
      // Three bytes of the promised 1000, with the connection left open: the client sees neither
      // an end nor an error, so only its stall limit can act.
      LoopbackServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\nabc");
      char c;
      // At most 300 rounds of 10 ms, about 3 seconds, which is well beyond the 0.3 second limit
      // the stall case sets.
      for (int i = 0; i < 300 && !stopping; ++i) {
        pollfd p{fd, POLLIN, 0};
        // Readable with a recv result of 0 means the client has closed its side, and a negative
        // one means an error. Leftover request bytes are read one at a time and ignored.
        if (::poll(&p, 1, 10) > 0 && ::recv(fd, &c, 1, 0) <= 0) break;
      }
    });
  }
  void TearDown() override { Log::setEcho(true); }
  LoopbackServer server;
};

TEST_F(RuntimeHttp, BodyOfASuccessfulGetAndOfARedirectedOne) {
  for (const char* path : {"/hello", "/moved"}) {
    auto req = HttpGet::get(server.url(path));
    // get() only begins the transfer; it moves on when pumped, so it cannot be done yet.
    EXPECT_FALSE(req->isDone());
    ASSERT_TRUE(finish(req)) << path;
    EXPECT_FALSE(req->failed()) << req->error();
    EXPECT_EQ(req->error(), "");
    // The code of the last answer: for /moved the 302 is followed and does not show.
    EXPECT_EQ(req->responseCode(), 200);
    EXPECT_EQ(req->text(), "hello, 世界");
    EXPECT_FLOAT_EQ(req->progress(), 1.0f);
  }
  EXPECT_EQ(HttpGet::activeCount(), 0u);
}

TEST_F(RuntimeHttp, FailuresEndAsErrorsWithTheirReason) {
  // A port nothing listens on.
  int closed = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, so the system picks a free one at bind and getsockname reads it back. The
  // socket never listens and is closed, so a connection to that port is refused.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(closed, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  // Goes in as the size of the buffer and comes back as the size written, so it must be set before
  // the call.
  socklen_t len = sizeof addr;
  ::getsockname(closed, reinterpret_cast<sockaddr*>(&addr), &len);
  const int deadPort = ntohs(addr.sin_port);
  ::close(closed);

  // Options are filled by position, so reordering their fields would change what these cases test.
  // The reason is matched as a part of the message; "onnect" fits both "Connect" and "connect".
  struct Case {
    std::string url;
    HttpGet::Options options;
    std::string error;  // a part of the error text
  } cases[] = {
      {server.url("/missing"), {}, "HTTP/1.1 404 Not Found"},
      {server.url("/error"), {}, "HTTP/1.1 500 Internal Server Error"},
      {"http://127.0.0.1:" + std::to_string(deadPort) + "/", {}, "onnect"},
      {server.url("/loop"), {}, "Too many redirects"},
      {server.url("/away"), {}, "Refusing plain http:// to example.com"},
      {server.url("/stall"), {false, 0.3}, "No progress for 0.3 seconds"},
      {server.url("/big"), {false, 60, 5, 1000}, "larger than 1000 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto req = HttpGet::get(c.url, c.options);
    ASSERT_TRUE(finish(req));
    // Being done says nothing about success: a failed request is done too.
    EXPECT_TRUE(req->failed());
    EXPECT_NE(req->error().find(c.error), std::string::npos) << req->error();
  }
  EXPECT_EQ(HttpGet::activeCount(), 0u);
}

TEST_F(RuntimeHttp, PlainHttpOnlyToLoopbackUnlessAllowed) {
  // A public host, a private address, two other schemes and a text that is no URL. The ftp case
  // names a loopback address, so it is refused for its scheme.
  for (const char* url : {"http://example.com/books/external/books_intro.pw", "http://10.0.0.1/x",
                          "ftp://127.0.0.1/x", "file:///etc/passwd", "not a url"}) {
    auto req = HttpGet::get(url);
    EXPECT_TRUE(req->isDone()) << url;  // refused before any connection
    EXPECT_TRUE(req->failed()) << url;
  }
  EXPECT_NE(HttpGet::get("http://example.com/")->error().find("only https://"), std::string::npos);
  for (const char* url : {"http://localhost:1/", "http://127.0.0.2:1/", "http://[::1]:1/"}) {
    auto req = HttpGet::get(url);
    EXPECT_FALSE(req->isDone()) << url;
    req->abort();
    EXPECT_EQ(req->error(), "Aborted");
  }
  HttpGet::Options plain;
  plain.allowPlainHttp = true;
  // Accepted because of the option and aborted at once; the address need not exist.
  auto req = HttpGet::get("http://10.255.255.1/", plain);
  EXPECT_FALSE(req->isDone());
  req->abort();
  EXPECT_EQ(HttpGet::activeCount(), 0u);
}

TEST_F(RuntimeHttp, ProgressRisesFromZeroToOne) {
  auto req = HttpGet::get(server.url("/big"));
  std::vector<float> seen;
  ASSERT_TRUE(finish(req, &seen));
  ASSERT_FALSE(req->failed()) << req->error();
  EXPECT_EQ(req->body().size(), 256u * 1024);
  // Equal neighbours are allowed, so a pump that brought no new bytes does not break the check.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  // One piece of 16 is 0.0625 and fifteen are 0.9375, so a sample taken between any two pieces
  // falls inside these bounds.
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](float p) { return p > 0.05f && p < 0.95f; }));
  EXPECT_FLOAT_EQ(req->progress(), 1.0f);
}

// Adds nothing to Controller: the test just needs an owner on which to start a task.
class Fetcher : public Controller {};

TEST_F(RuntimeHttp, FrameTaskAwaitsARequestSteppedByTheRuntime) {
  // The fixture leaves the runtime alone, so this test resets the runtime and the registry itself,
  // before and after.
  Runtime::reset();
  ScreenRegistry::clear();
  ScreenRegistry::add("S", [] {
    std::vector<std::unique_ptr<Controller>> v;
    v.push_back(std::make_unique<Fetcher>());
    return v;
  });
  Runtime::startFirstScreen("S");
  std::string body;
  uint64_t resumedAt = 0;
  // The URL is taken by value because the coroutine outlives the call that starts it, and a
  // reference to the temporary string would dangle. The lambda has a name for the same reason: the
  // coroutine reaches its captures through the closure, which must still exist when it resumes.
  auto task = [&](std::string url) -> FrameTask {
    auto req = HttpGet::get(url);
    co_await req;
    body = req->text();
    resumedAt = Runtime::frameCount();
  };
  Runtime::controllers()[0]->startTask(task(server.url("/hello")));
  // Nothing here pumps the request, so the body can arrive only if the frames do it. The 500
  // rounds bound the wait.
  for (int i = 0; i < 500 && body.empty(); ++i) {
    Runtime::frame(1.0f / 30, {});
    HttpGet::wait(10);
  }
  EXPECT_EQ(body, "hello, 世界");
  EXPECT_GT(resumedAt, 0u);
  // Done while the closure and the captured locals are still in scope, so a task that never
  // finished is not left pointing at dead variables.
  Runtime::reset();
  ScreenRegistry::clear();
}

}  // namespace
}  // namespace lantai
