#pragma once

#include "scripting/api/ScriptModulationMatrix.h"

#include <functional>

namespace runa
{

/** A target on one modulation chain of a module. The chain gets slot
    modulators, global modulators that each read one source of the matrix,
    made or found again by id (ID + " VS0", " TV0", " EN0" ...), so a
    recompiled script finds its slots again. A connection is a slot reading a
    source; its intensity, inversion and bipolar flag are the slot's. */
class ScriptingObjects::ScriptModulationMatrix::ModulatorTargetData : public TargetDataBase
{
public:
    /** The target mode of a filter's frequency chain. */
    static constexpr int FrequencyMode = 4;

    enum Family
    {
        VoiceStartFamily = 0,
        TimeVariantFamily,
        EnvelopeFamily,
        NumFamilies
    };

    explicit ModulatorTargetData(ScriptModulationMatrix& m);
    ~ModulatorTargetData() override;

    void initFromJSON(const juce::var& description) override;
    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> createPopupData() override;

    float getDisplayValue() const override;
    bool canConnect(const juce::String& source) const override;
    bool connect(const juce::String& source, bool add) override;
    bool setIntensity(const juce::String& source, float intensity) override;
    juce::var getIntensitySliderData(const juce::String& source) const override;
    juce::var getValueModeData(const juce::String& source) const override;
    bool setValueMode(const juce::String& source, int mode) override;
    void removeAllConnections() override;
    bool queryConnection(int sourceIndex, bool connected) const override;
    bool isConnected(const juce::String& source) override;
    bool restoreConnection(const juce::var& entry) override;
    juce::var getConnectionList() const override;

    using SlotFunction = std::function<bool(Processor* slot)>;

    /** Walks the slots of the families that fit the source (every family for
        null) in family and slot order; stops at the first true. */
    bool forEachSlot(Processor* source, const SlotFunction& f) const;

    /** The slot's intensity as the popup shows it (a hundredth of it for an
        additive partner). */
    float getSlotIntensity(Processor* slot) const;

    /** The value function: the UI constant modulator follows the knob, or
        a frequency target's filter frequency. */
    void applyBaseValue();

    /** A target on a filter's frequency chain: each slot has an additive
        partner in the filter's bipolar chain, and the value mode picks which
        of the two holds the connection. */
    bool isFrequencyTarget() const noexcept { return targetMode == FrequencyMode; }

    /** One of the additive partners of a frequency target. */
    bool isAddModulator(Processor* p) const;

    /** The family whose slots or partners hold p, -1 when none. */
    int findSlotFamily(Processor* p) const;

private:
    Processor* getTargetChain() const;
    Processor* getOrCreateModulator(int family, const juce::String& moduleId, bool constant = false,
                                    int chainIndex = -1);

    /** The slot's modulator when its value mode is Scale, else its partner. */
    Processor* getActiveModulator(int family, int slot) const;
    Processor* getInactiveModulator(int family, int slot) const;
    Processor* getSource(const juce::String& sourceId) const;
    static Processor* readSource(Processor* slot);
    static bool slotIsConnected(Processor* slot);
    juce::var makeEntry(Processor* slot) const;

    juce::WeakReference<Processor> uiConstantModulator;
    int targetMode = 0;
    juce::Array<juce::WeakReference<Processor>> slots[NumFamilies];
    juce::Array<int> valueModes[NumFamilies];
    juce::Array<juce::WeakReference<Processor>> partners[NumFamilies];

    JUCE_DECLARE_WEAK_REFERENCEABLE(ModulatorTargetData)
};

} // namespace runa
