/*
 * Declares a tile that owns a single keyboard component, replaceable at run time, along with the
 * layout values that the keyboard itself does not hold. The property indices continue those of the
 * base class, so one index range serves both. Mode changes arrive through the MPE listener and are
 * passed to a small async updater, which applies the stored layout again.
 */
#pragma once

#include "core/gui/ComponentWithKeyboard.h"
#include "frontend/MidiControllerAutomationHandler.h"
#include "ui/floating_tiles/FloatingTileContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace runa
{

class KeyboardBase;

/** An on-screen keyboard in a tile: the plain keyboard, or the MPE keyboard
    while MPE mode is on and the layout asks for it. The layout's settings
    are kept and applied again whenever MPE mode changes. */
class MidiKeyboardPanel : public FloatingTileContent,
                          public juce::Component,
                          public ComponentWithKeyboard,
                          public MidiControllerAutomationHandler::MPEData::Listener
{
public:
    // Starts where the base properties end. The order is tied to the name table in
    // getDefaultablePropertyId(), so both have to change together.
    enum KeyboardProperty
    {
        CustomGraphics = numBaseProperties,
        KeyWidth,
        LowKey,
        HiKey,
        BlackKeyRatio,
        DefaultAppearance,
        DisplayOctaveNumber,
        ToggleMode,
        MidiChannel,
        MPEKeyboard,
        MPEStartChannel,
        MPEEndChannel,
        UseVectorGraphics,
        UseFlatStyle,
        // One past the last index, so it counts the base properties as well.
        numKeyboardProperties
    };

    static constexpr int defaultHeight = 72;
    static constexpr int maxDefaultWidth = 868;

    explicit MidiKeyboardPanel(FloatingTile* parent);
    ~MidiKeyboardPanel() override;

    static juce::Identifier getPanelId() { return "Keyboard"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }

    juce::var toDynamicObject() const override;
    void fromDynamicObject(const juce::var& data) override;
    juce::var getDefaultProperty(int index) const override;
    int getNumDefaultableProperties() const override { return numKeyboardProperties; }
    juce::Identifier getDefaultablePropertyId(int index) const override;

    // Matches resized(), which uses defaultHeight only with the default appearance. Otherwise this
    // returns 0 and the keyboard fills the panel.
    int getFixedHeight() const override { return defaultAppearance ? defaultHeight : 0; }
    bool wantsTitleBar() const override { return false; }

    // Null without a main controller. The pointer becomes invalid when the keyboard is rebuilt, so
    // callers should fetch it again instead of keeping it.
    juce::Component* getKeyboard() override { return keyboardComponent; }
    bool showsMpeKeyboard() const;

    int getMpeStartChannel() const noexcept { return mpeStart; }
    int getMpeEndChannel() const noexcept { return mpeEnd; }

    void onMpeModeChange(bool isEnabled) override;
    void onModulatorConnectionChange(MPEModulator*, bool) override {}
    void onMpeDataRestored() override {}

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    struct Updater : public juce::AsyncUpdater
    {
        explicit Updater(MidiKeyboardPanel& p) : parent(p) {}
        void handleAsyncUpdate() override;
        MidiKeyboardPanel& parent;
    };

    void apply(const juce::var& data);
    void makeKeyboard(bool mpe);
    juce::var readKey(const juce::var& data, int index) const;

    Updater updater{*this};
    // Sole owner of the keyboard; the two pointers below are views of the same object and are set
    // and cleared with it.
    std::unique_ptr<juce::Component> keyboardOwner;
    juce::Component* keyboardComponent = nullptr;
    KeyboardBase* keyboard = nullptr;
    juce::var lastLayout;
    bool mpeOn = false;
    bool mpeWanted = false;
    bool defaultAppearance = true;
    // The same values as the defaults in getDefaultProperty(), valid until a layout is applied.
    int mpeStart = 2, mpeEnd = 16;
};

} // namespace runa
