/*
 * Adds each channel into its send destination across the whole multichannel buffer, with peaks
 * metered before and after the sends.
 */
#include "modules/effects/RouteEffect.h"

namespace runa
{

RouteEffect::RouteEffect(MainController* mc, const juce::String& id) : MasterEffectProcessor(mc, id)
{
    finishChainSetup();
    getMatrix().setAllowResizing(false);
}

RouteEffect::~RouteEffect() = default;

void RouteEffect::updateMeters(const juce::AudioSampleBuffer& buffer, bool isSource)
{
    if (!getMatrix().areMetersEnabled())
        return;

    constexpr int MaxChannels = 16;
    float peaks[MaxChannels] = {};
    // A cleared buffer skips the peak scan; channels past the sixteenth are not metered.
    const bool silent = buffer.hasBeenCleared();

    for (int c = 0; c < juce::jmin(MaxChannels, buffer.getNumChannels()); ++c)
        peaks[c] = silent ? 0.0f : buffer.getMagnitude(c, 0, buffer.getNumSamples());

    getMatrix().setGainValues(peaks, isSource);
}

void RouteEffect::processWholeBuffer(juce::AudioSampleBuffer& buffer)
{
    updateMeters(buffer, true);

    const auto& matrix = getMatrix();
    const int numChannels = buffer.getNumChannels();

    // ascending: a channel that got a send passes the sum on
    for (int i = 0; i < numChannels; ++i)
    {
        // Sends 0 to 2 and 2 to 4 put channel 0 into 4 as well, while 3 to 1 does not travel on,
        // since channel 1 is already done.
        const int target = matrix.getSendDestination(i);

        if (target < 0 || target >= numChannels || target == i)
            continue;

        buffer.addFrom(target, 0, buffer, i, 0, buffer.getNumSamples());
    }

    updateMeters(buffer, false);
}

} // namespace runa
