#pragma once

// A controller that owns a master chain, as the plug-in processor does, and a
// sound generator with extra attributes to hang below it.

#include "tests/modules/synth/TestMasterChain.h"
#include "tests/modules/synth/TestSynths.h"

namespace runa
{
namespace test
{

/** A test sound generator with the extra attributes "Cutoff" and "Env2"
    after the sound generator's own ones. */
class ParamSynth : public TestSynth
{
public:
    ParamSynth(MainController* mc, const juce::String& id) : TestSynth(mc, id, 4, false)
    {
        firstExtra = getNumParameters();
        parameterNames.add("Cutoff");
        parameterNames.add("Env2");
        updateParameterSlots();
    }

    int getCutoffIndex() const noexcept { return firstExtra; }
    int getEnv2Index() const noexcept { return firstExtra + 1; }

    float getAttribute(int index) const override
    {
        return index >= firstExtra ? extras[static_cast<size_t>(index - firstExtra) % 2]
                                   : TestSynth::getAttribute(index);
    }

    void applyAttribute(int index, float value, dispatch::DispatchType n) override
    {
        if (index >= firstExtra)
        {
            ++numExtraApplied;
            extras[static_cast<size_t>(index - firstExtra) % 2] = value;
        }
        else
        {
            TestSynth::applyAttribute(index, value, n);
        }
    }

    int numExtraApplied = 0;

private:
    int firstExtra = 0;
    float extras[2] = {0.0f, 0.0f};
};

/** A master chain controller that hangs test sound generators below it. */
class ControllerWithChain : public MasterChainController
{
public:
    /** A new sound generator below the master chain. */
    ParamSynth* addSynth(const juce::String& id)
    {
        auto* s = new ParamSynth(this, id);
        getChain().getHandler()->add(s, nullptr);
        return s;
    }
};

} // namespace test
} // namespace runa
