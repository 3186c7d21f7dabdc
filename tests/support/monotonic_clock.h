#pragma once

#include <QtGlobal>

#include <ctime>

namespace corsalba::testing {

// The system-wide monotonic clock, which every process on the machine reads alike.
inline qint64 monotonicNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace corsalba::testing
