#pragma once
// The loading screen's controller: loads the stored state and the styles, starts the advertising bridge
// and switches to the shelf. It draws nothing itself.
#include "platform/FrameTask.h"
#include "platform/Runtime.h"

namespace lantai {

class LoadingUI : public Controller {
 public:
  void start() override;

 private:
  FrameTask startUp();
};

}  // namespace lantai
