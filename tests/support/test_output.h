#pragma once

#include <QString>

namespace corsalba::testing {

// Folder in the build tree where tests write what a person should look at
// (screenshots, contact sheets); created on demand.
QString outputFolder();

} // namespace corsalba::testing
