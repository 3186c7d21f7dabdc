#pragma once

#include "layouts/vocabulary.h"

namespace corsalba {

class Label;

namespace layout {

// Form4, the credits window.
const Screen& creditsScreen();

} // namespace layout

// Form4's controls, as its handlers and tests reach them.
namespace form4 {

using layout::Named;

inline const Named<Label> ok{QStringLiteral("Label1")};
// The two lines whose crossing by the pointer takes the frame off OK.
inline const Named<Label> webAddress{QStringLiteral("Label2")};
inline const Named<Label> freewareLine{QStringLiteral("Label3")};
// The request to report errors, and the two addresses to write to under it.
inline const Named<Label> contactRequest{QStringLiteral("Label6")};
inline const Named<Label> firstContact{QStringLiteral("Label4")};
inline const Named<Label> secondContact{QStringLiteral("Label5")};

} // namespace form4

} // namespace corsalba
