#pragma once

#include "core/threads/PooledUIUpdater.h"
#include "weavenet/node/NodeBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>

namespace weavenet
{
namespace analyse
{

/** "analyse.specs": shows what its place in the network is prepared with
    (sample rate, block size, channels, voices, whether MIDI reaches it) and
    the peak of each channel of the last block; the audio passes unchanged. */
class SpecNode : public NodeBase
{
public:
    static constexpr int MaxChannels = 16;

    SpecNode(DspNetwork* n, juce::ValueTree d);

    static NodeBase* createNode(DspNetwork* n, juce::ValueTree d) { return new SpecNode(n, d); }

    void prepare(PrepareSpecs specs) override;
    void reset() override;
    void process(ProcessData& d) override;
    void processFrame(FrameData& d) override;
    juce::Component* createComponent() override;
    juce::Rectangle<int> getPositionInCanvas(juce::Point<int> topLeft) const override;

    const PrepareSpecs& getSpecs() const noexcept { return specs; }
    bool isMidiAvailable() const noexcept { return midi; }
    std::uint32_t getLastBlockTime() const noexcept { return lastTime.load(std::memory_order_relaxed); }

    /** The last peak of a channel: the block's minimum or maximum, whichever
        is larger in magnitude (the maximum on a tie). */
    float getPeak(int channel) const noexcept;

    /** The node's display, refreshed by the pooled UI timer. */
    class Comp : public juce::Component, public runa::PooledUIUpdater::SimpleTimer
    {
    public:
        Comp(SpecNode* n, runa::PooledUIUpdater* updater);
        ~Comp() override;

        void timerCallback() override;
        void paint(juce::Graphics& g) override;

        /** What the display shows: labels and values in turn. */
        juce::AttributedString createText() const;

        /** The shown text without its fonts. */
        juce::String getText() const { return createText().getText(); }

        /** The box the text is drawn in. */
        juce::Rectangle<float> getTextBox() const;

    private:
        juce::WeakReference<NodeBase> node;
    };

private:
    PrepareSpecs specs;
    bool midi = false;
    std::atomic<std::uint32_t> lastTime{0};
    std::array<std::atomic<float>, MaxChannels> peaks{};
};

} // namespace analyse
} // namespace weavenet
