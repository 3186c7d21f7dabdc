/*
 * Takes three independent readings for benchmarks: the steady clock, the peak resident size from
 * Linux's /proc, and the CPU time from getrusage.
 */
#include "probes.h"

#include <QFile>
#include <QRegularExpression>

#include <chrono>

#include <sys/resource.h>

namespace corsalba::bench {

namespace {
constexpr qint64 kBytesPerKilobyte = 1024;
}

qint64 monotonicNanoseconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}

// Gives 0 when the status file cannot be opened or has no matching line. A line with 2048 kB gives
// 2048 * 1024 = 2097152.
qint64 peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    static const QRegularExpression peak(QStringLiteral("^VmHWM:\\s+(\\d+) kB$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = peak.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() * kBytesPerKilobyte : 0;
}

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // 2 s and 500000 µs give 2.5.
    const auto seconds = [](const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace corsalba::bench
