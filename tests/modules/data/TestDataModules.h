#pragma once

// Modules with external data for the tests of this folder: a plain module to
// hold converters, modules built on each storage variant, and an in-memory
// audio provider.

#include "frontend/MainController.h"
#include "modules/core/Processor.h"
#include "modules/data/AudioSampleProcessor.h"
#include "modules/data/LookupTableProcessor.h"
#include "modules/data/ProcessorWithDynamicExternalData.h"
#include "modules/data/ProcessorWithStaticExternalData.h"
#include "modules/data/SliderPackProcessor.h"

#include <utility>
#include <vector>

namespace runa
{
namespace data_test
{

/** Implements the module interface with nothing in it. */
template <typename DataBase>
class DataModule : public Processor, public DataBase
{
public:
    template <typename... Args>
    DataModule(MainController* mc, const juce::String& id, Args&&... args)
        : Processor(mc, id, 1), DataBase(mc, std::forward<Args>(args)...)
    {
    }

    juce::Identifier getType() const override { return "DataModule"; }
    juce::String getDescription() const override { return "a module with external data"; }
    float getAttribute(int) const override { return 0.0f; }
    void applyAttribute(int, float, dispatch::DispatchType) override {}
    Processor* getChild(int) override { return nullptr; }
    const Processor* getChild(int) const override { return nullptr; }
    int getNumChildren() const override { return 0; }

    void linkedDataChanged(kolt::ExternalData::DataType t, int index) override { changedSlots.emplace_back(t, index); }

    std::vector<std::pair<kolt::ExternalData::DataType, int>> changedSlots;
};

using PlainModule = DataModule<ProcessorWithDynamicExternalData>;
using TableModule = DataModule<LookupTableProcessor>;
using PackModule = DataModule<SliderPackProcessor>;
using StaticModule = DataModule<ProcessorWithStaticExternalData>;
using DynamicModule = DataModule<ProcessorWithDynamicExternalData>;
using SampleModule = DataModule<AudioSampleProcessor>;

/** "<n>" gives one channel of n samples counting up; anything else is missing. */
struct CountingProvider : public MultiChannelAudioBuffer::DataProvider
{
    MultiChannelAudioBuffer::SampleReference::Ptr loadFile(const juce::String& ref) override
    {
        if (!ref.containsOnly("0123456789") || ref.isEmpty())
            return nullptr;

        const auto n = ref.getIntValue();
        MultiChannelAudioBuffer::SampleReference::Ptr s = new MultiChannelAudioBuffer::SampleReference(true, ref);
        s->buffer.setSize(1, n);

        for (int i = 0; i < n; ++i)
            s->buffer.setSample(0, i, static_cast<float>(i));

        s->sampleRate = 44100.0;
        return s;
    }

    juce::File parseFileReference(const juce::String&) const override { return {}; }
};

} // namespace data_test
} // namespace runa
