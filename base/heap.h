#pragma once

#include <cstdint>

// Bytes of heap memory the program has in use (arena chunks plus mmapped blocks).
int64_t HeapInUse();
