#pragma once

#include <cstdint>

namespace corsalba::testing {

// While alive, a process that dies on a fatal signal first writes the seed and the number of
// the event it was handling to stderr, so that the run can be replayed; the signal then takes
// its previous course (Qt Test's own crash report included).
class CrashNote {
public:
    explicit CrashNote(std::uint64_t seed);
    ~CrashNote();
    CrashNote(const CrashNote&) = delete;
    CrashNote& operator=(const CrashNote&) = delete;

    void atEvent(std::int64_t index);
};

} // namespace corsalba::testing
