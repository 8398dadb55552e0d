#include "scripting/api/Engine.h"

#include "frontend/MainController.h"
#include "frontend/UserPresetHandler.h"
#include "modules/core/Processor.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "ui/widgets/TempoSyncer.h"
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

    static juce::var getTempoName(ApiClass* o, juce::var i) { return self(o).getTempoName(static_cast<int>(i)); }

    static juce::var getMilliSecondsForTempo(ApiClass* o, juce::var i)
    {
        return self(o).getMilliSecondsForTempo(static_cast<int>(i));
    }

    static juce::var getSamplesForQuarterBeatsWithTempo(ApiClass* o, juce::var q, juce::var bpm)
    {
        return self(o).getSamplesForQuarterBeatsWithTempo(static_cast<double>(q), static_cast<double>(bpm));
    }

    static juce::var getQuarterBeatsForSamplesWithTempo(ApiClass* o, juce::var samples, juce::var bpm)
    {
        return self(o).getQuarterBeatsForSamplesWithTempo(static_cast<double>(samples), static_cast<double>(bpm));
    }

    static juce::var getQuarterBeatsForMilliSecondsWithTempo(ApiClass* o, juce::var ms, juce::var bpm)
    {
        return self(o).getQuarterBeatsForMilliSecondsWithTempo(static_cast<double>(ms), static_cast<double>(bpm));
    }

    static juce::var getMilliSecondsForQuarterBeatsWithTempo(ApiClass* o, juce::var q, juce::var bpm)
    {
        return self(o).getMilliSecondsForQuarterBeatsWithTempo(static_cast<double>(q), static_cast<double>(bpm));
    }

    static juce::var getDeviceType(ApiClass* o) { return self(o).getDeviceType(); }

    static juce::var getDeviceResolution(ApiClass* o) { return self(o).getDeviceResolution(); }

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
    addFunction("getTempoName", W::getTempoName);
    addFunction("getMilliSecondsForTempo", W::getMilliSecondsForTempo);
    addFunction("getSamplesForQuarterBeatsWithTempo", W::getSamplesForQuarterBeatsWithTempo);
    addFunction("getQuarterBeatsForSamplesWithTempo", W::getQuarterBeatsForSamplesWithTempo);
    addFunction("getQuarterBeatsForMilliSecondsWithTempo", W::getQuarterBeatsForMilliSecondsWithTempo);
    addFunction("getMilliSecondsForQuarterBeatsWithTempo", W::getMilliSecondsForQuarterBeatsWithTempo);
    addFunction("getDeviceType", W::getDeviceType);
    addFunction("getDeviceResolution", W::getDeviceResolution);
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

juce::String ScriptingApi::Engine::getTempoName(int tempoIndex) const
{
    TempoSyncer::initTempoData();
    return TempoSyncer::getTempoName(tempoIndex);
}

double ScriptingApi::Engine::getMilliSecondsForTempo(int tempoIndex) const
{
    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;
    const double bpm = mc != nullptr ? mc->getBpm() : 0.0;

    TempoSyncer::initTempoData();
    return TempoSyncer::getTempoInMilliSeconds(bpm > 0.0 ? bpm : 120.0, tempoIndex);
}

double ScriptingApi::Engine::getMasterSampleRate() const
{
    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;
    auto* root = mc != nullptr ? mc->getMainSynthChain() : nullptr;
    const double sr = root != nullptr ? root->getSampleRate() : -1.0;

    // an unprepared chain has no rate yet
    return sr > 0.0 ? sr : 44100.0;
}

double ScriptingApi::Engine::getSamplesPerQuarter(double bpm) const
{
    TempoSyncer::initTempoData();
    return TempoSyncer::getTempoInSamples(bpm, getMasterSampleRate(), TempoSyncer::QuarterIndex);
}

double ScriptingApi::Engine::getSamplesForQuarterBeatsWithTempo(double quarterBeats, double bpm) const
{
    return quarterBeats * getSamplesPerQuarter(bpm);
}

double ScriptingApi::Engine::getQuarterBeatsForSamplesWithTempo(double samples, double bpm) const
{
    return samples / getSamplesPerQuarter(bpm);
}

double ScriptingApi::Engine::getQuarterBeatsForMilliSecondsWithTempo(double milliSeconds, double bpm) const
{
    return getMasterSampleRate() * (milliSeconds / 1000.0) / getSamplesPerQuarter(bpm);
}

double ScriptingApi::Engine::getMilliSecondsForQuarterBeatsWithTempo(double quarterBeats, double bpm) const
{
    return quarterBeats * getSamplesPerQuarter(bpm) / getMasterSampleRate() * 1000.0;
}

juce::String ScriptingApi::Engine::getDeviceType() const
{
    return MainController::getDeviceTypeName(-1);
}

juce::var ScriptingApi::Engine::getDeviceResolution() const
{
    const auto b = MainController::getDefaultDeviceBounds();
    juce::Array<juce::var> result{b.getX(), b.getY(), b.getWidth(), b.getHeight()};
    return result;
}

} // namespace runa
