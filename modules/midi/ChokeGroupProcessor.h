#pragma once

#include "core/events/EventIdHandler.h"
#include "modules/midi/MidiProcessor.h"

#include <array>

namespace runa
{

/** Ends the notes that the other members of its choke group hold whenever it
    starts a note (a closed hi-hat choking the open one), and limits its sound
    generator to a key range. */
class ChokeGroupProcessor : public MidiProcessor, public EventIdHandler::ChokeListener
{
public:
    enum Parameters
    {
        ChokeGroup = 0,
        LoKey,
        HiKey,
        KillVoice,
        numParameters
    };

    static constexpr int MaxNotes = 256;
    static constexpr int MaxCount = 255;

    ChokeGroupProcessor(MainController* mc, const juce::String& id);
    ~ChokeGroupProcessor() override;

    static juce::Identifier getClassType() { return "ChokeGroupProcessor"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Choke Group Processor"; }
    juce::String getDescription() const override;

    float getAttribute(int index) const override;
    float getDefaultAttribute(int index) const override;
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    /** Applies the key range, keeps the held notes and chokes the group. */
    void processEvent(RunaEvent& e) override;

    /** Kills or releases every held note and empties the lists. */
    void chokeMessageSent() override;

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    int getNumActiveNotes() const noexcept { return activeNotes.count; }
    int getNumReleasedNotes() const noexcept { return releasedNotes.count; }

private:
    /** A fixed list whose count stops at MaxCount: a further event replaces
        the last one. */
    struct NoteList
    {
        void add(const RunaEvent& e) noexcept;
        void removeEventId(std::uint16_t eventId) noexcept;
        void clear() noexcept;

        std::array<RunaEvent, MaxNotes> events{};
        int count = 0;
    };

    /** Kills every active voice of the owner that plays the note. */
    void killNote(int noteNumber);

    /** Kills or releases the note, by the kill switch. */
    void endNote(const RunaEvent& e, bool isNoteOff);

    int loKey = 0;
    int hiKey = 127;
    bool killVoice = true;
    bool sustainDown = false;

    NoteList activeNotes;
    NoteList releasedNotes;

    double lastSampleRate = 0.0;
    int lastBlockSize = 0;
};

} // namespace runa
