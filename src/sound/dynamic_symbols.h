#pragma once

#include <dlfcn.h>

namespace corsalba::sound {

// Looks a function up in the program's global scope, as the dynamic linker would bind it:
// a library's own dependencies, and any definition the program makes itself, come first.
template <typename Function>
bool resolveGlobal(Function& function, const char* name)
{
    function = reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
    return function != nullptr;
}

} // namespace corsalba::sound
