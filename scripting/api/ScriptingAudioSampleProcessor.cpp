#include "scripting/api/ScriptingAudioSampleProcessor.h"

#include "modules/core/Processor.h"
#include "modules/data/ProcessorWithExternalData.h"
#include "ui/data/MultiChannelAudioBuffer.h"

namespace runa
{

struct ScriptingObjects::ScriptingAudioSampleProcessor::Wrapper
{
    static ScriptingAudioSampleProcessor& self(ApiClass* o) { return *static_cast<ScriptingAudioSampleProcessor*>(o); }

    static juce::var setAttribute(ApiClass* o, juce::var index, juce::var value)
    {
        self(o).setAttribute(static_cast<int>(index), static_cast<float>(static_cast<double>(value)));
        return juce::var::undefined();
    }

    static juce::var getAttribute(ApiClass* o, juce::var index)
    {
        return self(o).getAttribute(static_cast<int>(index));
    }

    static juce::var getAttributeId(ApiClass* o, juce::var index)
    {
        return self(o).getAttributeId(static_cast<int>(index));
    }

    static juce::var getAttributeIndex(ApiClass* o, juce::var id) { return self(o).getAttributeIndex(id.toString()); }
    static juce::var getNumAttributes(ApiClass* o) { return self(o).getNumAttributes(); }

    static juce::var setBypassed(ApiClass* o, juce::var shouldBeBypassed)
    {
        self(o).setBypassed(static_cast<bool>(shouldBeBypassed));
        return juce::var::undefined();
    }

    static juce::var isBypassed(ApiClass* o) { return self(o).isBypassed(); }
    static juce::var getSampleLength(ApiClass* o) { return self(o).getSampleLength(); }

    static juce::var setSampleRange(ApiClass* o, juce::var start, juce::var end)
    {
        self(o).setSampleRange(static_cast<int>(start), static_cast<int>(end));
        return juce::var::undefined();
    }

    static juce::var setFile(ApiClass* o, juce::var reference)
    {
        self(o).setFile(reference.toString());
        return juce::var::undefined();
    }

    // no audio-file reference object exists yet to hand out
    static juce::var getAudioFile(ApiClass*, juce::var) { return juce::var::undefined(); }

    static juce::var getFilename(ApiClass* o) { return self(o).getFilename(); }
    static juce::var getSampleStart(ApiClass* o) { return self(o).getSampleStart(); }
};

namespace scripting_audio_sample_processor_cpp
{
int numAttributesOf(const Processor* m)
{
    return m != nullptr ? m->getNumAttributes() : 0;
}
} // namespace scripting_audio_sample_processor_cpp

ScriptingObjects::ScriptingAudioSampleProcessor::ScriptingAudioSampleProcessor(ProcessorWithScriptingContent* p,
                                                                               Processor* m)
    : ConstScriptingObject(p, scripting_audio_sample_processor_cpp::numAttributesOf(m)), module(m)
{
    using W = Wrapper;

    if (m != nullptr)
    {
        setInstanceName(m->getId());

        for (int i = 0; i < m->getNumAttributes(); ++i)
            if (const auto id = m->getParameterId(i); id.isValid())
                addConstant(id.toString(), i);
    }
    else
    {
        setInstanceName("Invalid Processor");
    }

    addFunction("setAttribute", W::setAttribute);
    addFunction("getAttribute", W::getAttribute);
    addFunction("getAttributeId", W::getAttributeId);
    addFunction("getAttributeIndex", W::getAttributeIndex);
    addFunction("getNumAttributes", W::getNumAttributes);
    addFunction("setBypassed", W::setBypassed);
    addFunction("isBypassed", W::isBypassed);
    addFunction("getSampleLength", W::getSampleLength);
    addFunction("setSampleRange", W::setSampleRange);
    addFunction("setFile", W::setFile);
    addFunction("getAudioFile", W::getAudioFile);
    addFunction("getFilename", W::getFilename);
    addFunction("getSampleStart", W::getSampleStart);
}

ScriptingObjects::ScriptingAudioSampleProcessor::~ScriptingAudioSampleProcessor() = default;

MultiChannelAudioBuffer* ScriptingObjects::ScriptingAudioSampleProcessor::getAudioFile() const
{
    if (!checkValidObject())
        return nullptr;

    // asked by count first: some holders make an object for any index they are asked for
    auto* holder = dynamic_cast<ProcessorWithExternalData*>(module.get());

    if (holder == nullptr || holder->getNumDataObjects(kolt::ExternalData::DataType::AudioFile) < 1)
        return nullptr;

    return holder->getAudioFile(0);
}

void ScriptingObjects::ScriptingAudioSampleProcessor::setAttribute(int index, float newValue)
{
    if (checkValidObject())
        module->setAttribute(index, newValue, dispatch::DispatchType::sendNotification);
}

float ScriptingObjects::ScriptingAudioSampleProcessor::getAttribute(int index) const
{
    return checkValidObject() ? module->getAttribute(index) : 0.0f;
}

juce::String ScriptingObjects::ScriptingAudioSampleProcessor::getAttributeId(int index) const
{
    if (!checkValidObject() || !juce::isPositiveAndBelow(index, module->getNumAttributes()))
        return {};

    return module->getParameterId(index).toString();
}

int ScriptingObjects::ScriptingAudioSampleProcessor::getAttributeIndex(const juce::String& id) const
{
    if (!checkValidObject() || id.isEmpty())
        return -1;

    return module->getParameterIndex(juce::Identifier(id));
}

int ScriptingObjects::ScriptingAudioSampleProcessor::getNumAttributes() const
{
    return checkValidObject() ? module->getNumAttributes() : 0;
}

void ScriptingObjects::ScriptingAudioSampleProcessor::setBypassed(bool shouldBeBypassed)
{
    if (checkValidObject())
        module->setBypassed(shouldBeBypassed, dispatch::DispatchType::sendNotification);
}

bool ScriptingObjects::ScriptingAudioSampleProcessor::isBypassed() const
{
    return checkValidObject() && module->isBypassed();
}

int ScriptingObjects::ScriptingAudioSampleProcessor::getSampleLength() const
{
    auto* f = getAudioFile();
    return f != nullptr ? f->getCurrentRange().getLength() : 0;
}

void ScriptingObjects::ScriptingAudioSampleProcessor::setSampleRange(int startSample, int endSample)
{
    if (auto* f = getAudioFile())
        f->setRange({startSample, juce::jmax(startSample, endSample)});
}

void ScriptingObjects::ScriptingAudioSampleProcessor::setFile(const juce::String& reference)
{
    if (auto* f = getAudioFile())
        f->fromBase64String(reference);
}

juce::String ScriptingObjects::ScriptingAudioSampleProcessor::getFilename() const
{
    auto* f = getAudioFile();
    return f != nullptr ? f->toBase64String() : juce::String();
}

int ScriptingObjects::ScriptingAudioSampleProcessor::getSampleStart() const
{
    auto* f = getAudioFile();
    return f != nullptr ? f->getCurrentRange().getStart() : 0;
}

} // namespace runa
