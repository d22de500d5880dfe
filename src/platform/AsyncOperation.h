#pragma once
// Something the runtime finishes over frames (a screen switch, unloading resources); a FrameTask can
// co_await it.
#include <memory>

namespace lantai {

class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;
  float progress() const { return mProgress; }
  bool isDone() const { return mDone; }
  void setProgress(float p) { mProgress = p; }
  void finish() {
    mProgress = 1;
    mDone = true;
  }

 private:
  float mProgress = 0;
  bool mDone = false;
};

}  // namespace lantai
