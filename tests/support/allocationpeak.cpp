#include "allocationpeak.h"

#include <gtest/gtest.h>

// The sanitizer runtime's allocator interface, weak: a build without the
// runtime links and measures nothing.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                               void (*freeHook)(const volatile void*)) __attribute__((weak));
size_t __sanitizer_get_allocated_size(const volatile void* pointer) __attribute__((weak));
}

namespace {

// Per thread: another thread's allocations (a worker, the runtime's own) are
// not the measured code's.
thread_local bool t_counting = false;
thread_local long long t_held = 0;
thread_local long long t_peak = 0;

void onMalloc(const volatile void*, size_t size) {
  if (!t_counting) return;
  t_held += (long long)size;
  if (t_held > t_peak) t_peak = t_held;
}

void onFree(const volatile void* pointer) {
  if (!t_counting || !pointer) return;
  t_held -= (long long)__sanitizer_get_allocated_size(pointer);
}

// Installed once for the process: the runtime keeps a few hook slots and
// offers no way to take one back.
bool hooksInstalled() {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks && __sanitizer_get_allocated_size &&
                                __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
  return installed;
}

}  // namespace

allocationPeak::allocationPeak() : measured_(hooksInstalled()) {
#if defined(__SANITIZE_ADDRESS__)
  // The build has the hooks: a measure without them would pass unmeasured.
  if (!measured_) ADD_FAILURE() << "the sanitizer's allocator hooks could not be installed";
#endif
  t_held = t_peak = 0;
  t_counting = measured_;
}

allocationPeak::~allocationPeak() { t_counting = false; }

size_t allocationPeak::bytes() const { return t_peak > 0 ? (size_t)t_peak : 0; }

long long allocationPeak::held() const { return t_held; }
