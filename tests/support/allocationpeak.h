// What the calling thread allocates while a measure is alive: the most it
// held at once of what it allocated since the measure began. Counted by the
// AddressSanitizer allocator's hooks, which the test build has; a build
// without them counts nothing (measured() is false).
#pragma once

#include <cstddef>

class allocationPeak {
 public:
  allocationPeak();
  ~allocationPeak();
  allocationPeak(const allocationPeak&) = delete;
  allocationPeak& operator=(const allocationPeak&) = delete;

  bool measured() const { return measured_; }
  // Bytes asked for and not freed, at their most since the start.
  size_t bytes() const;
  // Bytes asked for since the start and not freed yet.
  long long held() const;

 private:
  bool measured_;
};
