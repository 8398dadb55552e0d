#pragma once

#include <atomic>

#include "core/events/RunaEvent.h"
#include "weavenet/hosting/ParameterDescription.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/templates/DisplayBufferBase.h"
#include "weavenet/templates/PolyData.h"

#include <array>

namespace runa
{
class Processor;
}

namespace weavenet
{

class NodeBase;

namespace core
{

/** Base of the nodes that bring a modulation signal of the hosting module
    tree into a network. The audio passes; per voice the node reads the
    source's modulation buffer at its own position (advanced by the blocks it
    processes) and reports the value when it changed. A missing or unsuitable
    source is reported as network error 23 at prepare; the value is then 0. */
struct runa_mod_base : public data::display_buffer_base
{
    static constexpr int NumVoices = 256;
    static constexpr bool isPolyphonic = true;

    struct Output
    {
        bool changed = false;
        float value = 0.0f;
    };

    ~runa_mod_base() override;

    void prepare(PrepareSpecs ps) override;

    void reset() noexcept
    {
        const auto v = static_cast<float>(getModulationValue(-1));

        for (auto& o : outputs)
            o = {true, v};
    }

    void process(ProcessData& d) noexcept { step(d.numSamples); }

    template <size_t C>
    void processFrame(std::array<float, C>&) noexcept
    {
        step(1);
    }

    virtual void handleRunaEvent(runa::RunaEvent& e);

    bool handleModulation(double& v) noexcept
    {
        auto& o = outputs.get();

        if (!o.changed)
            return false;

        o.changed = false;
        v = static_cast<double>(o.value);
        return true;
    }

    /** Keeps the node and finds the source. */
    virtual void initialise(NodeBase* n);

    /** The source's value at a sample index of its block (-1: its current
        position); 0 without a source. */
    virtual double getModulationValue(int sampleIndex) const = 0;

    virtual bool isConnected() const = 0;

    /** Adds error 23 with the message to the node's network. */
    void reportError(const juce::String& message);

    /** The source rate over the network rate and the source's block length. */
    void setSourceRate(double sourceRate, int sourceBlockSize, double networkRate) noexcept;

    /** The engine's block size changed (message thread): the source's block is that long now. */
    void blockSizeChanged(int newBlockSize) noexcept;

    juce::WeakReference<NodeBase> node;
    PolyData<Output, NumVoices> outputs;
    PolyData<double, NumVoices> uptimes;

    // written at prepare and by the block-size notice, read by the audio thread
    std::atomic<double> uptimeDelta{0.0};
    std::atomic<double> uptimeLength{0.0};

protected:
    /** The network's script processor (or null). */
    runa::Processor* getHostProcessor() const;

private:
    void step(int numSamples) noexcept;
};

/** Reads "Extra 1" or "Extra 2" of the hosting script synthesiser. */
struct extra_mod : public runa_mod_base
{
    static constexpr bool isNormalisedModulation = true;

    extra_mod();

    void createParameters(ParameterDescriptionList& list);
    void prepare(PrepareSpecs ps) override;
    void initialise(NodeBase* n) override;
    double getModulationValue(int sampleIndex) const override;
    bool isConnected() const override { return synth != nullptr; }

    void setIndex(double v);

    juce::WeakReference<runa::Processor> synth;
    int chainIndex = 0;
};

/** Reads the pitch modulation of the hosting sound generator. */
struct pitch_mod : public runa_mod_base
{
    static constexpr bool isNormalisedModulation = false;

    pitch_mod();

    void prepare(PrepareSpecs ps) override;
    void initialise(NodeBase* n) override;
    double getModulationValue(int sampleIndex) const override;
    bool isConnected() const override { return synth != nullptr; }

    /** A plotter's buffer shows the pitch ratio r as (log2(r) + 1) / 2: an
        octave down at 0, an octave up at 1. */
    void registerPropertyObject(runa::SimpleRingBuffer::Ptr b) override;

    juce::WeakReference<runa::Processor> synth;
    juce::Range<int> validRange;
};

/** Reads a modulator of the global modulator container. */
struct global_mod : public runa_mod_base
{
    static constexpr bool isNormalisedModulation = true;

    global_mod();

    void createParameters(ParameterDescriptionList& list);
    void prepare(PrepareSpecs ps) override;
    void initialise(NodeBase* n) override;
    void handleRunaEvent(runa::RunaEvent& e) override;
    double getModulationValue(int sampleIndex) const override;
    bool isConnected() const override { return container != nullptr; }

    void setIndex(double v);

    juce::WeakReference<runa::Processor> container;
    juce::WeakReference<runa::Processor> modulator;
    bool isVoiceStart = false;
    PolyData<int, NumVoices> noteNumbers;
    juce::Range<int> validRange;
};

} // namespace core
} // namespace weavenet
