#pragma once

#include "modules/modulators/EnvelopeModulatorFactoryType.h"
#include "modules/modulators/TimeVariantModulatorFactoryType.h"
#include "modules/modulators/VoiceStartModulatorFactoryType.h"

#include <memory>

namespace runa
{

/** The types of a normal modulator chain: the voice-start, time-variant and
    envelope rows, in that order, from one factory of each kind. */
class ModulatorChainFactoryType : public FactoryType
{
public:
    ModulatorChainFactoryType(int numVoices, int mode, Processor* owner);
    ~ModulatorChainFactoryType() override;

    /** Three sub-menus, "VoiceStart", "TimeVariant" and "Envelopes", numbered
        on from each other; returns the number after the last item. */
    int addToPopupMenu(juce::PopupMenu& m, int startId = 1) override;

    /** Looks the row's type up in the voice-start, time-variant and envelope
        factories, in that order; the first that lists it creates it. */
    Processor* createProcessor(int typeIndex, const juce::String& id) override;

    /** Sets it here, then passes it, not owned, to the voice-start, envelope
        and time-variant factories. */
    void setConstrainer(Constrainer* c, bool ownedByFactory = true) override;

    /** The concatenated list, built once at construction. */
    const juce::Array<TypeEntry>& getTypeList() const override { return typeList; }

    using FactoryType::createProcessor;

private:
    std::unique_ptr<VoiceStartModulatorFactoryType> voiceStartFactory;
    std::unique_ptr<TimeVariantModulatorFactoryType> timeVariantFactory;
    std::unique_ptr<EnvelopeModulatorFactoryType> envelopeFactory;

    juce::Array<TypeEntry> typeList;
};

} // namespace runa
