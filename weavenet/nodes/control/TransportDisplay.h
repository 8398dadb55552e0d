#pragma once

#include "weavenet/node/ModulationSourceBaseComponent.h"

namespace runa
{
class MainController;
}

namespace weavenet
{
namespace control
{

/** The transport node's display: a "Start" icon while the host clock runs,
    "Stop" otherwise, beside the node's drag handle. */
class TransportDisplay : public juce::Component, public runa::PooledUIUpdater::SimpleTimer
{
public:
    static constexpr int Width = 128;
    static constexpr int Height = 32;

    TransportDisplay(void* o, runa::PooledUIUpdater* u);

    static juce::Component* createExtraComponent(void* o, runa::PooledUIUpdater* u);

    bool isPlaying() const noexcept { return playing; }
    juce::Rectangle<float> getIconArea() const noexcept { return iconArea; }
    ModulationSourceBaseComponent& getDragHandle() noexcept { return dragger; }

    /** The icon's name: "Start" while playing, else "Stop". */
    juce::String getIconName() const { return playing ? "Start" : "Stop"; }

    void timerCallback() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    runa::MainController* findController() const;

    bool playing = false;
    ModulationSourceBaseComponent dragger;
    juce::Rectangle<float> iconArea;
};

} // namespace control
} // namespace weavenet
