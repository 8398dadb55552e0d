#pragma once

#include "modules/effects/MasterEffectProcessor.h"

namespace runa
{

/** "RouteFX": adds channels of the generator's multichannel buffer into
    others, as the send side of its routing matrix says; the channels
    themselves pass unchanged. */
class RouteEffect : public MasterEffectProcessor
{
public:
    RouteEffect(MainController* mc, const juce::String& id);
    ~RouteEffect() override;

    static juce::Identifier getClassType() { return "RouteFX"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Routing Matrix"; }
    juce::String getDescription() const override
    {
        return "A signal chain tool that allows to duplicate and send the signal to other channels to build AUX "
               "signal paths.";
    }

    bool hasTail() const override { return false; }

    float getAttribute(int) const override { return 0.0f; }
    void applyAttribute(int, float, dispatch::DispatchType) override {}

    void applyEffect(juce::AudioSampleBuffer&, int, int) override {}
    void processWholeBuffer(juce::AudioSampleBuffer& buffer) override;

private:
    /** The channels' peaks to the matrix meters while they are shown. */
    void updateMeters(const juce::AudioSampleBuffer& buffer, bool isSource);

    JUCE_DECLARE_NON_COPYABLE(RouteEffect)
};

} // namespace runa
