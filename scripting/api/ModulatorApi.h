#pragma once

#include "scripting/api/ScriptingApi.h"
#include "scripting/objects/ApiClass.h"

namespace runa
{

class Modulation;
class Processor;

/** The script namespace "Modulator" of the script modulators: the intensity
    and bypass state of the modulator that runs the script. Does nothing
    once the modulator is gone. */
class ScriptingApi::ModulatorApi : public ApiClass
{
public:
    explicit ModulatorApi(Processor* modulator);
    ~ModulatorApi() override;

    juce::Identifier objectTypeId() const override { return "Modulator"; }

    void setIntensity(float newIntensity);

    /** Bypasses without a notification. */
    void setBypassed(bool shouldBeBypassed);

private:
    juce::WeakReference<Processor> processor;
    Modulation* modulation = nullptr;

    JUCE_DECLARE_NON_COPYABLE(ModulatorApi)
};

} // namespace runa
