#pragma once

#include <QtGlobal>

namespace corsalba::testing {

// The memory this process holds of its own, resident now, in bytes: what the kernel counts as
// resident less the pages shared with files (program and library code, mapped fonts), which
// come and go with the machine's load, once the allocator has handed back the free memory it
// keeps.
qint64 ownResidentBytes();

} // namespace corsalba::testing
