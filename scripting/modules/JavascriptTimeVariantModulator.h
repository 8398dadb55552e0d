/*
 * Declares a modulator that produces one signal per block instead of one per voice, and that
 * shares a single buffer object between its own code and the script.
 */
#pragma once

#include "modules/modulators/TimeVariantModulator.h"
#include "scripting/api/Message.h"
#include "scripting/api/Synth.h"
#include "scripting/modules/JavascriptModuleBase.h"

namespace juce
{
class VariantBuffer;
}

namespace runa
{

/** The module type "ScriptTimeVariantModulator": a monophonic modulation
    signal from its active network (clipped to 0..1) or from the script
    callback "processBlock" (left as written). The event callbacks run in
    both cases.
*/
class JavascriptTimeVariantModulator : public JavascriptModule<TimeVariantModulator>
{
public:
    // The values are snippet indices and must keep the order of the callback list in the
    // constructor: processBlockCallback is 2 there and here. The suffix in prepareToPlayCallback
    // keeps it apart from the method prepareToPlay() in the same class scope.
    enum Callback
    {
        onInit = 0,
        prepareToPlayCallback,
        processBlockCallback,
        onNoteOn,
        onNoteOff,
        onController,
        onControl,
        numCallbacks
    };

    JavascriptTimeVariantModulator(MainController* mc, const juce::String& id, int mode);
    ~JavascriptTimeVariantModulator() override;

    static juce::Identifier getClassType() { return "ScriptTimeVariantModulator"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Script Time Variant Modulator"; }
    juce::String getDescription() const override { return "Creates a scriptable monophonic modulation signal."; }

    Processor* getChild(int) override { return nullptr; }
    const Processor* getChild(int) const override { return nullptr; }

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void handleEvent(const RunaEvent& e) override;
    void calculateBlock(int startSample, int numSamples) override;

    int getOnControlCallbackIndex() const override { return onControl; }
    // False leaves Settings, FileSystem and Threads out of this script's API.
    void registerApiClasses() override { registerModulatorApiClasses(false); }

private:
    // Does nothing without an engine or when the snippet is missing or empty.
    void runCallback(int index);

    // Does not own the object; valid only as long as bufferVar holds it.
    juce::VariantBuffer* buffer = nullptr;
    juce::var bufferVar;

    JUCE_DECLARE_WEAK_REFERENCEABLE(JavascriptTimeVariantModulator)
    JUCE_DECLARE_NON_COPYABLE(JavascriptTimeVariantModulator)
};

} // namespace runa
