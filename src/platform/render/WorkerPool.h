#pragma once
// A few long-lived threads that split large blits into bands of rows. The caller works on a band too and
// returns only when every band is done, so drawing stays synchronous.
#include <functional>

namespace lantai {

class WorkerPool {
 public:
  // Runs job(0) .. job(count - 1), spread over the pool and the calling thread; returns when all ran.
  static void run(int count, const std::function<void(int)>& job);
  // How many bands are worth making (threads including the caller).
  static int concurrency();
};

}  // namespace lantai
