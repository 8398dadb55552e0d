#pragma once

#include "modules/core/FactoryType.h"
#include "modules/effects/HotswappableProcessor.h"
#include "modules/effects/MasterEffectProcessor.h"

#include <atomic>

namespace runa
{

/** "SlotFX": holds one master effect that can be replaced at run time by
    its type id. The new effect is created, prepared and renamed outside the
    locks; only the pointer exchange happens under the iterator lock and
    then the audio lock, and the replaced effect goes to the controller's
    deferred deletion. A cleared slot holds an "EmptyFX". */
class SlotFX : public MasterEffectProcessor, public HotswappableProcessor
{
public:
    /** No voice, monophonic, routing or slot effects. */
    class Constrainer : public FactoryType::Constrainer
    {
    public:
        bool allowType(const juce::Identifier& typeName) override;
        juce::String getDescription() const override { return "No poly FX"; }
    };

    SlotFX(MainController* mc, const juce::String& id);
    ~SlotFX() override;

    static juce::Identifier getClassType() { return "SlotFX"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Effect Slot"; }
    juce::String getDescription() const override
    {
        return "A placeholder for another effect that can be swapped dynamically.";
    }

    //==========================================================================
    // HotswappableProcessor

    /** True for the type already held or a new effect of a listed type;
        false, with the slot cleared, for a name not listed or a listed type
        that cannot be made. On an empty slot an unlisted name changes
        nothing and gives true. */
    bool setEffect(const juce::String& name, bool synchronously) override;
    bool swap(HotswappableProcessor* other) override;
    void clearEffect() override;
    juce::StringArray getModuleList() const override { return moduleList; }
    Processor* asProcessor() override { return this; }
    const Processor* asProcessor() const override { return this; }
    Processor* getCurrentEffect() override { return held.load(); }
    const Processor* getCurrentEffect() const { return held.load(); }
    juce::String getCurrentEffectId() const override;
    juce::var getParameterProperties() const override { return juce::var::undefined(); }

    int getCurrentIndex() const noexcept { return currentIndex; }
    bool isEmpty() const noexcept { return empty.load(); }

    //==========================================================================
    // Processor

    float getAttribute(int) const override { return -1.0f; }
    void applyAttribute(int, float, dispatch::DispatchType) override {}
    Processor* getChild(int) override { return held.load(); }
    const Processor* getChild(int) const override { return held.load(); }
    int getNumChildren() const override { return 1; }

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    //==========================================================================
    // Effect forwarding

    void handleEvent(RunaEvent& e) override;
    void onVoicesKilled() override;
    bool hasTail() const override;
    bool isFadingOut() const override;
    void refreshRampedBypass() override;
    void setRampedBypass(bool shouldBeBypassed, bool useRamp) override;
    void startMonophonicVoice() override;
    void stopMonophonicVoice() override;
    void resetMonophonicVoice() override;
    void applyEffect(juce::AudioSampleBuffer&, int, int) override {}
    void processWholeBuffer(juce::AudioSampleBuffer& buffer) override;

private:
    /** The held effect when events, voices and audio go to it. */
    MasterEffectProcessor* getGuarded() const noexcept;

    /** Prepares, adopts and renames a new effect (outside the locks). */
    void adopt(MasterEffectProcessor& fx, const juce::String& suffix);

    /** Exchanges the held effect for fx under locks 3 and 4 and hands the
        old one to the deferred deletion; false (fx deleted later instead)
        when the locks are refused. */
    bool install(MasterEffectProcessor* fx, int index);

    int currentIndex = -1;
    juce::StringArray moduleList;
    std::atomic<bool> empty{true};
    std::atomic<MasterEffectProcessor*> held{nullptr};

    JUCE_DECLARE_NON_COPYABLE(SlotFX)
};

} // namespace runa
