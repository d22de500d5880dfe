#include "platform/FrameTask.h"

#include <algorithm>

#include "base/Log.h"
#include "platform/AsyncOperation.h"
#include "platform/HttpGet.h"
#include "platform/Runtime.h"

namespace lantai {

namespace {

// Bumped at every step: a wait that began during step k (or before it) can end at step k + 1 at the
// earliest, so a task never resumes twice in one frame.
uint64_t gStepSerial = 1;
// Global start order across every runner.
uint64_t gStartSeq = 1;
// Runners alive now; a step checks a runner is still here before touching it.
std::vector<TaskRunner*>& liveRunners() {
  static std::vector<TaskRunner*> runners;
  return runners;
}
bool isLive(TaskRunner* r) {
  auto& v = liveRunners();
  return std::find(v.begin(), v.end(), r) != v.end();
}

void beginWait(FrameTask::Handle h, WaitCondition::Kind kind) {
  WaitCondition& w = h.promise().wait;
  w = WaitCondition{};
  w.kind = kind;
  w.serial = gStepSerial;
}

FrameTask::Handle innermost(FrameTask::Handle h) {
  while (h && h.promise().child) h = h.promise().child;
  return h;
}

bool waitOver(const WaitCondition& w) {
  if (w.serial >= gStepSerial) return false;
  switch (w.kind) {
    case WaitCondition::Kind::None:
    case WaitCondition::Kind::NextFrame:
      return true;
    case WaitCondition::Kind::Seconds:
      // A small margin so that 0.1 s at 1/30 s frames ends after exactly three frames.
      return Runtime::time() + 1e-6 >= w.until;
    case WaitCondition::Kind::Request:
      return !w.request || w.request->isDone();
    case WaitCondition::Kind::Operation:
      return !w.operation || w.operation->isDone();
    case WaitCondition::Kind::Task:
      return false;
  }
  return false;
}

void logException(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    Log::write(Log::Level::Error, ex.what());
  } catch (...) {
    Log::write(Log::Level::Error, "unknown exception in a frame task");
  }
}

}  // namespace

// ---- FrameTask ----

FrameTask& FrameTask::operator=(FrameTask&& o) noexcept {
  if (this != &o) {
    if (mHandle) mHandle.destroy();
    mHandle = o.mHandle;
    o.mHandle = nullptr;
  }
  return *this;
}

FrameTask::~FrameTask() {
  if (mHandle) mHandle.destroy();
}

bool FrameTask::done() const {
  return !mHandle || mHandle.done();
}

bool FrameTask::await_ready() const noexcept {
  return !mHandle || mHandle.done();
}

std::coroutine_handle<> FrameTask::await_suspend(std::coroutine_handle<promise_type> parent) {
  mHandle.promise().parent = parent;
  parent.promise().child = mHandle;
  beginWait(parent, WaitCondition::Kind::Task);
  return mHandle;  // the nested task runs at once
}

void FrameTask::await_resume() {
  if (mHandle && mHandle.promise().exception) std::rethrow_exception(mHandle.promise().exception);
}

std::coroutine_handle<> FrameTask::promise_type::FinalAwaiter::await_suspend(Handle h) noexcept {
  Handle parent = h.promise().parent;
  if (parent) {
    parent.promise().child = nullptr;
    return parent;
  }
  return std::noop_coroutine();
}

// ---- awaiters ----

NextFrameAwaiter nextFrame() {
  return {};
}
SecondsAwaiter seconds(float s) {
  return SecondsAwaiter{s};
}

void NextFrameAwaiter::await_suspend(std::coroutine_handle<FrameTask::promise_type> h) {
  beginWait(h, WaitCondition::Kind::NextFrame);
}

void SecondsAwaiter::await_suspend(std::coroutine_handle<FrameTask::promise_type> h) {
  beginWait(h, WaitCondition::Kind::Seconds);
  h.promise().wait.until = Runtime::time() + std::max(0.0f, seconds);
}

bool RequestAwaiter::await_ready() const noexcept {
  return !request || request->isDone();
}
void RequestAwaiter::await_suspend(std::coroutine_handle<FrameTask::promise_type> h) {
  beginWait(h, WaitCondition::Kind::Request);
  h.promise().wait.request = request;
}

bool OperationAwaiter::await_ready() const noexcept {
  return !operation || operation->isDone();
}
void OperationAwaiter::await_suspend(std::coroutine_handle<FrameTask::promise_type> h) {
  beginWait(h, WaitCondition::Kind::Operation);
  h.promise().wait.operation = operation;
}

RequestAwaiter operator co_await(std::shared_ptr<HttpGet> request) {
  return RequestAwaiter{std::move(request)};
}

// ---- TaskRunner ----

struct TaskRunner::Entry {
  int id = 0;
  uint64_t seq = 0;
  std::string name;
  FrameTask task;
  bool running = false;  // inside resume(): must not be destroyed yet
  bool stopped = false;  // stop requested while running
};

TaskRunner::TaskRunner() {
  liveRunners().push_back(this);
}

TaskRunner::~TaskRunner() {
  auto& v = liveRunners();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  // Destroying the frames ends the tasks (their locals, nested tasks included, are destroyed). The list
  // is emptied first, so a destructor that reaches back into this runner finds it consistent.
  auto doomed = std::move(mTasks);
  mTasks.clear();
  doomed.clear();
}

int TaskRunner::start(FrameTask task, std::string name) {
  int id = mNextId++;
  if (!task.valid()) return id;
  auto entry = std::make_unique<Entry>();
  entry->id = id;
  entry->seq = gStartSeq++;
  entry->name = std::move(name);
  entry->task = std::move(task);
  Entry* e = entry.get();
  mTasks.push_back(std::move(entry));
  // Run at once up to the first wait.
  e->running = true;
  e->task.handle().resume();
  e->running = false;
  if (e->task.done() || e->stopped) {
    if (e->task.done() && e->task.handle().promise().exception)
      logException(e->task.handle().promise().exception);
    auto it = std::find_if(mTasks.begin(), mTasks.end(), [e](const auto& p) { return p.get() == e; });
    if (it != mTasks.end()) mTasks.erase(it);
  }
  return id;
}

bool TaskRunner::running(int id) const {
  for (const auto& e : mTasks)
    if (e->id == id) return !e->stopped;
  return false;
}

void TaskRunner::stop(int id) {
  auto it = std::find_if(mTasks.begin(), mTasks.end(), [id](const auto& p) { return p->id == id; });
  if (it == mTasks.end()) return;
  if ((*it)->running) {
    (*it)->stopped = true;  // destroyed once its resume returns
    return;
  }
  mTasks.erase(it);
}

void TaskRunner::stopAll() {
  std::vector<std::unique_ptr<Entry>> doomed;
  for (auto& e : mTasks) {
    if (e->running)
      e->stopped = true;
    else
      doomed.push_back(std::move(e));
  }
  std::erase_if(mTasks, [](const auto& p) { return !p; });
  doomed.clear();  // after the list is consistent: a frame's locals may touch this runner
}

size_t TaskRunner::count() const {
  size_t n = 0;
  for (const auto& e : mTasks)
    if (!e->stopped) ++n;
  return n;
}

void TaskRunner::resumeEntry(TaskRunner* runner, int id) {
  if (!isLive(runner)) return;
  Entry* e = nullptr;
  for (auto& p : runner->mTasks)
    if (p->id == id) e = p.get();
  if (!e || e->stopped || e->running || e->task.done()) return;
  FrameTask::Handle inner = innermost(e->task.handle());
  if (!waitOver(inner.promise().wait)) return;
  inner.promise().wait = WaitCondition{};
  e->running = true;
  inner.resume();
  e->running = false;
  if (!isLive(runner)) return;
  if (e->task.done() || e->stopped) {
    if (e->task.done() && e->task.handle().promise().exception)
      logException(e->task.handle().promise().exception);
    auto it = std::find_if(runner->mTasks.begin(), runner->mTasks.end(),
                           [e](const auto& p) { return p.get() == e; });
    if (it != runner->mTasks.end()) {
      std::unique_ptr<Entry> doomed = std::move(*it);
      runner->mTasks.erase(it);
    }
  }
}

void TaskRunner::step() {
  stepAll({this});
}

void TaskRunner::stepAll(const std::vector<TaskRunner*>& runners) {
  ++gStepSerial;
  struct Ref {
    uint64_t seq;
    TaskRunner* runner;
    int id;
  };
  std::vector<Ref> refs;
  for (TaskRunner* r : runners)
    for (const auto& e : r->mTasks) refs.push_back({e->seq, r, e->id});
  std::sort(refs.begin(), refs.end(), [](const Ref& a, const Ref& b) { return a.seq < b.seq; });
  for (const Ref& ref : refs) resumeEntry(ref.runner, ref.id);
}

}  // namespace lantai
