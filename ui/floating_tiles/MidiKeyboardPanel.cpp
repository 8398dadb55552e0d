/*
 * Shows one of two keyboards and keeps it in step with a layout and with MPE mode.
 * fromDynamicObject() stores a copy of the layout and hands it to apply(), which picks the kind of
 * keyboard and then pushes the settings and colours into it. A change of MPE mode runs apply()
 * again, asynchronously, with the stored copy. toDynamicObject() goes the other way and reads most
 * values back from the live keyboard. Without a main controller there is no keyboard, so the
 * methods here check for null.
 */
#include "ui/floating_tiles/MidiKeyboardPanel.h"

#include "frontend/MainController.h"
#include "ui/frontend/CustomKeyboard.h"
#include "ui/frontend/MPEKeyboard.h"

namespace runa
{

MidiKeyboardPanel::MidiKeyboardPanel(FloatingTile* parent) : FloatingTileContent(parent)
{
    // The panel itself lets clicks through, while the keyboard inside it still receives them.
    setInterceptsMouseClicks(false, true);
    setStyleColour(bgColour, juce::Colour(0xff646464));
    // A plain keyboard exists before any layout arrives; apply() replaces it only if the other
    // kind is needed.
    makeKeyboard(false);

    if (keyboard != nullptr)
    {
        keyboard->showKeyFrom(12);
        keyboard->setKeyStyle(true, false);
    }

    setStyleColour(itemColour1, juce::Colour(0x1affffff));
    setStyleColour(itemColour2, juce::Colour(0xffffffff));
    setStyleColour(itemColour3, juce::Colour(0xff90ffb1));

    if (auto* mc = getMainController())
        mc->getMidiAutomationHandler()->getMPEData().addListener(this);
}

MidiKeyboardPanel::~MidiKeyboardPanel()
{
    // Unregistering first means no further mode change can trigger the updater. The pending update
    // is cancelled at the end because it would call back into this panel.
    if (auto* mc = getMainController())
        mc->getMidiAutomationHandler()->getMPEData().removeListener(this);

    keyboard = nullptr;
    keyboardComponent = nullptr;
    keyboardOwner.reset();
    updater.cancelPendingUpdate();
}

void MidiKeyboardPanel::makeKeyboard(bool mpe)
{
    auto* mc = getMainController();
    // Both raw pointers refer to the object that keyboardOwner holds, so they are cleared before
    // it is deleted and never dangle.
    keyboard = nullptr;
    keyboardComponent = nullptr;
    keyboardOwner.reset();

    // a keyboard plays into a controller's keyboard state: without one there is none
    if (mc == nullptr)
        return;

    if (mpe)
    {
        // The namespace is needed: inside this class the plain name MPEKeyboard means the property
        // index of the enum, which hides the keyboard class.
        auto k = std::make_unique<runa::MPEKeyboard>(mc);
        keyboard = k.get();
        keyboardOwner = std::move(k);
    }
    else
    {
        auto k = std::make_unique<CustomKeyboard>(mc);
        // Taken before the move, which empties k. The owner knows the object only as a Component,
        // so this is where the KeyboardBase view of it is obtained.
        keyboard = k.get();
        keyboardOwner = std::move(k);
    }

    keyboardComponent = keyboardOwner.get();
    addAndMakeVisible(*keyboardComponent);
}

bool MidiKeyboardPanel::showsMpeKeyboard() const
{
    return keyboard != nullptr && keyboard->handlesMpeGestures();
}

juce::var MidiKeyboardPanel::readKey(const juce::var& data, int index) const
{
    return getPropertyWithDefault(data, index);
}

void MidiKeyboardPanel::apply(const juce::var& data)
{
    // The layout's wish is kept apart from the mode. If the layout asks for MPE while the mode is
    // off, the plain keyboard stays; once the mode turns on, the next apply() sees true against
    // false and rebuilds.
    mpeWanted = (bool)readKey(data, MPEKeyboard);
    const bool wantMpe = mpeWanted && mpeOn;

    // Rebuilt only when the kind changes. A new keyboard starts without the layout's settings,
    // which the rest of this method then gives it.
    if (wantMpe != showsMpeKeyboard())
        makeKeyboard(wantMpe);

    defaultAppearance = (bool)readKey(data, DefaultAppearance);
    mpeStart = getIntPropertyWithDefault(data, MPEStartChannel);
    // The end channel is never below the start: a start of 5 with an end of 3 gives 5 to 5.
    mpeEnd = juce::jmax(mpeStart, getIntPropertyWithDefault(data, MPEEndChannel));

    if (keyboard == nullptr)
        return;

    keyboard->setDrawKeyImages((bool)readKey(data, CustomGraphics));
    keyboard->setKeyRange(getIntPropertyWithDefault(data, LowKey), getIntPropertyWithDefault(data, HiKey));
    keyboard->setKeyWidthInPixels((double)readKey(data, KeyWidth));
    keyboard->setShowOctaveLabels((bool)readKey(data, DisplayOctaveNumber));
    keyboard->setBlackKeyRatio((double)readKey(data, BlackKeyRatio));
    keyboard->setLatching((bool)readKey(data, ToggleMode));
    keyboard->setChannel(getIntPropertyWithDefault(data, MidiChannel));
    keyboard->setKeyStyle((bool)readKey(data, UseVectorGraphics), (bool)readKey(data, UseFlatStyle));

    const auto bg = getStyleColour(bgColour);

    // With a fully transparent background the key shadow and separator lines are made transparent
    // too, so they do not show up on their own.
    if (bg.getAlpha() == 0)
    {
        keyboardComponent->setColour(juce::MidiKeyboardComponent::shadowColourId, bg);
        keyboardComponent->setColour(juce::MidiKeyboardComponent::keySeparatorLineColourId, bg);
    }

    if (auto* mpeKeyboard = dynamic_cast<runa::MPEKeyboard*>(keyboardComponent))
    {
        mpeKeyboard->setColour(runa::MPEKeyboard::bgColour, bg);
        mpeKeyboard->setColour(runa::MPEKeyboard::keyOnColour, getStyleColour(itemColour1));
        mpeKeyboard->setColour(runa::MPEKeyboard::waveColour, getStyleColour(itemColour2));
        mpeKeyboard->setColour(runa::MPEKeyboard::dragColour, getStyleColour(itemColour3));
        mpeKeyboard->setChannelRange(mpeStart, mpeEnd);
    }

    if (keyboard->drawsFlatKeys())
    {
        // The cast gives null for other look and feel classes, which are then left alone. The
        // colour names shift by one: the panel's itemColour1 becomes overColour, itemColour2
        // becomes itemColour1, and itemColour3 becomes activityColour.
        if (auto* laf = dynamic_cast<CustomKeyboardLookAndFeelBase*>(&keyboardComponent->getLookAndFeel()))
        {
            laf->bgColour = bg;
            laf->overColour = getStyleColour(itemColour1);
            laf->itemColour1 = getStyleColour(itemColour2);
            laf->activityColour = getStyleColour(itemColour3);
        }
    }

    keyboardComponent->repaint();
}

void MidiKeyboardPanel::fromDynamicObject(const juce::var& data)
{
    // The base class takes the data first, since apply() reads the style colours.
    FloatingTileContent::fromDynamicObject(data);
    // An object in a var is shared by reference, so it is cloned to keep later changes by the
    // caller out of the stored layout. Anything but an object clears it, and handleAsyncUpdate()
    // then does nothing.
    lastLayout = data.isObject() ? data.clone() : juce::var();
    apply(data);
    resized();
}

juce::var MidiKeyboardPanel::toDynamicObject() const
{
    auto object = FloatingTileContent::toDynamicObject();

    // every key is written, defaults too
    if (keyboard == nullptr)
    {
        for (auto index :
             {KeyWidth, DisplayOctaveNumber, LowKey, HiKey, CustomGraphics, DefaultAppearance, BlackKeyRatio,
              ToggleMode, MidiChannel, UseVectorGraphics, UseFlatStyle, MPEKeyboard, MPEStartChannel, MPEEndChannel})
            storePropertyInObject(object, index, getDefaultProperty(index), {});

        return object;
    }

    storePropertyInObject(object, KeyWidth, (double)keyboard->getKeyWidthInPixels(), {});
    storePropertyInObject(object, DisplayOctaveNumber, keyboard->showsOctaveLabels(), {});
    storePropertyInObject(object, LowKey, keyboard->getFirstKey(), {});
    storePropertyInObject(object, HiKey, keyboard->getLastKey(), {});
    storePropertyInObject(object, CustomGraphics, keyboard->drawsKeyImages(), {});
    storePropertyInObject(object, DefaultAppearance, defaultAppearance, {});
    storePropertyInObject(object, BlackKeyRatio, keyboard->getBlackKeyRatio(), {});
    storePropertyInObject(object, ToggleMode, keyboard->isLatching(), {});
    storePropertyInObject(object, MidiChannel, keyboard->getChannel(), {});
    storePropertyInObject(object, UseVectorGraphics, keyboard->drawsVectorKeys(), {});
    storePropertyInObject(object, UseFlatStyle, keyboard->drawsFlatKeys(), {});
    // Saves what the layout asked for, not what is showing, so a layout stored while MPE mode is
    // off still asks for the MPE keyboard.
    storePropertyInObject(object, MPEKeyboard, mpeWanted, {});
    storePropertyInObject(object, MPEStartChannel, mpeStart, {});
    storePropertyInObject(object, MPEEndChannel, mpeEnd, {});
    return object;
}

juce::var MidiKeyboardPanel::getDefaultProperty(int index) const
{
    switch (index)
    {
    case CustomGraphics:
        return false;
    case KeyWidth:
        return 14;
    case LowKey:
        return 9;
    case HiKey:
        return 127;
    case BlackKeyRatio:
        return 0.7;
    case DefaultAppearance:
        return true;
    case DisplayOctaveNumber:
        return false;
    case ToggleMode:
        return false;
    case MidiChannel:
        return 1;
    case MPEKeyboard:
        return false;
    case MPEStartChannel:
        return 2;
    case MPEEndChannel:
        return 16;
    case UseVectorGraphics:
        return true;
    case UseFlatStyle:
        return false;
    default:
        // Lower indices belong to the base class; an index past the last keyboard property gives a
        // void var.
        return index < numBaseProperties ? FloatingTileContent::getDefaultProperty(index) : juce::var();
    }
}

juce::Identifier MidiKeyboardPanel::getDefaultablePropertyId(int index) const
{
    // The order must match KeyboardProperty, because the index minus numBaseProperties selects the
    // entry: LowKey is the third enum value, giving keys[2]. A property added in only one of the
    // two places shifts the names or reads past the table.
    static const char* const keys[] = {
        "CustomGraphics",      "KeyWidth",    "LowKey",      "HiKey",       "BlackKeyRatio",   "DefaultAppearance",
        "DisplayOctaveNumber", "ToggleMode",  "MidiChannel", "MPEKeyboard", "MPEStartChannel", "MPEEndChannel",
        "UseVectorGraphics",   "UseFlatStyle"};

    if (index >= numBaseProperties && index < numKeyboardProperties)
        return keys[index - numBaseProperties];

    return index < numBaseProperties ? FloatingTileContent::getDefaultablePropertyId(index) : juce::Identifier();
}

void MidiKeyboardPanel::onMpeModeChange(bool isEnabled)
{
    // The flag changes at once but the rebuild waits for the message loop. Several changes before
    // then are merged into one update, which uses the last value.
    mpeOn = isEnabled;
    updater.triggerAsyncUpdate();
}

void MidiKeyboardPanel::Updater::handleAsyncUpdate()
{
    if (parent.lastLayout.isObject())
    {
        parent.apply(parent.lastLayout);
        parent.resized();
    }
}

void MidiKeyboardPanel::paint(juce::Graphics& g)
{
    g.fillAll(getStyleColour(bgColour));
}

void MidiKeyboardPanel::resized()
{
    if (keyboardComponent == nullptr)
        return;

    if (showsMpeKeyboard() || !defaultAppearance)
    {
        keyboardComponent->setBounds(getLocalBounds());
        return;
    }

    // The default look is capped in width and centred: a panel 1000 wide gives a keyboard of 868
    // at x 66, one 600 wide gives 600 at x 0.
    const auto w = juce::jmin(getWidth(), maxDefaultWidth);
    keyboardComponent->setBounds((getWidth() - w) / 2, 0, w, defaultHeight);
}

} // namespace runa
