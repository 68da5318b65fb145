// Memory running short, for the tests that need it: allocations above a size
// are refused while armed. A test program gets this by listing
// short_of_memory.cpp among its own sources; its malloc and realloc then
// stand in front of the allocator everywhere in the process (Qt, libtiff,
// libpng included), whether that is the C library's or a sanitizer's.
#pragma once

#include <cstddef>

namespace shortmem {

// From now on a fresh block (malloc) larger than `bytes` is refused; 0 ends it.
void refuseFreshAbove(std::size_t bytes);

// From now on growing a block (realloc) beyond `bytes` is refused, while fresh
// blocks are still given; 0 ends it.
void refuseGrowthAbove(std::size_t bytes);

} // namespace shortmem
