#pragma once
// The coroutine types. The web toolchain's libc++ (13) has them only as std::experimental; the aliases
// let the rest of the code name them as the standard does.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
