#include "scripting/api/ScriptingSamplerSound.h"

#include "modules/sampler/ModulatorSampler.h"

namespace runa
{

struct ScriptingObjects::ScriptingSamplerSound::Wrapper
{
    static ScriptingSamplerSound& self(ApiClass* o) { return *static_cast<ScriptingSamplerSound*>(o); }

    static juce::var get(ApiClass* o, juce::var index) { return self(o).get(static_cast<int>(index)); }

    static juce::var set(ApiClass* o, juce::var index, juce::var value)
    {
        self(o).set(static_cast<int>(index), value);
        return juce::var::undefined();
    }
};

ScriptingObjects::ScriptingSamplerSound::ScriptingSamplerSound(ProcessorWithScriptingContent* p, ModulatorSampler* s,
                                                               ModulatorSamplerSound::Ptr snd)
    : ConstScriptingObject(p, 0), sampler(s), sound(std::move(snd))
{
    addFunction("get", Wrapper::get);
    addFunction("set", Wrapper::set);
}

ScriptingObjects::ScriptingSamplerSound::~ScriptingSamplerSound() = default;

juce::var ScriptingObjects::ScriptingSamplerSound::get(int propertyIndex) const
{
    if (sound == nullptr)
        return juce::var::undefined();

    const auto id = ModulatorSamplerSound::getSamplePropertyId(propertyIndex);
    const auto v = sound->getSampleProperty(id);

    if (id == juce::Identifier("FileName") || v.isUndefined())
        return v;

    return static_cast<int>(v);
}

void ScriptingObjects::ScriptingSamplerSound::set(int propertyIndex, const juce::var& newValue)
{
    if (sound != nullptr)
        sound->setSampleProperty(ModulatorSamplerSound::getSamplePropertyId(propertyIndex), newValue);
}

} // namespace runa
