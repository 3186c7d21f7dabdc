#include "resident_memory.h"

#include <malloc.h>
#include <unistd.h>

#include <fstream>

namespace corsalba::testing {
namespace {

// Threads (Qt's pool runs parallel fills while painting) would each take a malloc arena of their
// own, megabytes at a time, whose pages stay resident as the scheduler happened to spread the
// allocations: with a single arena, chosen before main while the process has one thread, the
// count follows what the program holds. Set by any test that measures.
[[maybe_unused]] const bool oneMallocArena = mallopt(M_ARENA_MAX, 1) == 1;

} // namespace

qint64 ownResidentBytes()
{
    // Free memory the allocator keeps goes back to the system first.
    malloc_trim(0);
    // /proc/self/statm: total program size, resident pages, resident pages shared with files.
    std::ifstream statm("/proc/self/statm");
    qint64 totalPages = 0;
    qint64 residentPages = -1;
    qint64 sharedPages = -1;
    statm >> totalPages >> residentPages >> sharedPages;
    if (!statm)
        qFatal("cannot read /proc/self/statm");
    return (residentPages - sharedPages) * sysconf(_SC_PAGESIZE);
}

} // namespace corsalba::testing
