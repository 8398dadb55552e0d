#include "scripting/api/ScriptingSamplerSound.h"

#include "frontend/KillStateHandler.h"
#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "frontend/SuspendHelpers.h"
#include "modules/dsp/VariantBuffer.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/sampler/SampleMap.h"
#include "modules/sampler/StreamingSamplerSound.h"
#include "scripting/interpreter/DebugInformation.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/JavascriptThreadPool.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace runa
{

namespace sampler_sound_cpp
{

/** How often duplicateSample() looks whether the voices stopped, 20 ms apart. */
constexpr int voiceWaitSlices = 60;

juce::VariantBuffer* asBuffer(const juce::var& v)
{
    return dynamic_cast<juce::VariantBuffer*>(v.getObject());
}

} // namespace sampler_sound_cpp

const juce::Identifier& ScriptingObjects::ScriptingSamplerSound::getPropertyId(int index)
{
    static const juce::Identifier ids[NumProperties] = {"ID",
                                                        "FileName",
                                                        "Root",
                                                        "HiKey",
                                                        "LoKey",
                                                        "LoVel",
                                                        "HiVel",
                                                        "RRGroup",
                                                        "Volume",
                                                        "Pan",
                                                        "Normalized",
                                                        "Pitch",
                                                        "SampleStart",
                                                        "SampleEnd",
                                                        "SampleStartMod",
                                                        "LoopStart",
                                                        "LoopEnd",
                                                        "LoopXFade",
                                                        "LoopEnabled",
                                                        "LowerVelocityXFade",
                                                        "UpperVelocityXFade",
                                                        "SampleState",
                                                        "Reversed"};
    static const juce::Identifier none;

    return juce::isPositiveAndBelow(index, NumProperties) ? ids[index] : none;
}

struct ScriptingObjects::ScriptingSamplerSound::Wrapper
{
    static ScriptingSamplerSound& self(ApiClass* o) { return *static_cast<ScriptingSamplerSound*>(o); }

    static juce::var setFromJSON(ApiClass* o, juce::var object)
    {
        self(o).setFromJSON(object);
        return juce::var::undefined();
    }

    static juce::var get(ApiClass* o, juce::var index) { return self(o).get(VarKind::toInt(index)); }

    static juce::var set(ApiClass* o, juce::var index, juce::var value)
    {
        self(o).set(VarKind::toInt(index), value);
        return juce::var::undefined();
    }

    static juce::var getRange(ApiClass* o, juce::var index) { return self(o).getRange(VarKind::toInt(index)); }
    static juce::var deleteSample(ApiClass*) { return juce::var::undefined(); }
    static juce::var duplicateSample(ApiClass* o) { return self(o).duplicateSample(); }
    static juce::var loadIntoBufferArray(ApiClass* o) { return self(o).loadIntoBufferArray(); }
    static juce::var replaceAudioFile(ApiClass* o, juce::var b) { return self(o).replaceAudioFile(b); }
    static juce::var refersToSameSample(ApiClass* o, juce::var other) { return self(o).refersToSameSample(other); }
    static juce::var getSampleRate(ApiClass* o) { return self(o).getSampleRate(); }
    static juce::var getCustomProperties(ApiClass* o) { return self(o).getCustomProperties(); }
};

ScriptingObjects::ScriptingSamplerSound::ScriptingSamplerSound(ProcessorWithScriptingContent* p, ModulatorSampler* s,
                                                               ModulatorSamplerSound::Ptr snd)
    : ConstScriptingObject(p, NumProperties - 1), sampler(s), sound(std::move(snd))
{
    for (int i = 1; i < NumProperties; ++i)
        addConstant(getPropertyId(i).toString(), i);

    addFunction(RUNA_API_NAME("setFromJSON"), Wrapper::setFromJSON);
    addFunction(RUNA_API_NAME("get"), Wrapper::get);
    addFunction(RUNA_API_NAME("set"), Wrapper::set);
    addFunction(RUNA_API_NAME("getRange"), Wrapper::getRange);
    addFunction(RUNA_API_NAME("deleteSample"), Wrapper::deleteSample);
    addFunction(RUNA_API_NAME("duplicateSample"), Wrapper::duplicateSample);
    addFunction(RUNA_API_NAME("loadIntoBufferArray"), Wrapper::loadIntoBufferArray);
    addFunction(RUNA_API_NAME("replaceAudioFile"), Wrapper::replaceAudioFile);
    addFunction(RUNA_API_NAME("refersToSameSample"), Wrapper::refersToSameSample);
    addFunction(RUNA_API_NAME("getSampleRate"), Wrapper::getSampleRate);
    addFunction(RUNA_API_NAME("getCustomProperties"), Wrapper::getCustomProperties);
}

ScriptingObjects::ScriptingSamplerSound::~ScriptingSamplerSound() = default;

juce::var ScriptingObjects::ScriptingSamplerSound::get(int propertyIndex) const
{
    if (sound == nullptr)
        return juce::var::undefined();

    const auto& id = getPropertyId(propertyIndex);
    const auto v = sound->getSampleProperty(id);

    if (id == juce::Identifier("FileName") || v.isUndefined())
        return v;

    return VarKind::toInt(v);
}

void ScriptingObjects::ScriptingSamplerSound::set(int propertyIndex, const juce::var& newValue)
{
    if (sound != nullptr)
        sound->setSampleProperty(getPropertyId(propertyIndex), newValue, true);
}

void ScriptingObjects::ScriptingSamplerSound::setFromJSON(const juce::var& object)
{
    auto* obj = object.getDynamicObject();

    if (sound == nullptr || obj == nullptr)
        return;

    for (const auto& prop : obj->getProperties())
        sound->setSampleProperty(prop.name, prop.value, true);
}

juce::var ScriptingObjects::ScriptingSamplerSound::getRange(int propertyIndex) const
{
    if (sound == nullptr)
        return juce::var::undefined();

    const auto r = sound->getPropertyRange(getPropertyId(propertyIndex));
    return juce::Array<juce::var>{r.first, r.second};
}

juce::var ScriptingObjects::ScriptingSamplerSound::duplicateSample()
{
    using namespace sampler_sound_cpp;

    auto* s = dynamic_cast<ModulatorSampler*>(sampler.get());

    if (s == nullptr || sound == nullptr || s->getSampleMap() == nullptr)
        return juce::var::undefined();

    auto* mc = s->getMainController();
    auto& map = *s->getSampleMap();
    const bool wasSync = map.isSyncEditMode();
    map.setSyncEditMode(true);

    juce::var result;

    {
        const SuspendHelpers::ScopedTicket ticket(mc);
        mc->getJavascriptThreadPool().killVoicesAndExtendTimeout(
            dynamic_cast<JavascriptProcessor*>(getScriptProcessor()), 1000);

        auto& ksh = mc->getKillStateHandler();
        int slices = 0;

        while (ksh.isKillingVoices() && slices++ < voiceWaitSlices)
            juce::Thread::sleep(MainController::KillStateHandler::WaitSliceMilliseconds);

        if (!ksh.isKillingVoices())
        {
            const LockHelpers::SafeLock sl(mc, LockHelpers::Type::SampleLock);

            if (!sl.isRefused())
            {
                const int before = s->getNumSounds();

                try
                {
                    map.addSound(sound->getData().createCopy());
                }
                catch (const juce::String&)
                {
                    // a monolithic map without its files takes no new sound
                }
                catch (const StreamingSamplerSound::LoadingError&)
                {
                    // the copy stays in the map without a sound
                }

                if (s->getNumSounds() > before)
                {
                    ModulatorSamplerSound::Ptr added(
                        dynamic_cast<ModulatorSamplerSound*>(s->getSound(s->getNumSounds() - 1).get()));
                    result = juce::var(new ScriptingSamplerSound(getScriptProcessor(), s, added));
                }
            }
        }
    }

    map.setSyncEditMode(wasSync);
    return result;
}

juce::var ScriptingObjects::ScriptingSamplerSound::readAllPositions(const ModulatorSamplerSound& snd)
{
    juce::Array<juce::var> buffers;

    for (int i = 0; i < snd.getNumMultiMicSamples(); ++i)
    {
        auto* position = snd.getReferenceToSound(i);
        std::unique_ptr<juce::AudioFormatReader> reader(position != nullptr ? position->createAudioReader() : nullptr);

        if (reader == nullptr || reader->lengthInSamples <= 0 || reader->lengthInSamples > INT32_MAX)
            continue;

        const int length = static_cast<int>(reader->lengthInSamples);
        const int numChannels = position->isStereo() && reader->numChannels >= 2 ? 2 : 1;

        juce::AudioBuffer<float> audio(juce::jmax(numChannels, static_cast<int>(reader->numChannels)), length);
        audio.clear();

        if (!reader->read(&audio, 0, length, 0, true, audio.getNumChannels() > 1))
            continue;

        for (int c = 0; c < numChannels; ++c)
        {
            auto* b = new juce::VariantBuffer(length);
            juce::FloatVectorOperations::copy(b->getWritePointer(), audio.getReadPointer(c), length);
            buffers.add(juce::var(b));
        }
    }

    return buffers;
}

juce::var ScriptingObjects::ScriptingSamplerSound::loadIntoBufferArray() const
{
    if (sound == nullptr)
        return juce::Array<juce::var>();

    return readAllPositions(*sound);
}

bool ScriptingObjects::ScriptingSamplerSound::replaceAudioFile(const juce::var& buffers)
{
    using namespace sampler_sound_cpp;

    auto* list = buffers.getArray();

    if (sound == nullptr || list == nullptr)
        return false;

    int numChannels = 0;

    for (int i = 0; i < sound->getNumMultiMicSamples(); ++i)
    {
        auto* position = sound->getReferenceToSound(i);

        if (position == nullptr || position->isMonolithic())
            return false;

        numChannels += position->isStereo() ? 2 : 1;
    }

    if (list->size() != numChannels)
        return false;

    // every entry is checked before anything is written
    int expectedLength = -1;

    for (const auto& entry : *list)
    {
        auto* b = asBuffer(entry);

        if (b == nullptr)
            return false;

        if (expectedLength < 0)
            expectedLength = b->getNumSamples();
        else if (b->getNumSamples() < expectedLength)
            return false;
    }

    int next = 0;

    for (int i = 0; i < sound->getNumMultiMicSamples(); ++i)
    {
        auto* position = sound->getReferenceToSound(i);
        const int channels = position->isStereo() ? 2 : 1;

        juce::AudioSampleBuffer audio(channels, juce::jmax(0, expectedLength));

        for (int c = 0; c < channels; ++c)
            audio.copyFrom(c, 0, asBuffer(list->getReference(next++))->getReadPointer(), expectedLength);

        if (!position->replaceAudioFile(audio))
            return false;
    }

    return true;
}

bool ScriptingObjects::ScriptingSamplerSound::refersToSameSample(const juce::var& other) const
{
    auto* o = dynamic_cast<ScriptingSamplerSound*>(other.getObject());
    return o != nullptr && sound != nullptr && o->sound == sound;
}

juce::var ScriptingObjects::ScriptingSamplerSound::getSampleRate() const
{
    auto* position = sound != nullptr ? sound->getReferenceToSound(0) : nullptr;

    if (position == nullptr)
        return juce::var::undefined();

    if (const double rate = position->getSampleRate(); rate > 0.0)
        return rate;

    std::unique_ptr<juce::AudioFormatReader> reader(position->createAudioReader());
    return reader != nullptr ? juce::var(reader->sampleRate) : juce::var(position->getSampleRate());
}

juce::var ScriptingObjects::ScriptingSamplerSound::getCustomProperties()
{
    if (!customProperties.isObject())
        customProperties = juce::var(new juce::DynamicObject());

    return customProperties;
}

int ScriptingObjects::ScriptingSamplerSound::resolveIndex(const juce::var& key) const
{
    if (!key.isString())
        return VarKind::toInt(key);

    const auto name = key.toString();

    for (int i = 0; i < NumProperties; ++i)
        if (getPropertyId(i).toString() == name)
            return i;

    return -1;
}

juce::String ScriptingObjects::ScriptingSamplerSound::debugValueText() const
{
    return sound != nullptr ? sound->getSampleProperty("FileName").toString() : juce::String();
}

int ScriptingObjects::ScriptingSamplerSound::debugChildCount() const
{
    return NumProperties + (customProperties.isObject() ? 1 : 0);
}

std::shared_ptr<DebugInformationBase> ScriptingObjects::ScriptingSamplerSound::debugChildAt(int index) const
{
    juce::WeakReference<ConstScriptingObject> weakObject(const_cast<ScriptingSamplerSound*>(this));
    const auto self = [weakObject]() { return static_cast<ScriptingSamplerSound*>(weakObject.get()); };

    if (index == NumProperties)
        return std::make_shared<LambdaValueInformation>(
            [self]() { return self() != nullptr ? self()->customProperties : juce::var::undefined(); },
            juce::Identifier("%PARENT%.CustomProperties"), juce::Identifier(), DebugInformation::Constant,
            DebugLocation(), juce::String());

    if (!juce::isPositiveAndBelow(index, NumProperties))
        return nullptr;

    return std::make_shared<LambdaValueInformation>(
        [self, index]() { return self() != nullptr ? self()->get(index) : juce::var::undefined(); },
        juce::Identifier("%PARENT%." + getPropertyId(index).toString()), juce::Identifier(), DebugInformation::Constant,
        DebugLocation(), juce::String());
}

} // namespace runa
