#pragma once
// Frame tasks: C++20 coroutines stepped by the runtime between frames.
//
//   FrameTask load() {
//     co_await nextFrame();          // resume next frame
//     co_await seconds(0.2f);        // resume at the first frame at least 0.2 s later (0: next frame)
//     co_await request;              // std::shared_ptr<HttpGet>: resume when it is done
//     co_await screenSwitch;         // std::shared_ptr<AsyncOperation>: resume when it is done
//     co_await other();              // a nested FrameTask: runs at once; resumes this one as soon as it ends
//   }
//
// A task is owned by a Controller (Controller::startTask); starting runs it at once up to its first wait.
// Tasks whose wait is over are resumed each frame in the order they were started. Destroying the owner
// ends its tasks. An exception escaping a task is logged at error level with its message and ends that
// task (an awaiting parent task ends with it).
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/Coroutine.h"

namespace lantai {

class HttpGet;
class AsyncOperation;
class TaskRunner;

class FrameTask {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  FrameTask() = default;
  explicit FrameTask(Handle h) : mHandle(h) {}
  FrameTask(FrameTask&& o) noexcept : mHandle(o.mHandle) { o.mHandle = nullptr; }
  FrameTask& operator=(FrameTask&& o) noexcept;
  FrameTask(const FrameTask&) = delete;
  FrameTask& operator=(const FrameTask&) = delete;
  ~FrameTask();

  bool valid() const { return static_cast<bool>(mHandle); }
  bool done() const;
  Handle handle() const { return mHandle; }
  Handle release() {
    Handle h = mHandle;
    mHandle = nullptr;
    return h;
  }

  // Awaiting a nested task (see above). The child runs at once (symmetric transfer); its exception, if
  // any, is rethrown in the parent.
  bool await_ready() const noexcept;
  std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> parent);
  void await_resume();

 private:
  Handle mHandle;
};

// What a suspended task waits for; the runner checks it each frame.
struct WaitCondition {
  enum class Kind { None, NextFrame, Seconds, Request, Operation, Task } kind = Kind::None;
  double until = 0;     // Seconds: runtime time at which to resume
  uint64_t serial = 0;  // the step serial when the wait began: a wait never ends in the same step
  std::shared_ptr<HttpGet> request;
  std::shared_ptr<AsyncOperation> operation;
};

struct NextFrameAwaiter {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<FrameTask::promise_type> h);
  void await_resume() const noexcept {}
};
struct SecondsAwaiter {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<FrameTask::promise_type> h);
  void await_resume() const noexcept {}
};
NextFrameAwaiter nextFrame();
SecondsAwaiter seconds(float s);

struct RequestAwaiter {
  std::shared_ptr<HttpGet> request;
  bool await_ready() const noexcept;
  void await_suspend(std::coroutine_handle<FrameTask::promise_type> h);
  void await_resume() const noexcept {}
};
struct OperationAwaiter {
  std::shared_ptr<AsyncOperation> operation;
  bool await_ready() const noexcept;
  void await_suspend(std::coroutine_handle<FrameTask::promise_type> h);
  void await_resume() const noexcept {}
};
RequestAwaiter operator co_await(std::shared_ptr<HttpGet> request);
template <typename Op>
requires std::is_base_of_v<AsyncOperation, Op> OperationAwaiter operator co_await(std::shared_ptr<Op> op) {
  return OperationAwaiter{std::static_pointer_cast<AsyncOperation>(std::move(op))};
}

struct FrameTask::promise_type {
  WaitCondition wait;
  std::coroutine_handle<promise_type> child;   // the nested task this one awaits (owned by its frame)
  std::coroutine_handle<promise_type> parent;  // the task awaiting this one
  std::exception_ptr exception;

  FrameTask get_return_object() { return FrameTask(Handle::from_promise(*this)); }
  std::suspend_always initial_suspend() noexcept { return {}; }
  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() const noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void return_void() {}
  void unhandled_exception() { exception = std::current_exception(); }
};

// The tasks of one owner.
class TaskRunner {
 public:
  TaskRunner();
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;
  ~TaskRunner();  // destroys every task

  // Runs the task at once up to its first wait and keeps it; returns an id.
  int start(FrameTask task, std::string name = {});
  bool running(int id) const;
  void stop(int id);
  void stopAll();
  size_t count() const;
  // Resumes every task whose wait is over, in start order (a tool loop may call this directly).
  void step();
  // One step over several runners: the tasks resume in their global start order (the runtime calls this
  // once per frame with the runners of the screen's controllers).
  static void stepAll(const std::vector<TaskRunner*>& runners);

 private:
  struct Entry;
  static void resumeEntry(TaskRunner* runner, int id);
  void removeFinished();
  std::vector<std::unique_ptr<Entry>> mTasks;
  int mNextId = 1;
};

}  // namespace lantai
