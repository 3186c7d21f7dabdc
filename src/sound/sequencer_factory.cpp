/*
 * Builds sequencer devices through a single replaceable factory that the maker and the setter
 * share; until it is replaced, devices play on the speakers.
 */
#include "sound/sequencer_device.h"

#include "sound/fluid_synth_device.h"

#include <utility>

namespace corsalba::sound {

namespace {

std::unique_ptr<SequencerDevice> makeSpeakerDevice(const MediaControl&)
{
    return std::make_unique<FluidSynthDevice>(FluidSynthDevice::Output::Speakers);
}

SequencerFactory& installedFactory()
{
    static SequencerFactory factory = makeSpeakerDevice;
    return factory;
}

} // namespace

std::unique_ptr<SequencerDevice> makeSequencerDevice(const MediaControl& channel)
{
    return installedFactory()(channel);
}

SequencerFactory setSequencerFactory(SequencerFactory factory)
{
    // An empty factory brings back the speaker default, so the stored one stays callable.
    if (!factory)
        factory = makeSpeakerDevice;
    return std::exchange(installedFactory(), std::move(factory));
}

} // namespace corsalba::sound
