#include "modules/midi/MidiPlayerBaseType.h"

namespace runa
{

MidiPlayerBaseType::MidiPlayerBaseType(MidiPlayer* p) : font(juce::Font(14.0f, juce::Font::bold)), player(p)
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

} // namespace runa
