// Preloaded into the sanitizers' test runs: no library is ever unloaded. LeakSanitizer names
// the library a leak lies in only while that library is mapped, and Qt unloads its plugins at
// exit, before the check, so a leak inside a plugin (see tests/lsan-suppressions.txt) would
// come without a name that a suppression can match.
extern "C" int dlclose(void*)
{
    return 0;
}
