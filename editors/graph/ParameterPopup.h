#pragma once

#include "core/threads/PooledUIUpdater.h"
#include "core/valuetree/ChildListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace weavenet
{

class DspNetwork;
class ParameterSlider;

/** The knobs of a network's root parameters in one row, to play the network
    from outside its graph. Outlives its network safely. */
class ParameterPopup : public juce::Component, public runa::PooledUIUpdater::SimpleTimer
{
public:
    explicit ParameterPopup(DspNetwork* network);
    ~ParameterPopup() override;

    void rebuild();
    void timerCallback() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    int getNumSliders() const noexcept { return static_cast<int>(sliders.size()); }
    ParameterSlider* getSlider(int i) const { return sliders[static_cast<size_t>(i)].get(); }

private:
    std::vector<std::unique_ptr<ParameterSlider>> sliders;
    juce::WeakReference<DspNetwork> network;
    runa::valuetree::ChildListener parameterListener;
};

} // namespace weavenet
