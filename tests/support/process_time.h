#pragma once

#include <QtGlobal>

namespace corsalba::testing {

// The processor time (nanoseconds) the running threads of a process have used so far, as the
// scheduler counts it; 0 when the process is not there.
qint64 processorNanosecondsOf(qint64 processId);

} // namespace corsalba::testing
