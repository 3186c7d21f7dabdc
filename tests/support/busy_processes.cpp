/*
 * Loads the machine with shell processes that spin in an endless loop, each held as a QProcess
 * that is killed and waited for when the object is destroyed.
 */
#include "busy_processes.h"

#include <QThread>

#include <algorithm>

namespace corsalba::testing {

namespace {
constexpr int kStartMilliseconds = 5000;
} // namespace

BusyProcesses::BusyProcesses(int count)
{
    for (int started = 0; started < count; ++started) {
        auto process = std::make_unique<QProcess>();
        process->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
        // A process that fails to start stays in the list; running() leaves it out because it goes
        // by state.
        process->waitForStarted(kStartMilliseconds);
        processes_.push_back(std::move(process));
    }
}

BusyProcesses::~BusyProcesses()
{
    for (const auto& process : processes_) {
        process->kill();
        process->waitForFinished();
    }
}

int BusyProcesses::onEveryCore(int perCore)
{
    // With 8 hardware threads, perCore 2 gives 16.
    return perCore * QThread::idealThreadCount();
}

int BusyProcesses::running() const
{
    return int(std::ranges::count_if(processes_, [](const auto& process) { return process->state() == QProcess::Running; }));
}

} // namespace corsalba::testing
