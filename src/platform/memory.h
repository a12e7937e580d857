// The process's memory as the system sees it.
#pragma once

namespace plat {

// Hands the heap's free pages back to the system, after loading, when much
// that was read and decoded has been freed. Nothing allocated moves or
// changes; a no-op where the system's allocator offers no such call.
void ReleaseFreeMemory();

}  // namespace plat
