#pragma once

#include <QtGlobal>

#include <functional>

namespace corsalba {

// What sounds one channel's file. It only loads the file, plays it from a tick, stops, and
// says where its player is and what happened; what each command word does with the channel
// is the MediaControl's to decide.
class SequencerDevice {
public:
    // Each is called on the user-interface thread.
    struct Reports {
        // The file is loaded and its length known: plays may start. May come from within load().
        std::function<void(qint32 lengthTicks)> ready;
        // The play started last has run to the end of the file; always later than the call
        // that started it, and never once a later start, halt or unload has been made.
        std::function<void()> reachedEnd;
        // The file or the output cannot sound. May come from within load().
        std::function<void()> failed;
    };

    virtual ~SequencerDevice() = default; // unloads

    // Starts loading the channel's file afresh; ready or failed follows.
    virtual void load() = 0;
    // Silences and lets go of the file; harmless when nothing is loaded.
    virtual void unload() = 0;
    // Once ready: plays from fromTick, a tick before the end of the file.
    virtual void start(qint32 fromTick) = 0;
    virtual void halt() = 0;
    // Where the player is in the file, once ready.
    virtual qint32 currentTick() const = 0;
};

} // namespace corsalba
