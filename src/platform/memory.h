// The process's memory as the system sees it.
#pragma once

namespace plat {

// Every thread allocates from the one heap of the process. By default the
// allocator gives threads heaps of their own (the loading's workers, the
// rasterizer's threads, the mixer's), and the free room of one is no use to
// the others. Called first thing in main, before any thread is made; a
// no-op where the system's allocator has no such setting.
void UseOneHeap();

// Hands the heap's free pages back to the system, after loading, when much
// that was read and decoded has been freed. Nothing allocated moves or
// changes; a no-op where the system's allocator offers no such call.
void ReleaseFreeMemory();

}  // namespace plat
