/*
 * Runs one nginx child process per object, and the constructor returns only once that child
 * accepts connections. Each start attempt picks a port, writes a configuration holding it, forks
 * nginx and polls until a connection succeeds. The process id is the shared state: it is positive
 * while a child is owned and -1 otherwise, and launching, polling and stopping all go by it.
 */
#pragma once
// nginx as the book server of a test: a child process in the foreground ("daemon off"), listening on
// 127.0.0.1 on a free port, with its configuration (scripts/nginx.conf.in, as scripts/book-server fills
// it), logs and temporary files under a prefix folder of its own. It is always stopped: by stop() or by
// the destructor.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace lantai::testing {

class NginxServer {
 public:
  static constexpr const char* kNginx = "/usr/sbin/nginx";

  static bool available() { return ::access(kNginx, X_OK) == 0; }

  // Serves root (made readable for nginx's unprivileged workers); serverDirectives go into the server block
  // (for example "limit_rate 64k;" to keep transfers running over several frames).
  NginxServer(const std::string& root, const std::string& prefix, std::string serverDirectives = "")
      : mRoot(root), mPrefix(prefix), mDirectives(std::move(serverDirectives)) {
    namespace fs = std::filesystem;
    makeReadable(mRoot);
    fs::create_directories(mPrefix + "/logs");
    fs::create_directories(mPrefix + "/tmp");
    // Another process can take the port between freePort() closing it and nginx binding it, so
    // each of the three attempts picks a new port and rewrites the configuration. When nginx
    // exited by itself, mPid is already -1 and stop() does nothing; when it is merely slow, stop()
    // ends it, which lets the loop go on.
    for (int attempt = 0; attempt < 3 && mPid <= 0; ++attempt) {
      mPort = freePort();
      writeConfig();
      launch();
      if (!waitUntilListening()) stop();
    }
    // A constructor that throws gets no destructor call, so this is reached only when no child is
    // left.
    if (mPid <= 0) throw std::runtime_error("nginx did not start; see " + mPrefix + "/logs/error.log");
  }
  ~NginxServer() { stop(); }
  // Two copies would hold the same process id and both try to stop it.
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(mPort); }
  int port() const { return mPort; }
  bool running() const { return mPid > 0; }

  // Can be called repeatedly. SIGQUIT lets nginx finish open requests, so a slow transfer can use
  // up the five seconds before SIGKILL. mPort is kept, so url() still gives the old address
  // afterwards.
  void stop() {
    if (mPid <= 0) return;
    ::kill(mPid, SIGQUIT);
    if (!reap(std::chrono::seconds(5))) {
      ::kill(mPid, SIGKILL);
      reap(std::chrono::seconds(5));
    }
    mPid = -1;
  }

  // The root's mode is set outright to 0755, while entries below only gain bits. Folders above the
  // root are not touched; the caller has to make them passable.
  static void makeReadable(const std::string& root) {
    namespace fs = std::filesystem;
    using fs::perms;
    fs::permissions(root, perms::owner_all | perms::group_read | perms::group_exec | perms::others_read |
                              perms::others_exec);
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      if (e.is_directory())
        fs::permissions(e.path(),
                        perms::group_read | perms::group_exec | perms::others_read | perms::others_exec,
                        fs::perm_options::add);
      else
        fs::permissions(e.path(), perms::group_read | perms::others_read, fs::perm_options::add);
    }
  }

 private:
  static int freePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 makes the kernel choose a free one, which getsockname() then reads back.
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      if (s >= 0) ::close(s);
      throw std::runtime_error("no free port");
    }
    ::close(s);
    return ntohs(a.sin_port);
  }

  static void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains the marker is not
    // expanded again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  }

  void writeConfig() const {
    const std::string templatePath = std::string(LANTAI_SOURCE_DIR) + "/scripts/nginx.conf.in";
    std::ifstream in(templatePath);
    if (!in) throw std::runtime_error("no nginx configuration template at " + templatePath);
    std::stringstream text;
    text << in.rdbuf();
    std::string conf = text.str();
    replaceAll(conf, "@PREFIX@", mPrefix);
    replaceAll(conf, "@ROOT@", mRoot);
    replaceAll(conf, "@PORT@", std::to_string(mPort));
    replaceAll(conf, "@HTTP@", "");
    // Filled last, so markers inside the directives are left as they are.
    replaceAll(conf, "@SERVER@", mDirectives + "\n    location / { }");
    // The temporary stream closes at the end of this statement, so the file is complete before
    // nginx reads it.
    std::ofstream(mPrefix + "/nginx.conf") << conf;
  }

  void launch() {
    const std::string conf = mPrefix + "/nginx.conf";
    const std::string errorLog = mPrefix + "/logs/error.log";
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Also gone when the test process dies without stopping it.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int devnull = ::open("/dev/null", O_RDWR);
      if (devnull >= 0) {
        ::dup2(devnull, 0);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
      }
      ::execl(kNginx, kNginx, "-p", mPrefix.c_str(), "-c", conf.c_str(), "-e", errorLog.c_str(), "-g",
              "daemon off;", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    mPid = pid;
  }

  bool waitUntilListening() {
    for (int i = 0; i < 100; ++i) {
      int status = 0;
      // An early exit, including status 127 from a failed exec, ends the wait at once. The child
      // is reaped here, so mPid is cleared to keep stop() from signalling an id that may be
      // reused.
      if (::waitpid(mPid, &status, WNOHANG) == mPid) {
        mPid = -1;
        return false;
      }
      const int s = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(static_cast<uint16_t>(mPort));
      const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
      ::close(s);
      if (ok) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  bool reap(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      const pid_t r = ::waitpid(mPid, &status, WNOHANG);
      // Zero means still running; an error means there is no such child to wait for, which counts
      // as gone.
      if (r == mPid || r < 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  std::string mRoot;
  std::string mPrefix;
  std::string mDirectives;
  int mPort = 0;
  pid_t mPid = -1;
};

}  // namespace lantai::testing
