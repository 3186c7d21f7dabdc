#pragma once

#include <QtGlobal>

// What a benchmark run reads about itself. Times are on the system-wide monotonic clock, so
// the driver and the programs it starts can compare them.
namespace corsalba::bench {

qint64 monotonicNanoseconds();
// The most this process has held in memory so far (VmHWM).
qint64 peakResidentBytes();
// User plus system time of every thread of this process.
double cpuSeconds();

} // namespace corsalba::bench
