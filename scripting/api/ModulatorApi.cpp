/*
 * Lets a script set the intensity and bypass state of one modulator. The constructor keeps two
 * views of the same object, a weak reference and a plain pointer from a dynamic cast, and
 * registers the script functions that forward to the setters.
 */
#include "scripting/api/ModulatorApi.h"

#include "modules/core/Processor.h"
#include "modules/modulators/Modulation.h"

namespace runa
{

namespace modulator_api_cpp
{
struct Wrapper
{
    static ScriptingApi::ModulatorApi& self(ApiClass* o) { return *static_cast<ScriptingApi::ModulatorApi*>(o); }

    static juce::var setIntensity(ApiClass* o, juce::var v)
    {
        self(o).setIntensity(static_cast<float>(v));
        return juce::var::undefined();
    }

    static juce::var setBypassed(ApiClass* o, juce::var v)
    {
        self(o).setBypassed(static_cast<bool>(v));
        return juce::var::undefined();
    }
};
} // namespace modulator_api_cpp

ScriptingApi::ModulatorApi::ModulatorApi(Processor* modulator)
    : ApiClass(0), processor(modulator), modulation(dynamic_cast<Modulation*>(modulator))
{
    using W = modulator_api_cpp::Wrapper;
    addFunction(RUNA_API_NAME("setIntensity"), W::setIntensity);
    addFunction(RUNA_API_NAME("setBypassed"), W::setBypassed);
}

ScriptingApi::ModulatorApi::~ModulatorApi() = default;

void ScriptingApi::ModulatorApi::setIntensity(float newIntensity)
{
    // The plain pointer does not notice deletion, so the weak reference is tested first. The
    // pointer is null when the processor is not a Modulation.
    if (processor != nullptr && modulation != nullptr)
        modulation->setIntensity(newIntensity);
}

void ScriptingApi::ModulatorApi::setBypassed(bool shouldBeBypassed)
{
    if (auto* p = processor.get())
        p->setBypassed(shouldBeBypassed, dispatch::DispatchType::dontSendNotification);
}

} // namespace runa
