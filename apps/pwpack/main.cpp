// pwpack: book archives (.pw) from the command line.
#include <iostream>
#include <string>
#include <vector>

#include "base/Log.h"
#include "pwpack/Pwpack.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return lantai::pwpack::run(args, std::cout, std::cerr);
}
