#include "scripting/api/Engine.h"

#include "frontend/MainController.h"
#include "frontend/UserPresetHandler.h"
#include "modules/core/Processor.h"
#include "modules/synth/ModulatorSynthChain.h"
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
};

} // namespace engine_api_cpp

ScriptingApi::Engine::Engine(ProcessorWithScriptingContent* p) : ScriptingObject(p), ApiClass(0)
{
    using W = engine_api_cpp::Wrapper;

    addFunction("getMasterPeakLevel", W::getMasterPeakLevel);
    addFunction("getBufferSize", W::getBufferSize);
    addFunction("saveUserPreset", W::saveUserPreset);
    addFunction("createDspNetwork", W::createDspNetwork);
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

void ScriptingApi::Engine::saveUserPreset(const juce::var& presetName)
{
    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;

    if (mc != nullptr)
        mc->getUserPresetHandler().scheduleSave(presetName.toString());
}

} // namespace runa
