/*
 * Gives scripts a handle on a module's audio file 0, meaning its used sample range and its
 * reference text, plus the module's attributes. A script call lands in a static function of
 * Wrapper, which converts the script values and forwards them to a method of the handle. The audio
 * methods fetch the buffer anew through getAudioFile() and keep no pointer between calls. Once the
 * module is gone, or when it has no audio file, their setters do nothing and their getters return
 * zero, empty text or undefined.
 */
#include "scripting/api/ScriptingAudioSampleProcessor.h"

#include "scripting/api/ScriptAudioFile.h"

#include "modules/core/Processor.h"
#include "modules/data/ProcessorWithExternalData.h"
#include "scripting/interpreter/VarKind.h"
#include "ui/data/MultiChannelAudioBuffer.h"

namespace runa
{

struct ScriptingObjects::ScriptingAudioSampleProcessor::Wrapper
{
    // The static_cast is unchecked. It holds because this class's own constructor registers these
    // functions, so o is the handle that registered them.
    static ScriptingAudioSampleProcessor& self(ApiClass* o) { return *static_cast<ScriptingAudioSampleProcessor*>(o); }

    static juce::var setAttribute(ApiClass* o, juce::var index, juce::var value)
    {
        self(o).setAttribute(VarKind::toInt(index), static_cast<float>(static_cast<double>(value)));
        return juce::var::undefined();
    }

    static juce::var getAttribute(ApiClass* o, juce::var index) { return self(o).getAttribute(VarKind::toInt(index)); }

    static juce::var getAttributeId(ApiClass* o, juce::var index)
    {
        return self(o).getAttributeId(VarKind::toInt(index));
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
        self(o).setSampleRange(VarKind::toInt(start), VarKind::toInt(end));
        return juce::var::undefined();
    }

    static juce::var setFile(ApiClass* o, juce::var reference)
    {
        self(o).setFile(reference.toString());
        return juce::var::undefined();
    }

    // The script passes one argument, which is ignored: the result refers to file 0 whatever was
    // given.
    static juce::var getAudioFile(ApiClass* o, juce::var) { return self(o).getAudioFileReference(); }

    static juce::var getFilename(ApiClass* o) { return self(o).getFilename(); }
    static juce::var getSampleStart(ApiClass* o) { return self(o).getSampleStart(); }
};

ScriptingObjects::ScriptingAudioSampleProcessor::ScriptingAudioSampleProcessor(ProcessorWithScriptingContent* p,
                                                                               Processor* m)
    : ModuleHandleFrame(p, m, "Invalid Processor", false)
{
    using W = Wrapper;

    // Writing an attribute goes through the local wrapper to setAttribute() below, which fixes the
    // notification type; the other attribute and bypass names use the shared call functions.
    addFunction(RUNA_API_NAME("setAttribute"), W::setAttribute);
    addFunction(RUNA_API_NAME("getAttribute"), callGetAttribute);
    addFunction(RUNA_API_NAME("getAttributeId"), callGetAttributeId);
    addFunction(RUNA_API_NAME("getAttributeIndex"), callGetAttributeIndex);
    addFunction(RUNA_API_NAME("getNumAttributes"), callGetNumAttributes);
    addFunction(RUNA_API_NAME("setBypassed"), callSetBypassed);
    addFunction(RUNA_API_NAME("isBypassed"), callIsBypassed);
    addFunction(RUNA_API_NAME("getSampleLength"), W::getSampleLength);
    addFunction(RUNA_API_NAME("setSampleRange"), W::setSampleRange);
    addFunction(RUNA_API_NAME("setFile"), W::setFile);
    addFunction(RUNA_API_NAME("getAudioFile"), W::getAudioFile);
    addFunction(RUNA_API_NAME("getFilename"), W::getFilename);
    addFunction(RUNA_API_NAME("getSampleStart"), W::getSampleStart);
}

ScriptingObjects::ScriptingAudioSampleProcessor::~ScriptingAudioSampleProcessor() = default;

// The gate for the audio methods here: they must test the result for null on each call, since the
// module can disappear between two script calls.
MultiChannelAudioBuffer* ScriptingObjects::ScriptingAudioSampleProcessor::getAudioFile() const
{
    if (!checkValidObject())
        return nullptr;

    // asked by count first: some holders make an object for any index they are asked for
    auto* holder = dynamic_cast<ProcessorWithExternalData*>(getModule());

    // The cast yields null for a module that holds no external data, and index 0 exists only from
    // a count of one upwards, so both cases end here before a buffer is requested.
    if (holder == nullptr || holder->getNumDataObjects(kolt::ExternalData::DataType::AudioFile) < 1)
        return nullptr;

    return holder->getAudioFile(0);
}

juce::var ScriptingObjects::ScriptingAudioSampleProcessor::getAudioFileReference() const
{
    if (getAudioFile() == nullptr)
        return juce::var::undefined();

    // The new object is given the holder and index 0 rather than the buffer, and the returned var
    // keeps it alive by reference count. Two calls give two separate objects for the same file.
    return juce::var(
        new ScriptAudioFile(getScriptProcessor(), 0, dynamic_cast<ProcessorWithExternalData*>(getModule())));
}

void ScriptingObjects::ScriptingAudioSampleProcessor::setAttribute(int index, float newValue)
{
    if (checkValidObject())
        getModule()->setAttribute(index, newValue, dispatch::DispatchType::sendNotification);
}

int ScriptingObjects::ScriptingAudioSampleProcessor::getSampleLength() const
{
    auto* f = getAudioFile();
    return f != nullptr ? f->getCurrentRange().getLength() : 0;
}

void ScriptingObjects::ScriptingAudioSampleProcessor::setSampleRange(int startSample, int endSample)
{
    // A reversed range collapses to an empty one at the start: 1000 and 400 become 1000 to 1000,
    // so the length is 0 instead of negative.
    if (auto* f = getAudioFile())
        f->setRange({startSample, juce::jmax(startSample, endSample)});
}

void ScriptingObjects::ScriptingAudioSampleProcessor::setFile(const juce::String& reference)
{
    // Despite its name, the call takes the reference text as the script gave it; getFilename()
    // reads the text back through the matching toBase64String().
    if (auto* f = getAudioFile())
        f->fromBase64String(reference);
}

juce::String ScriptingObjects::ScriptingAudioSampleProcessor::getFilename() const
{
    auto* f = getAudioFile();
    return f != nullptr ? f->toBase64String() : juce::String();
}

// A result of 0 is ambiguous: it is the start of an untrimmed range and also the answer without an
// audio file.
int ScriptingObjects::ScriptingAudioSampleProcessor::getSampleStart() const
{
    auto* f = getAudioFile();
    return f != nullptr ? f->getCurrentRange().getStart() : 0;
}

} // namespace runa
