#pragma once

#include <QProcess>

#include <memory>
#include <vector>

namespace corsalba::testing {

// Processes that keep a core busy for as long as this object lives: a loaded machine, as a
// classroom PC running other programs would be.
class BusyProcesses {
public:
    explicit BusyProcesses(int count);
    ~BusyProcesses(); // ends exactly the processes it started
    BusyProcesses(const BusyProcesses&) = delete;
    BusyProcesses& operator=(const BusyProcesses&) = delete;

    // How many make perCore of them for each core of this machine.
    static int onEveryCore(int perCore);
    int running() const;

private:
    std::vector<std::unique_ptr<QProcess>> processes_;
};

} // namespace corsalba::testing
