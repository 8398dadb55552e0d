/*
 * Connects a view to the player it shows and supplies the views' font and button shapes. The
 * player is held by weak reference, so adding and removing the listener goes through getPlayer()
 * and is skipped once the player is gone.
 */
#include "modules/midi/MidiPlayerBaseType.h"

#include "frontend/GlobalTypefaces.h"

namespace runa
{

namespace
{
juce::Font makeViewFont()
{
    if (auto t = GlobalTypefaces::globalBoldTypeface())
        return juce::Font(t).withHeight(14.0f);

    return juce::Font(14.0f, juce::Font::bold);
}
} // namespace

MidiPlayerBaseType::MidiPlayerBaseType(MidiPlayer* p) : font(makeViewFont()), player(p)
{
    if (auto* mp = getPlayer())
        mp->addSequenceListener(this);
}

MidiPlayerBaseType::~MidiPlayerBaseType()
{
    cancelUpdates();
}

MidiPlayer* MidiPlayerBaseType::getPlayer() const
{
    // The weak reference is to MidiProcessor, hence the cast; a null or deleted player gives null.
    return dynamic_cast<MidiPlayer*>(player.get());
}

void MidiPlayerBaseType::setPlayer(MidiPlayer* newPlayer)
{
    player = newPlayer;

    if (auto* mp = getPlayer())
        mp->addSequenceListener(this);
}

void MidiPlayerBaseType::cancelUpdates()
{
    if (auto* mp = getPlayer())
        mp->removeSequenceListener(this);
}

// An unknown name gives an empty path and adds no id.
juce::Path MidiPlayerBaseType::TransportPaths::createPath(const juce::String& name)
{
    juce::Path p;

    if (name == "start")
    {
        addId(name);
        p.addTriangle(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f);
    }
    else if (name == "stop")
    {
        addId(name);
        p.addRectangle(0.0f, 0.0f, 1.0f, 1.0f);
    }
    else if (name == "record")
    {
        addId(name);
        p.addEllipse(0.0f, 0.0f, 1.0f, 1.0f);
    }

    return p;
}

} // namespace runa
