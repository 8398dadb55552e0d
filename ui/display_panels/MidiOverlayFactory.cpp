/*
 * Keeps a list of names with functions that build the matching player overlay. The constructor
 * registers the four built-in ones, and create looks a name up and hands the new object to its
 * caller. List order is registration order, which getIdList and getIdAt share, so inserting an
 * entry shifts the indexes after it.
 */
#include "ui/display_panels/MidiOverlayFactory.h"

#include "ui/display_panels/MidiFileDragAndDropper.h"
#include "ui/display_panels/MidiLooper.h"
#include "ui/display_panels/SimpleCCViewer.h"
#include "ui/display_panels/SimpleMidiViewer.h"

namespace runa
{

MidiOverlayFactory* MidiOverlayFactory::instance = nullptr;

MidiOverlayFactory& MidiOverlayFactory::getInstance()
{
    if (instance == nullptr)
        instance = new MidiOverlayFactory();

    return *instance;
}

MidiOverlayFactory::MidiOverlayFactory()
{
    registerType("Drag 'n Drop", [](MidiPlayer* p) -> MidiPlayerBaseType* { return new MidiFileDragAndDropper(p); });
    registerType("Midi Viewer", [](MidiPlayer* p) -> MidiPlayerBaseType* { return new SimpleMidiViewer(p); });
    registerType("Looper", [](MidiPlayer* p) -> MidiPlayerBaseType* { return new MidiLooper(p); });
    registerType("CC Viewer", [](MidiPlayer* p) -> MidiPlayerBaseType* { return new SimpleCCViewer(p); });
}

MidiOverlayFactory::~MidiOverlayFactory()
{
    // Clearing the pointer keeps getInstance from returning a deleted object; a later call would
    // build a new factory.
    if (instance == this)
        instance = nullptr;
}

juce::Array<juce::Identifier> MidiOverlayFactory::getIdList() const
{
    juce::Array<juce::Identifier> ids;

    for (const auto& e : entries)
        ids.add(e.id);

    return ids;
}

juce::Identifier MidiOverlayFactory::getIdAt(int index) const
{
    // Negative and too large indexes give an invalid name, which create in turn answers with null.
    return juce::isPositiveAndBelow(index, static_cast<int>(entries.size())) ? entries[static_cast<size_t>(index)].id
                                                                             : juce::Identifier();
}

MidiPlayerBaseType* MidiOverlayFactory::create(const juce::Identifier& id, MidiPlayer* player) const
{
    if (!id.isValid())
        return nullptr;

    // The first match wins, so registering a name twice lists it twice but still creates the
    // earlier type.
    for (const auto& e : entries)
        if (e.id == id)
            return e.create(player);

    return nullptr;
}

void MidiOverlayFactory::registerType(const juce::Identifier& id, CreateFunction f)
{
    entries.push_back({id, std::move(f)});
}

} // namespace runa
