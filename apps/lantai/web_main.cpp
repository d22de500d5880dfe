// lantai in a web page: the options come from the page's address; the browser runs the frames.
#include "Screens.h"
#include "platform/hosts/web/WebHost.h"

using namespace lantai;

int main() {
  registerScreens();
  WebHost::run(WebHost::optionsFromPage());
  return 0;
}
