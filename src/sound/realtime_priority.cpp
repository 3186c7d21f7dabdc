#include "sound/realtime_priority.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace corsalba::sound {

namespace {

constexpr auto kRealtimeKitService = "org.freedesktop.RealtimeKit1";
constexpr auto kRealtimeKitPath = "/org/freedesktop/RealtimeKit1";
constexpr auto kRealtimeKitInterface = "org.freedesktop.RealtimeKit1";
constexpr auto kMakeThreadRealtime = "MakeThreadRealtime";
// Round-robin among equals, and never handed down to a process started from this one.
constexpr int kPolicy = SCHED_RR | SCHED_RESET_ON_FORK;

// The limit on how long a real-time thread may run without sleeping, unless a tighter one is set.
void limitRealtimeRuns()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_RTTIME, &limit) != 0)
        return;
    const auto longest = rlim_t(kLongestRealtimeRunMicroseconds);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= longest)
        return;
    limit.rlim_cur = longest;
    limit.rlim_max = longest;
    setrlimit(RLIMIT_RTTIME, &limit);
}

bool setDirectly(pid_t thread)
{
    const sched_param priority {.sched_priority = kOutputPriority};
    return sched_setscheduler(thread, kPolicy, &priority) == 0;
}

// Sent without waiting for the answer: the bus or the service may be slow, or missing.
bool askRealtimeKit(pid_t thread)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage request = QDBusMessage::createMethodCall(QString::fromLatin1(kRealtimeKitService),
                                                          QString::fromLatin1(kRealtimeKitPath),
                                                          QString::fromLatin1(kRealtimeKitInterface),
                                                          QString::fromLatin1(kMakeThreadRealtime));
    request << quint64(thread) << quint32(kOutputPriority);
    return bus.send(request);
}

} // namespace

pid_t currentThreadId()
{
    return pid_t(syscall(SYS_gettid));
}

OutputPriority raiseToRealtime(pid_t thread)
{
    limitRealtimeRuns();
    if (setDirectly(thread))
        return OutputPriority::Realtime;
    return askRealtimeKit(thread) ? OutputPriority::RealtimeKit : OutputPriority::Ordinary;
}

} // namespace corsalba::sound
