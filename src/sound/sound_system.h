#pragma once

#include "sound/sequencer_device.h"

#include <memory>

namespace corsalba {

class MediaControl;

// Makes the device each channel plays on. The program hands one to its screens as it hands
// them the random source.
class SoundSystem {
public:
    virtual ~SoundSystem() = default;

    // The device for channel (its name and file name are set), reporting to reports.
    virtual std::unique_ptr<SequencerDevice> makeDevice(const MediaControl& channel,
                                                        SequencerDevice::Reports reports) = 0;
};

} // namespace corsalba
