// Frame tasks: the waits, start order, nesting, exceptions, and ending with their owner.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Log.h"
#include "platform/AsyncOperation.h"
#include "platform/FrameTask.h"
#include "platform/Runtime.h"
#include "platform/ScreenSwitch.h"

namespace lantai {
namespace {

// Shared by the coroutines and the tests. Most entries end in "@" and the frame count, so a
// comparison checks both order and timing. Tests clear it between stages to compare just the new
// entries.
std::vector<std::string> gLog;

class Owner : public Controller {};

// The vector is filled in a loop because unique_ptr can't be copied out of an initializer list.
std::vector<std::unique_ptr<Controller>> owners(int n) {
  std::vector<std::unique_ptr<Controller>> out;
  for (int i = 0; i < n; ++i) out.push_back(std::make_unique<Owner>());
  return out;
}

// Sets a flag when destroyed: shows that a suspended task's locals are destroyed.
struct Sentinel {
  // The pointed-to bool must outlive the task that holds the Sentinel, since the destructor writes
  // through it.
  bool* flag;
  ~Sentinel() { *flag = true; }
};

// Each test begins on screen A with two owners and the frame count at 0. Time moves on when the
// test calls frames().
class RuntimeTask : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    Runtime::reset();
    ScreenRegistry::clear();
    gLog.clear();
    // Two owners let a test tell start order from owner order. Screen B has one, so index 1 is not
    // filled again after a switch.
    ScreenRegistry::add("A", [] { return owners(2); });
    ScreenRegistry::add("B", [] { return owners(1); });
    Runtime::startFirstScreen("A");
  }
  void TearDown() override {
    Runtime::reset();
    ScreenRegistry::clear();
    Log::setEcho(true);
  }
  static void frames(int n = 1) {
    for (int i = 0; i < n; ++i) Runtime::frame(1.0f / 30, {});
  }
  static Controller* owner(size_t i) { return Runtime::controllers().at(i); }
  static std::string at(const std::string& what) {
    return what + "@" + std::to_string(Runtime::frameCount());
  }
};

// The name is taken by value so that the coroutine keeps its own copy across waits; a reference to
// the caller's temporary would dangle. A call with times = 2 started in frame 0 logs x0@0, x1@1
// and x-end@2.
FrameTask everyFrame(std::string name, int times) {
  for (int i = 0; i < times; ++i) {
    gLog.push_back(name + std::to_string(i) + "@" + std::to_string(Runtime::frameCount()));
    co_await nextFrame();
  }
  gLog.push_back(name + "-end@" + std::to_string(Runtime::frameCount()));
}

TEST_F(RuntimeTask, StartRunsAtOnceThenOneStepPerFrameInGlobalStartOrder) {
  owner(1)->startTask(everyFrame("x", 2));
  owner(0)->startTask(everyFrame("y", 1));
  owner(1)->startTask(everyFrame("z", 1));
  EXPECT_EQ(gLog, (std::vector<std::string>{"x0@0", "y0@0", "z0@0"}));
  gLog.clear();
  frames();
  // Owner 0 comes first in screen order, but tasks resume in the order they were started.
  EXPECT_EQ(gLog, (std::vector<std::string>{"x1@1", "y-end@1", "z-end@1"}));
  gLog.clear();
  frames();
  EXPECT_EQ(gLog, (std::vector<std::string>{"x-end@2"}));
  EXPECT_EQ(owner(0)->tasks().count() + owner(1)->tasks().count(), 0u);
}

FrameTask waitSeconds(float s) {
  co_await seconds(s);
  gLog.push_back("after " + std::to_string(s) + "@" + std::to_string(Runtime::frameCount()));
}

TEST_F(RuntimeTask, SecondsResumeAtTheFirstFrameAtLeastThatLateWithTheFixedFrameTime) {
  frames(2);  // start at a time that is not zero
  // All waits start in frame 2. 0.01 s is shorter than one frame, so it ends in frame 3 just like
  // 0 s; 0.2 s takes six frames and ends in frame 8.
  for (float s : {0.0f, 0.01f, 0.1f, 0.2f, 1.0f}) owner(0)->startTask(waitSeconds(s));
  frames(31);
  // 0 s: next frame; 0.1 s: three frames of 1/30 s; 1 s: thirty frames.
  EXPECT_EQ(gLog, (std::vector<std::string>{"after 0.000000@3", "after 0.010000@3", "after 0.100000@5",
                                            "after 0.200000@8", "after 1.000000@32"}));
}

// The deeper child is awaited before this level's own wait, so the waits add up: child(2) begun in
// frame 0 ends in frame 2, its inner child in frame 1.
FrameTask child(int depth) {
  gLog.push_back("child" + std::to_string(depth) + " begins@" + std::to_string(Runtime::frameCount()));
  if (depth > 1) co_await child(depth - 1);
  co_await nextFrame();
  gLog.push_back("child" + std::to_string(depth) + " ends@" + std::to_string(Runtime::frameCount()));
}

FrameTask parent() {
  gLog.push_back("parent begins@" + std::to_string(Runtime::frameCount()));
  co_await child(2);
  gLog.push_back("parent resumes@" + std::to_string(Runtime::frameCount()));
  co_await child(1);
  gLog.push_back("parent ends@" + std::to_string(Runtime::frameCount()));
}

TEST_F(RuntimeTask, NestedTasksRunAtOnceAndResumeTheirParentAsSoonAsTheyEnd) {
  int id = owner(0)->startTask(parent());
  EXPECT_EQ(gLog, (std::vector<std::string>{"parent begins@0", "child2 begins@0", "child1 begins@0"}));
  gLog.clear();
  frames();
  EXPECT_EQ(gLog, (std::vector<std::string>{"child1 ends@1"}));
  gLog.clear();
  frames();
  // All three entries fall in one frame: the end of child2 resumes the parent, which runs straight
  // on into the next child up to its first wait.
  EXPECT_EQ(gLog, (std::vector<std::string>{"child2 ends@2", "parent resumes@2", "child1 begins@2"}));
  gLog.clear();
  frames();
  EXPECT_EQ(gLog, (std::vector<std::string>{"child1 ends@3", "parent ends@3"}));
  EXPECT_FALSE(owner(0)->tasks().running(id));
}

FrameTask failingChild() {
  // Waiting first makes the exception come out of a resumed step instead of out of the start.
  co_await nextFrame();
  throw std::runtime_error("Book x Exist Mode Error : 0");
}

// Takes a function instead of a finished task, so the nested task is created inside the parent,
// within the try block when catchIt is set.
FrameTask parentOf(FrameTask (*make)(), bool catchIt) {
  if (catchIt) {
    try {
      // The nested task's exception is rethrown here, at the await, which is why an ordinary catch
      // works.
      co_await make();
    } catch (const std::runtime_error& e) {
      gLog.push_back(std::string("caught ") + e.what());
    }
  } else {
    co_await make();
  }
  gLog.push_back("parent goes on");
}

TEST_F(RuntimeTask, ExceptionIsLoggedOnceAndEndsTheTaskAndItsAwaitingParent) {
  Log::Capture capture;
  int failing = owner(0)->startTask(parentOf(failingChild, false));
  // Three rounds keep this task alive past the frame of the failure, to show that one task's
  // exception leaves its neighbour running.
  int other = owner(0)->startTask(everyFrame("o", 3));
  frames();
  EXPECT_EQ(capture.count("Book x Exist Mode Error : 0"), 1u);
  EXPECT_EQ(capture.lines().at(0).level, Log::Level::Error);
  EXPECT_FALSE(owner(0)->tasks().running(failing));
  EXPECT_TRUE(owner(0)->tasks().running(other));
  EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "parent goes on"), 0);
  // A parent that catches the nested task's exception goes on.
  capture.clear();
  gLog.clear();
  owner(0)->startTask(parentOf(failingChild, true));
  frames();
  // o2 comes first because that task was started before the catching parent, and both resume in
  // frame 2.
  EXPECT_EQ(gLog, (std::vector<std::string>{"o2@2", "caught Book x Exist Mode Error : 0", "parent goes on"}));
  EXPECT_TRUE(capture.lines().empty());
}

FrameTask throwsAtOnce() {
  throw std::runtime_error("failed before the first wait");
  // Never reached, but its presence makes the function a coroutine. Without it the exception would
  // leave the plain call before startTask had a task to run.
  co_return;
}

TEST_F(RuntimeTask, ExceptionBeforeTheFirstWaitIsLoggedFromStart) {
  Log::Capture capture;
  int id = owner(0)->startTask(throwsAtOnce());
  EXPECT_TRUE(capture.contains("failed before the first wait"));
  EXPECT_FALSE(owner(0)->tasks().running(id));
}

FrameTask waitOperation(std::shared_ptr<AsyncOperation> op) {
  co_await op;
  gLog.push_back("operation done@" + std::to_string(Runtime::frameCount()));
}

TEST_F(RuntimeTask, OperationWaitEndsTheFrameAfterItIsDone) {
  auto op = std::make_shared<AsyncOperation>();
  owner(0)->startTask(waitOperation(op));
  frames(3);
  EXPECT_TRUE(gLog.empty());
  // Finished between frames 3 and 4, so the waiting task notices in frame 4.
  op->finish();
  frames();
  EXPECT_EQ(gLog, (std::vector<std::string>{"operation done@4"}));
  // An operation already done does not suspend.
  gLog.clear();
  owner(0)->startTask(waitOperation(op));
  EXPECT_EQ(gLog, (std::vector<std::string>{"operation done@4"}));
}

FrameTask switchAndWait(std::string screen) {
  auto sw = ScreenSwitch::load(screen);
  co_await sw;
  gLog.push_back("switched to " + Runtime::currentScreen() + "@" + std::to_string(Runtime::frameCount()));
}

TEST_F(RuntimeTask, ScreenSwitchWaitResumesAKeptOwnerAfterTheSwitch) {
  // Without this the switch would destroy the owner, and the waiting task with it.
  Runtime::keepAcrossScreens(owner(0));
  Controller* kept = owner(0);
  frames();
  kept->startTask(switchAndWait("B"));  // requested in frame 1
  frames();                             // carried out at the end of frame 2
  EXPECT_EQ(Runtime::currentScreen(), "B");
  EXPECT_TRUE(gLog.empty());
  frames();
  EXPECT_EQ(gLog, (std::vector<std::string>{"switched to B@3"}));
  EXPECT_EQ(Runtime::controllers().at(0), kept);
}

// The loop has no exit, so the task ends by being destroyed. Both pointers must stay valid until
// then; a task outliving the test body would write to dead locals.
FrameTask guarded(bool* destroyed, int* steps) {
  Sentinel s{destroyed};
  for (;;) {
    ++*steps;
    co_await nextFrame();
  }
}

FrameTask guardedNested(bool* outer, bool* inner, int* steps) {
  Sentinel s{outer};
  co_await guarded(inner, steps);
}

TEST_F(RuntimeTask, DestroyingTheOwnerEndsItsTasksAndDestroysTheirLocalsNestedOnesToo) {
  bool outer = false, inner = false, plain = false;
  int steps = 0, plainSteps = 0;
  owner(1)->startTask(guardedNested(&outer, &inner, &steps));
  owner(1)->startTask(guarded(&plain, &plainSteps));
  frames(2);
  // One step at the start and one in each of the two frames.
  EXPECT_EQ(steps, 3);
  ScreenSwitch::load("B");  // carried out at the end of the next frame
  // Tasks still step in this frame, making four, before the switch at its end destroys the owner.
  frames(1);
  EXPECT_TRUE(outer);
  EXPECT_TRUE(inner);
  EXPECT_TRUE(plain);
  frames(2);
  EXPECT_EQ(steps, 4);  // no step after the owner is gone
}

FrameTask stopsItself(TaskRunner* runner, bool* destroyed) {
  Sentinel s{destroyed};
  co_await nextFrame();
  runner->stopAll();  // ends this very task: it is destroyed after this step returns
  gLog.push_back("rest of the step runs");
  co_await nextFrame();
  gLog.push_back("never");
}

TEST_F(RuntimeTask, StopFromInsideATaskEndsItSafely) {
  bool destroyed = false;
  bool other = false;
  int steps = 0;
  owner(0)->startTask(stopsItself(&owner(0)->tasks(), &destroyed));
  // Started second, so it is still waiting when the first task calls stopAll in frame 1; it must
  // be ended as well.
  owner(0)->startTask(guarded(&other, &steps));
  frames(3);
  EXPECT_TRUE(destroyed);
  EXPECT_TRUE(other);
  EXPECT_EQ(gLog, (std::vector<std::string>{"rest of the step runs"}));
  EXPECT_EQ(owner(0)->tasks().count(), 0u);
}

TEST_F(RuntimeTask, StandaloneRunnerStepsWithoutTheRuntime) {
  TaskRunner runner;
  runner.start(everyFrame("s", 2));
  runner.step();
  runner.step();
  runner.step();
  // The entries all say @0 because step() does not advance the runtime's frame count. Two steps
  // finish the task; the third runs on an empty runner and adds nothing.
  EXPECT_EQ(gLog, (std::vector<std::string>{"s0@0", "s1@0", "s-end@0"}));
  EXPECT_EQ(runner.count(), 0u);
}

}  // namespace
}  // namespace lantai
