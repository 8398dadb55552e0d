#pragma once

#include "modules/modulators/VoiceStartModulator.h"
#include "scripting/api/Message.h"
#include "scripting/api/Synth.h"
#include "scripting/modules/JavascriptModuleBase.h"

namespace runa
{

/** The module type "ScriptVoiceStartModulator": one value per voice, which
    the script callback "onVoiceStart" returns when the voice starts. Its
    attributes are its interface components; it never uses a network. A
    value persists until a callback returns another.
*/
class JavascriptVoiceStartModulator : public JavascriptModule<VoiceStartModulator>
{
public:
    enum Callback
    {
        onInit = 0,
        onVoiceStart,
        onVoiceStop,
        onController,
        onControl,
        numCallbacks
    };

    JavascriptVoiceStartModulator(MainController* mc, const juce::String& id, int numVoices, int mode);
    ~JavascriptVoiceStartModulator() override;

    static juce::Identifier getClassType() { return "ScriptVoiceStartModulator"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Script Voice Start Modulator"; }
    juce::String getDescription() const override
    {
        return "Creates a scriptable modulation value at the start of the voice.";
    }

    /** The content's components, whatever network a script activated. */
    float getAttribute(int index) const override { return getComponentValue(index); }
    void applyAttribute(int index, float value, dispatch::DispatchType) override { setComponentValue(index, value); }
    juce::Identifier getParameterId(int index) const override { return getComponentId(index); }
    int getParameterIndex(const juce::Identifier& id) const override { return getComponentIndex(id); }

    void handleEvent(const RunaEvent& e) override;
    float startVoice(int voiceIndex) override;
    float calculateVoiceStartValue(const RunaEvent&) override { return getPendingValue(); }

    int getOnControlCallbackIndex() const override { return onControl; }
    void registerApiClasses() override { registerModulatorApiClasses(false); }
    void afterCompile() override {}

private:
    void runCallback(int index);

    JUCE_DECLARE_WEAK_REFERENCEABLE(JavascriptVoiceStartModulator)
    JUCE_DECLARE_NON_COPYABLE(JavascriptVoiceStartModulator)
};

} // namespace runa
