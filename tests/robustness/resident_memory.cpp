#include "resident_memory.h"

#include <unistd.h>

#include <fstream>

namespace corsalba::testing {

qint64 residentBytes()
{
    // /proc/self/statm: total program size, then resident pages.
    std::ifstream statm("/proc/self/statm");
    qint64 totalPages = 0;
    qint64 residentPages = -1;
    statm >> totalPages >> residentPages;
    if (!statm)
        qFatal("cannot read /proc/self/statm");
    return residentPages * sysconf(_SC_PAGESIZE);
}

} // namespace corsalba::testing
