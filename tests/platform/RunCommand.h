#pragma once
// Runs a shell command for the host tests and returns what it printed (stdout and stderr) with its exit code.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace lantai::testing {

inline std::string runCommand(const std::string& command, int& rc) {
  std::string out;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) {
    rc = -1;
    return out;
  }
  char buf[512];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  const int status = ::pclose(p);
  rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

}  // namespace lantai::testing
