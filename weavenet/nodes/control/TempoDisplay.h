#pragma once

#include "weavenet/node/ModulationSourceBaseComponent.h"
#include "weavenet/nodes/control/ClockBase.h"

namespace weavenet
{
namespace control
{

/** The tempo-sync node's display: the synced time in "n ms" and a dot that
    blinks at that period; the whole display drags the node's modulation. */
class TempoDisplay : public ModulationSourceBaseComponent
{
public:
    static constexpr int Width = 200;
    static constexpr int Height = 40;

    TempoDisplay(tempo_sync_base* o, runa::PooledUIUpdater* u);

    static juce::Component* createExtraComponent(void* o, runa::PooledUIUpdater* u);

    /** The integer milliseconds followed by " ms". */
    static juce::String getTimeText(double ms) { return juce::String(static_cast<juce::int64>(ms)) + " ms"; }

    double getTime() const noexcept { return time; }
    bool isBlinkOn() const noexcept { return blinkOn; }

    /** One tick at the given millisecond clock. */
    void update(juce::uint32 now);

    void timerCallback() override { update(juce::Time::getMillisecondCounter()); }
    void paint(juce::Graphics& g) override;

private:
    double time = 0.0;
    bool blinkOn = false;
    juce::uint32 lastToggle = 0;
    juce::WeakReference<mothernode> object;
};

} // namespace control
} // namespace weavenet
