#pragma once

namespace corsalba::fonts {

// Makes the faces the layouts name resolve to installed fonts of close metrics.
// Idempotent; needs the application object.
void ensureLoaded();

} // namespace corsalba::fonts
