/*
 * Declares the on-screen keyboard, the interface through which its keys are drawn and the
 * interface through which a panel adjusts it. CustomKeyboard implements the panel side mostly by
 * forwarding to the JUCE keyboard component, and it passes painting on to a
 * CustomKeyboardLookAndFeelBase unless key images are in use. The style flag and the flat colours
 * sit in that look and feel, while range, labels, latching and images are state of the keyboard.
 */
#pragma once

#include "core/threads/SafeChangeBroadcaster.h"
#include "resources/pools/SharedPoolBase.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>

namespace runa
{

class CustomKeyboardState;
class MainController;

/** The drawing of an on-screen keyboard, shaded or flat. */
class CustomKeyboardLookAndFeelBase
{
public:
    virtual ~CustomKeyboardLookAndFeelBase();

    virtual void drawKeyboardBackground(juce::Graphics& g, juce::Component* c, int width, int height);
    // A null state is allowed and means that no key has a colour of its own.
    virtual void drawWhiteNote(CustomKeyboardState* state, juce::Component* c, int midiNoteNumber, juce::Graphics& g,
                               int x, int y, int w, int h, bool isDown, bool isOver, const juce::Colour& lineColour,
                               const juce::Colour& textColour);
    virtual void drawBlackNote(CustomKeyboardState* state, juce::Component* c, int midiNoteNumber, juce::Graphics& g,
                               int x, int y, int w, int h, bool isDown, bool isOver,
                               const juce::Colour& noteFillColour);

    // Read on each draw call, so a change shows with the next repaint. It applies to every
    // component that uses the same look and feel object.
    bool flatStyle = false;
    // Fill of the white keys in the flat style; the shaded style has fixed greys.
    juce::Colour bgColour{0xff646464};
    // Fill of the black keys in the flat style.
    juce::Colour itemColour1{0xff8b0000};
    // Has two uses: the hover tint over a shaded key and the outline of a flat one.
    juce::Colour overColour = juce::Colour(0xffff0000).withAlpha(0.12f);
    // Laid over a pressed flat key. The default has alpha 0 and so adds nothing until a visible
    // colour is set.
    juce::Colour activityColour{0x00000000};
};

// Joins the two bases so that one object can be passed to setLookAndFeel() and also be found by
// the dynamic_cast in CustomKeyboard::getKeyboardLaf().
class CustomKeyboardLookAndFeel : public CustomKeyboardLookAndFeelBase, public juce::LookAndFeel_V3
{
};

/** What the keyboard panel sets on any on-screen keyboard. */
class KeyboardBase
{
public:
    virtual ~KeyboardBase();

    virtual bool handlesMpeGestures() const = 0;
    virtual void showKeyFrom(int key) = 0;
    virtual float getKeyWidthInPixels() const = 0;
    virtual bool showsOctaveLabels() const = 0;
    virtual int getFirstKey() const = 0;
    virtual int getLastKey() const = 0;
    // The methods with a body are optional features: a keyboard without them reports the fixed
    // answer, and the matching setters do nothing.
    virtual bool drawsKeyImages() const { return false; }
    virtual double getBlackKeyRatio() const = 0;
    virtual bool isLatching() const { return false; }
    virtual int getChannel() const = 0;
    virtual void setDrawKeyImages(bool on) = 0;
    virtual void setKeyRange(int first, int last) = 0;
    virtual void setKeyWidthInPixels(double w) = 0;
    virtual void setShowOctaveLabels(bool) {}
    virtual void setBlackKeyRatio(double) {}
    virtual void setLatching(bool) {}
    virtual void setChannel(int channel) = 0;
    virtual void setKeyStyle(bool vector, bool flat) { juce::ignoreUnused(vector, flat); }
    virtual bool drawsVectorKeys() const { return true; }
    virtual bool drawsFlatKeys() const { return false; }
};

/** The on-screen MIDI keyboard over the controller's keyboard state. */
class CustomKeyboard : public juce::MidiKeyboardComponent,
                       public SafeChangeListener,
                       public juce::Button::Listener,
                       public KeyboardBase
{
public:
    using MouseInterceptor = std::function<bool(const juce::MouseEvent&, bool isDown)>;

    // The controller must not be null, as its keyboard state is fetched while the base class is
    // being constructed. That state must outlive the keyboard, which unregisters from it in the
    // destructor.
    explicit CustomKeyboard(MainController* mc);
    ~CustomKeyboard() override;

    bool handlesMpeGestures() const override { return false; }
    void showKeyFrom(int key) override { setLowestVisibleKey(key); }
    float getKeyWidthInPixels() const override { return getKeyWidth(); }
    void setKeyWidthInPixels(double w) override;
    double getBlackKeyRatio() const override { return getBlackNoteLengthProportion(); }
    // The ratio is the length of the black keys as a proportion of the white ones, narrowed to
    // float for the base class.
    void setBlackKeyRatio(double r) override { setBlackNoteLengthProportion(float(r)); }
    int getChannel() const override { return getMidiChannel(); }
    void setChannel(int c) override { setMidiChannel(c); }
    bool showsOctaveLabels() const override { return showOctaveLabels; }
    void setShowOctaveLabels(bool b) override;
    bool isLatching() const override { return latching; }
    void setLatching(bool b) override { latching = b; }
    bool drawsKeyImages() const override { return useCustomGraphics; }
    void setDrawKeyImages(bool on) override;
    int getFirstKey() const override { return firstKey; }
    int getLastKey() const override { return lastKey; }
    void setKeyRange(int first, int last) override;
    void setKeyStyle(bool vector, bool flat) override;
    bool drawsFlatKeys() const override;

    // The function is called on press with isDown true and on release with false; returning true
    // stops further handling of that event. An empty function turns interception off.
    void setMouseInterceptor(MouseInterceptor f) { mouseInterceptor = std::move(f); }

    void buttonClicked(juce::Button* b) override;
    // Repaints the whole component, since the message does not say which key changed.
    void changeListenerCallback(SafeChangeBroadcaster*) override { repaint(); }

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    /** "C3" for note 60: sharps, middle C in octave 3. */
    static juce::String getNoteText(int noteNumber);

protected:
    void drawWhiteNote(int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                       juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote(int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                       juce::Colour noteFillColour) override;

private:
    CustomKeyboardLookAndFeelBase* getKeyboardLaf();
    void drawKeyImage(int note, juce::Graphics& g, juce::Rectangle<int> area, bool isDown);

    MouseInterceptor mouseInterceptor;
    // Indexed by note % 12. Both hold 12 images whenever useCustomGraphics has been switched on
    // successfully.
    juce::Array<PoolItemRef<juce::Image>> upImages, downImages;
    MainController* mc;
    // Owned here, but also referred to by the component itself until the destructor detaches it.
    std::unique_ptr<juce::LookAndFeel> laf;
    // The same object the base class plays its notes into, so latched clicks and ordinary ones end
    // up in one place.
    CustomKeyboardState& state;
    bool useCustomGraphics = false;
    int firstKey = 12, lastKey = 127;
    bool showOctaveLabels = false, latching = false;
};

} // namespace runa
