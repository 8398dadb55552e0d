#pragma once

// A main controller that owns a master chain, as the plug-in processor does
// ("Master Chain", 256 voices), and answers getMainSynthChain() with it.

#include "frontend/LockHelpers.h"
#include "frontend/MacroSettings.h"
#include "frontend/MainController.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "scripting/objects/JavascriptThreadPool.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace runa
{
namespace test
{

class MasterChainController : public MainController
{
public:
    static constexpr int DefaultNumVoices = 256;

    explicit MasterChainController(int numVoices = DefaultNumVoices)
        : masterChain(std::make_unique<ModulatorSynthChain>(this, "Master Chain", numVoices))
    {
        getMacroSettings().setMacroChain(masterChain.get());
    }

    /** The chain goes first, while this controller still answers for it. As
        in the plug-in, no script job may run while its modules go. */
    ~MasterChainController() override
    {
        getJavascriptThreadPool().clearAllJobs(true);
        masterChain = nullptr;
    }

    ModulatorSynthChain* getMainSynthChain() override { return masterChain.get(); }
    const ModulatorSynthChain* getMainSynthChain() const override { return masterChain.get(); }

    ModulatorSynthChain& getChain() { return *masterChain; }

    /** Renders one block of the master chain under the audio lock, as the
        plug-in does, with the controller's event buffer. */
    void renderBlock(juce::AudioBuffer<float>& buffer)
    {
        const LockHelpers::SafeLock sl(this, LockHelpers::Type::AudioLock);
        masterChain->renderBlock(buffer, getMasterEventBuffer());
    }

private:
    std::unique_ptr<ModulatorSynthChain> masterChain;
};

} // namespace test
} // namespace runa
