#include "platform/render/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace lantai {

namespace {

// Four threads reach the memory bandwidth of a full-screen blit; more only add wake-up cost.
constexpr int kMaxThreads = 4;
// By default the caller draws alone: at the window's sizes a frame's blits take a millisecond or two, and
// waking helpers for them cost more CPU in all (page turns: 0.76 s of CPU for 20 with four threads, 0.69 s
// with one) than the few tenths of a millisecond of latency they saved.
constexpr int kDefaultThreads = 1;

class Pool {
 public:
  Pool() {
#ifdef LANTAI_WEB
    unsigned hw = 1;  // the page is single-threaded
#else
    unsigned hw = std::thread::hardware_concurrency();
#endif
    int helpers = std::clamp(static_cast<int>(hw) - 1, 0, kDefaultThreads - 1);
    // LANTAI_RENDER_THREADS=N (threads in all, the caller's included): helpers where they pay, and for
    // measuring what they cost.
    if (const char* v = std::getenv("LANTAI_RENDER_THREADS"))
      helpers = std::clamp(std::min(std::atoi(v), static_cast<int>(hw)) - 1, 0, kMaxThreads - 1);
    for (int i = 0; i < helpers; ++i) mThreads.emplace_back([this] { loop(); });
  }
  ~Pool() {
    {
      std::lock_guard lock(mMutex);
      mStop = true;
    }
    mWake.notify_all();
    for (auto& t : mThreads) t.join();
  }

  int threads() const {
    return static_cast<int>(mThreads.size()) + 1;
  }

  void run(int count, const std::function<void(int)>& job) {
    if (count <= 0) return;
    if (mThreads.empty() || count == 1) {
      for (int i = 0; i < count; ++i) job(i);
      return;
    }
    // One batch at a time; a second caller waits (drawing happens on one thread anyway).
    std::lock_guard batch(mBatchMutex);
    {
      std::unique_lock lock(mMutex);
      // A helper that woke late for the previous batch must leave it before the fields change.
      mDone.wait(lock, [this] { return mActive == 0; });
      mJob = &job;
      mCount = count;
      mNext.store(0);
      mPending = count;
      ++mGeneration;
    }
    mWake.notify_all();
    work();
    std::unique_lock lock(mMutex);
    mDone.wait(lock, [this] { return mPending == 0; });
  }

 private:
  void work() {
    for (;;) {
      int i = mNext.fetch_add(1);
      if (i >= mCount) return;
      (*mJob)(i);
      std::lock_guard lock(mMutex);
      --mPending;
      if (mPending == 0) mDone.notify_all();
    }
  }

  void loop() {
    uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock lock(mMutex);
        mWake.wait(lock, [&] { return mStop || mGeneration != seen; });
        if (mStop) return;
        seen = mGeneration;
        ++mActive;
      }
      work();
      std::lock_guard lock(mMutex);
      --mActive;
      if (mActive == 0) mDone.notify_all();
    }
  }

  std::vector<std::thread> mThreads;
  std::mutex mBatchMutex;
  std::mutex mMutex;
  std::condition_variable mWake;
  std::condition_variable mDone;
  const std::function<void(int)>* mJob = nullptr;
  int mCount = 0;
  std::atomic<int> mNext{0};
  int mPending = 0;
  int mActive = 0;  // helpers inside work()
  uint64_t mGeneration = 0;
  bool mStop = false;
};

Pool& pool() {
  static Pool p;
  return p;
}

}  // namespace

void WorkerPool::run(int count, const std::function<void(int)>& job) {
  pool().run(count, job);
}

int WorkerPool::concurrency() {
  return pool().threads();
}

}  // namespace lantai
