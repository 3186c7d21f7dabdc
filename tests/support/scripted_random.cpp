#include "scripted_random.h"

#include <QtGlobal>

namespace corsalba::testing {

void ScriptedRandom::scriptValues(const QList<int>& values, int choices)
{
    for (int value : values)
        draws_ << (value + 0.5f) / float(choices);
}

float ScriptedRandom::draw()
{
    // Set-up would retry for ever on made-up draws: stop the test loudly instead.
    if (draws_.isEmpty())
        qFatal("the scripted random source ran out of draws");
    return draws_.takeFirst();
}

} // namespace corsalba::testing
