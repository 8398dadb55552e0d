#pragma once

#include "core/gui/PathFactory.h"
#include "modules/midi/MidiPlayer.h"

#include <juce_graphics/juce_graphics.h>

namespace runa
{

/** The base of views that show or edit the sequences of one MIDI player: it
    follows the player by weak reference, listens to its sequences and
    carries the font the view draws with. */
class MidiPlayerBaseType : public MidiPlayer::SequenceListener
{
public:
    ~MidiPlayerBaseType() override;

    /** The height in pixels the view asks for. */
    virtual int getPreferredHeight() const { return 0; }

    /** Follows the new player (a previous one skips this view once it is
        gone). */
    void setPlayer(MidiPlayer* newPlayer);

    /** Stops listening to the player. */
    void cancelUpdates();

    MidiPlayer* getPlayer() const;

    juce::Font getFont() const { return font; }
    void setFont(const juce::Font& f) { font = f; }

    /** The transport icons of the views' buttons, each in the unit square:
        "start" (a triangle pointing right), "stop" (a square) and "record"
        (a circle). */
    class TransportPaths : public PathFactory
    {
    public:
        juce::String getId() const override { return "MIDI Transport"; }
        juce::Path createPath(const juce::String& name) override;
    };

protected:
    explicit MidiPlayerBaseType(MidiPlayer* p);

private:
    juce::Font font;
    juce::WeakReference<MidiProcessor> player;
};

} // namespace runa
