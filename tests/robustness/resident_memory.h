#pragma once

#include <QtGlobal>

namespace corsalba::testing {

// The memory of this process that is resident now, in bytes, as the kernel counts it.
qint64 residentBytes();

} // namespace corsalba::testing
