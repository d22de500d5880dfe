// webtext: the content preparation tool.
#include <string>
#include <vector>

#include "webtext/WebTextApp.h"

int main(int argc, char** argv) {
  return lantai::WebTextApp::run(std::vector<std::string>(argv, argv + argc));
}
