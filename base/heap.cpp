/*
 * Sums two of glibc's mallinfo2 counters, which are size_t rather than int.
 */
#include "base/heap.h"

#include <malloc.h>

int64_t HeapInUse() {
  const struct mallinfo2 mi = mallinfo2();
  return static_cast<int64_t>(mi.uordblks + mi.hblkhd);
}
