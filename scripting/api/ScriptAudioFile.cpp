#include "scripting/api/ScriptAudioFile.h"

#include "modules/core/Processor.h"
#include "modules/dsp/VariantBuffer.h"
#include "resources/pools/PooledAudioFileDataProvider.h"
#include "scripting/interpreter/VarKind.h"
#include "ui/data/MultiChannelAudioBuffer.h"

namespace runa
{

namespace audio_file_reference_cpp
{
struct Wrapper
{
    static ScriptingObjects::ScriptAudioFile& self(ApiClass* o)
    {
        return *static_cast<ScriptingObjects::ScriptAudioFile*>(o);
    }

    static juce::var setRange(ApiClass* o, juce::var start, juce::var end)
    {
        self(o).setRange(VarKind::toInt(start), VarKind::toInt(end));
        return juce::var::undefined();
    }

    static juce::var loadFile(ApiClass* o, juce::var reference)
    {
        self(o).loadFile(reference.toString());
        return juce::var::undefined();
    }

    static juce::var getContent(ApiClass* o) { return self(o).getContent(); }

    static juce::var update(ApiClass* o)
    {
        self(o).update();
        return juce::var::undefined();
    }

    static juce::var getNumSamples(ApiClass* o) { return self(o).getNumSamples(); }
    static juce::var getSampleRate(ApiClass* o) { return self(o).getSampleRate(); }
    static juce::var getCurrentlyLoadedFile(ApiClass* o) { return self(o).getCurrentlyLoadedFile(); }
};
} // namespace audio_file_reference_cpp

ScriptingObjects::ScriptAudioFile::ScriptAudioFile(ProcessorWithScriptingContent* p, int index,
                                                   ProcessorWithExternalData* holder)
    : ScriptComplexDataReferenceBase(p, index, DataType::AudioFile, holder)
{
    using W = audio_file_reference_cpp::Wrapper;

    addFunction(RUNA_API_NAME("setRange"), W::setRange);
    addFunction(RUNA_API_NAME("loadFile"), W::loadFile);
    addFunction(RUNA_API_NAME("getContent"), W::getContent);
    addFunction(RUNA_API_NAME("update"), W::update);
    addFunction(RUNA_API_NAME("getNumSamples"), W::getNumSamples);
    addFunction(RUNA_API_NAME("getSampleRate"), W::getSampleRate);
    addFunction(RUNA_API_NAME("getCurrentlyLoadedFile"), W::getCurrentlyLoadedFile);
    addCommonCalls();

    // a buffer made outside a module's slots may lack its loaders
    auto* b = getBuffer();
    auto* module = getProcessor();

    if (b != nullptr && module != nullptr)
        PooledAudioFileDataProvider::attachTo(*b, module->getMainController());
}

ScriptingObjects::ScriptAudioFile::~ScriptAudioFile() = default;

MultiChannelAudioBuffer* ScriptingObjects::ScriptAudioFile::getBuffer() const
{
    return dynamic_cast<MultiChannelAudioBuffer*>(getDataObject());
}

void ScriptingObjects::ScriptAudioFile::setRange(int start, int end)
{
    auto* b = getBuffer();

    if (b == nullptr)
        return;

    if (b->getBuffer().getNumChannels() == 0)
    {
        b->fromBase64String({});
        return;
    }

    start = juce::jmax(start, 0);
    end = juce::jmin(end, b->getBuffer().getNumSamples());

    if (start == end)
    {
        b->fromBase64String({});
        return;
    }

    b->setRange({start, juce::jmax(start, end)});
}

void ScriptingObjects::ScriptAudioFile::loadFile(const juce::String& reference)
{
    if (auto* b = getBuffer())
        b->fromBase64String(reference);
}

juce::var ScriptingObjects::ScriptAudioFile::getContent() const
{
    juce::Array<juce::var> channels;

    if (auto* b = getBuffer())
    {
        const ReadWriteSpinLock::ScopedReadLock sl(b->getDataLock());
        const auto& audio = b->getBuffer();

        for (int c = 0; c < audio.getNumChannels(); ++c)
        {
            auto* copy = new juce::VariantBuffer(audio.getNumSamples());

            if (audio.getNumSamples() > 0)
                juce::FloatVectorOperations::copy(copy->getWritePointer(), audio.getReadPointer(c),
                                                  audio.getNumSamples());

            channels.add(juce::var(copy));
        }
    }

    return juce::var(channels);
}

void ScriptingObjects::ScriptAudioFile::update()
{
    if (auto* b = getBuffer())
        b->getUpdater().sendIndexChangeMessage(juce::sendNotificationAsync, -1);
}

int ScriptingObjects::ScriptAudioFile::getNumSamples() const
{
    auto* b = getBuffer();
    return b != nullptr ? b->getBuffer().getNumSamples() : 0;
}

double ScriptingObjects::ScriptAudioFile::getSampleRate() const
{
    auto* b = getBuffer();
    return b != nullptr ? b->getSampleRate() : 0.0;
}

juce::String ScriptingObjects::ScriptAudioFile::getCurrentlyLoadedFile() const
{
    auto* b = getBuffer();
    return b != nullptr ? b->toBase64String() : juce::String();
}

} // namespace runa
