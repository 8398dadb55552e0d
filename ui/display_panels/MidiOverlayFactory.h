#pragma once

#include "modules/midi/MidiPlayerBaseType.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace runa
{

/** The process-wide list of the components that show a MIDI player, made
    on first use with the built-in entries. */
class MidiOverlayFactory : private juce::DeletedAtShutdown
{
public:
    /** The colour ids every overlay shares. */
    enum ColourIds
    {
        backgroundColour = 0xff123532,
        itemColour1,
        itemColour2,
        itemColour3,
        textColour
    };

    using CreateFunction = std::function<MidiPlayerBaseType*(MidiPlayer*)>;

    static MidiOverlayFactory& getInstance();

    juce::Array<juce::Identifier> getIdList() const;

    /** The entry's name at the position, an invalid name outside the list. */
    juce::Identifier getIdAt(int index) const;

    /** A new overlay owned by the caller, null for an unknown name. */
    MidiPlayerBaseType* create(const juce::Identifier& id, MidiPlayer* player) const;

    void registerType(const juce::Identifier& id, CreateFunction f);

    /** The overlay as a component (every built-in one is). */
    static juce::Component* asComponent(MidiPlayerBaseType* overlay) { return dynamic_cast<juce::Component*>(overlay); }

private:
    MidiOverlayFactory();
    ~MidiOverlayFactory() override;

    struct Entry
    {
        juce::Identifier id;
        CreateFunction create;
    };

    std::vector<Entry> entries;
    static MidiOverlayFactory* instance;

    friend class juce::DeletedAtShutdown;
};

} // namespace runa
