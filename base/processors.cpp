/*
 * Counts the processors the caller may run on, by affinity mask where Linux gives one, else by
 * hardware.
 */
#include "base/processors.h"

#include <algorithm>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

int AllowedProcessors() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  // The library may report 0 when it cannot tell, hence the floor of 1.
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}
