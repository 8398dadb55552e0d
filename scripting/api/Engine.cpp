#include "scripting/api/Engine.h"

#include "frontend/MainController.h"
#include "frontend/UserPresetHandler.h"
#include "modules/core/Processor.h"
#include "modules/core/ProcessorIterator.h"
#include "modules/data/ProcessorWithExternalData.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "scripting/api/ScriptSliderPackData.h"
#include "scripting/api/ScriptingEffect.h"
#include "scripting/api/TimerObject.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "weavenet/network/DspNetworkHolder.h"

namespace runa
{

namespace engine_api_cpp
{

struct Wrapper
{
    static ScriptingApi::Engine& self(ApiClass* o) { return *static_cast<ScriptingApi::Engine*>(o); }

    static juce::var getBufferSize(ApiClass* o) { return self(o).getBufferSize(); }

    static juce::var getMasterPeakLevel(ApiClass* o, juce::var channel)
    {
        return self(o).getMasterPeakLevel(static_cast<int>(channel));
    }

    static juce::var createDspNetwork(ApiClass* o, juce::var id) { return self(o).createDspNetwork(id.toString()); }

    static juce::var saveUserPreset(ApiClass* o, juce::var presetName)
    {
        self(o).saveUserPreset(presetName);
        return {};
    }

    static juce::var getComplexDataReference(ApiClass* o, juce::var type, juce::var id, juce::var index)
    {
        return self(o).getComplexDataReference(type.toString(), id.toString(), static_cast<int>(index));
    }

    static juce::var createTimerObject(ApiClass* o) { return self(o).createTimerObject(); }
    static juce::var getFilterModeList(ApiClass* o) { return self(o).getFilterModeList(); }
};

int dataTypeIndex(const juce::String& name)
{
    static const char* const names[] = {"Table", "SliderPack", "AudioFile", "FilterCoefficients", "DisplayBuffer"};

    for (int i = 0; i < 5; ++i)
        if (name == names[i])
            return i;

    return -1;
}

} // namespace engine_api_cpp

ScriptingApi::Engine::Engine(ProcessorWithScriptingContent* p) : ScriptingObject(p), ApiClass(0)
{
    using W = engine_api_cpp::Wrapper;

    addFunction("getMasterPeakLevel", W::getMasterPeakLevel);
    addFunction("getBufferSize", W::getBufferSize);
    addFunction("saveUserPreset", W::saveUserPreset);
    addFunction("createDspNetwork", W::createDspNetwork);
    addFunction("getComplexDataReference", W::getComplexDataReference);
    addFunction("createTimerObject", W::createTimerObject);
    addFunction("getFilterModeList", W::getFilterModeList);
}

ScriptingApi::Engine::~Engine() = default;

int ScriptingApi::Engine::getBufferSize() const
{
    if (auto* p = getProcessor())
        return p->getBlockSize();

    return -1;
}

float ScriptingApi::Engine::getMasterPeakLevel(int channel) const
{
    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;
    auto* root = mc != nullptr ? mc->getMainSynthChain() : nullptr;

    if (root == nullptr)
        return 0.0f;

    const auto values = root->getDisplayValues();
    return channel != 0 ? values.outR : values.outL;
}

juce::var ScriptingApi::Engine::createDspNetwork(const juce::String& id)
{
    if (auto* holder = dynamic_cast<weavenet::DspNetwork::Holder*>(getScriptProcessor()))
        if (auto* n = holder->getOrCreate(id))
            return juce::var(n);

    return juce::var::undefined();
}

juce::var ScriptingApi::Engine::getComplexDataReference(const juce::String& dataType, const juce::String& moduleId,
                                                        int index)
{
    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;
    auto* root = mc != nullptr ? mc->getMainSynthChain() : nullptr;

    if (root == nullptr)
        return {};

    ProcessorWithExternalData* holder = nullptr;

    {
        ProcessorIterator<Processor> it(root);

        while (auto* p = it.getNextProcessor())
        {
            if (p->getId() == moduleId)
            {
                holder = dynamic_cast<ProcessorWithExternalData*>(p);
                break;
            }
        }
    }

    using DataType = kolt::ExternalData::DataType;
    const auto type = engine_api_cpp::dataTypeIndex(dataType);

    if (holder == nullptr || type < 0 || holder->getComplexBaseType(static_cast<DataType>(type), index) == nullptr)
        return {};

    if (type == static_cast<int>(DataType::SliderPack))
        return juce::var(new ScriptingObjects::ScriptSliderPackData(sp, index, holder));

    return {};
}

juce::var ScriptingApi::Engine::createTimerObject()
{
    return juce::var(new ScriptingObjects::TimerObject(getScriptProcessor()));
}

juce::var ScriptingApi::Engine::getFilterModeList()
{
    return juce::var(new ScriptingObjects::ScriptingEffect::FilterModeObject(getScriptProcessor()));
}

void ScriptingApi::Engine::saveUserPreset(const juce::var& presetName)
{
    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;

    if (mc != nullptr)
        mc->getUserPresetHandler().scheduleSave(presetName.toString());
}

} // namespace runa
