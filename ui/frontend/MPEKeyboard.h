#pragma once

#include "core/gui/CustomKeyboardState.h"
#include "core/threads/LockfreeAsyncUpdater.h"
#include "core/threads/LockfreeQueue.h"
#include "ui/frontend/CustomKeyboard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>

namespace runa
{

class MainController;

/** An on-screen keyboard of 24 keys for playing and watching MPE gestures.

    Each pointer press plays a note on its own channel (cycling through the
    channel range); dragging sideways bends it, up or down moves controller
    74, and the pointer's pressure becomes channel pressure. The messages go
    into the controller's keyboard state. Notes arriving at the keyboard state
    on the channel range are shown too: the listener only pushes them into a
    lock-free queue that a 30 ms updater drains on the message thread.
*/
class MPEKeyboard : public juce::Component,
                    public juce::MidiKeyboardState::Listener,
                    public CustomKeyboardState::MessageListener,
                    public LockfreeAsyncUpdater,
                    public KeyboardBase
{
public:
    static constexpr int NumKeys = 24;
    static constexpr int MaxNotes = 255;
    static constexpr int QueueSize = 1024;

    enum ColourIds
    {
        bgColour = 0,
        keyOnColour,
        waveColour,
        dragColour,
        numColours
    };

    /** One played or shown note. */
    struct Note
    {
        int isFromPointer = 0;
        int sourceIndex = -1;
        int channel = 1;
        int noteNumber = 0;
        int slideValue = 64;
        int glideValue = 8192;
        int strokeValue = 127;
        int liftValue = 127;
        int pressureValue = 0;
        int startX = 0, startY = 0;
        int currentX = 0, currentY = 0;
    };

    /** The drawing of the keyboard; a component look-and-feel of this kind
        takes over from the built-in one. */
    class MPEKeyboardLookAndFeel
    {
    public:
        virtual ~MPEKeyboardLookAndFeel() = default;

        virtual void drawKeyboard(MPEKeyboard& k, juce::Graphics& g) = 0;
        virtual void drawNote(MPEKeyboard& k, const Note& n, juce::Graphics& g) = 0;
    };

    class DefaultLookAndFeel : public juce::LookAndFeel_V4, public MPEKeyboardLookAndFeel
    {
    public:
        void drawKeyboard(MPEKeyboard& k, juce::Graphics& g) override;
        void drawNote(MPEKeyboard& k, const Note& n, juce::Graphics& g) override;
    };

    explicit MPEKeyboard(MainController* mc);
    ~MPEKeyboard() override;

    // KeyboardBase
    bool handlesMpeGestures() const override { return true; }
    void showKeyFrom(int key) override { setLowestKey(key); }
    float getKeyWidthInPixels() const override { return (float)getWidth() / (float)NumKeys; }
    bool showsOctaveLabels() const override { return false; }
    int getFirstKey() const override { return lowKey; }
    int getLastKey() const override { return lowKey + NumKeys; }
    double getBlackKeyRatio() const override { return 0.5; }
    int getChannel() const override { return -1; }
    void setDrawKeyImages(bool) override {}
    void setKeyRange(int first, int) override { setLowestKey(first); }
    void setKeyWidthInPixels(double) override {}
    void setChannel(int) override {}

    void setLowestKey(int key);

    /** The range new notes cycle through (the end raised to the start). */
    void setChannelRange(int start, int end);
    void setNextChannel(int c) noexcept { nextChannel = c; }
    int getNextChannel() const noexcept { return nextChannel; }

    void setColour(int index, juce::Colour c);
    juce::Colour getColour(int index) const;

    int getNumNotes() const noexcept { return numNotes; }
    const Note& getNote(int index) const { return notes[(size_t)index]; }

    /** The area of the key of a note, empty outside the visible range. */
    juce::Rectangle<float> getKeyArea(int noteNumber) const;
    static bool isBlackKey(int noteNumber) noexcept;

    /** Pushes an incoming message for the next drain; any thread. */
    void pushIncoming(const juce::MidiMessage& m);

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    void handleNoteOn(juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void handleNoteOff(juce::MidiKeyboardState*, int channel, int note, float velocity) override;

    /** Bends, pressure and slides reaching the keyboard state. */
    void incomingMessage(const juce::MidiMessage& m) override { pushIncoming(m); }

    /** Drains the incoming queue (message thread). */
    void handleAsyncUpdate() override;

private:
    void addNote(const Note& n);
    void handleIncoming(const juce::MidiMessage& m);

    static juce::MidiMessage stamped(juce::MidiMessage m);

    CustomKeyboardState& state;
    LockfreeQueue<juce::MidiMessage> queue{QueueSize};
    std::atomic<bool> queueUsed{false};

    int startChannel = 2, endChannel = 16, nextChannel = 1;
    int lowKey = 36;

    std::array<Note, MaxNotes + 1> notes{};
    int numNotes = 0;

    std::array<juce::Colour, numColours> colours;
    DefaultLookAndFeel defaultLaf;
};

} // namespace runa
