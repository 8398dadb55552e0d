/*
 * Joins the voice-start, time-variant and envelope factories into one factory with a single flat
 * type list. A row index refers to this merged list, so creation first turns it into a type and
 * then lets the sub-factory that lists the type build the processor. The menu runs through the
 * sub-factories in the same order as the list.
 */
#include "modules/modulators/ModulatorChainFactoryType.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

ModulatorChainFactoryType::ModulatorChainFactoryType(int numVoices, int mode, Processor* ownerProcessor)
    : FactoryType(ownerProcessor),
      voiceStartFactory(std::make_unique<VoiceStartModulatorFactoryType>(numVoices, mode, ownerProcessor)),
      timeVariantFactory(std::make_unique<TimeVariantModulatorFactoryType>(mode, ownerProcessor)),
      envelopeFactory(std::make_unique<EnvelopeModulatorFactoryType>(numVoices, mode, ownerProcessor))
{
    // The order of these three calls fixes the row index that createProcessor takes, so it has to
    // stay in step with the menu order below.
    typeList.addArray(voiceStartFactory->getAllowedTypes());
    typeList.addArray(timeVariantFactory->getAllowedTypes());
    typeList.addArray(envelopeFactory->getAllowedTypes());
}

ModulatorChainFactoryType::~ModulatorChainFactoryType() = default;

int ModulatorChainFactoryType::addToPopupMenu(juce::PopupMenu& m, int startId)
{
    juce::PopupMenu voiceStartMenu, timeVariantMenu, envelopeMenu;

    // Each call returns the next free number, which keeps item numbers unique across the
    // sub-menus: if this one returns 6, the time-variant items start at 6.
    int nextId = voiceStartFactory->addToPopupMenu(voiceStartMenu, startId);
    nextId = timeVariantFactory->addToPopupMenu(timeVariantMenu, nextId);
    nextId = envelopeFactory->addToPopupMenu(envelopeMenu, nextId);

    m.addSubMenu("VoiceStart", voiceStartMenu);
    m.addSubMenu("TimeVariant", timeVariantMenu);
    m.addSubMenu("Envelopes", envelopeMenu);

    return nextId;
}

Processor* ModulatorChainFactoryType::createProcessor(int typeIndex, const juce::String& id)
{
    if (!juce::isPositiveAndBelow(typeIndex, typeList.size()))
        return nullptr;

    // The index means nothing to a sub-factory, whose own rows start at 0, so the lookups below go
    // by type.
    const auto type = typeList.getReference(typeIndex).type;

    if (voiceStartFactory->getTypeIndex(type) != -1)
        return voiceStartFactory->createProcessor(type, id);

    if (timeVariantFactory->getTypeIndex(type) != -1)
        return timeVariantFactory->createProcessor(type, id);

    if (envelopeFactory->getTypeIndex(type) != -1)
        return envelopeFactory->createProcessor(type, id);

    return nullptr;
}

void ModulatorChainFactoryType::setConstrainer(Constrainer* c, bool ownedByFactory)
{
    FactoryType::setConstrainer(c, ownedByFactory);

    // Passing false leaves at most one owner, as several would delete the same constrainer more
    // than once.
    voiceStartFactory->setConstrainer(c, false);
    envelopeFactory->setConstrainer(c, false);
    timeVariantFactory->setConstrainer(c, false);
}

} // namespace runa
