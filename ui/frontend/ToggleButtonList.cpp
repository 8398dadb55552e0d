/*
 * Keeps a column of toggle buttons built from a list of names and passes their clicks and the
 * timer ticks on to a single listener. rebuildButtons() replaces the whole set and sizes the list
 * to it, while resized() stacks the rows. The list registers itself with each button, so a click
 * comes back here and goes out as the button's index.
 */
#include "ui/frontend/ToggleButtonList.h"

namespace runa
{

ToggleButtonList::Listener::~Listener() = default;

ToggleButtonList::ToggleButtonList(const juce::StringArray& names, Listener* l) : listener(l)
{
    setLookAndFeel(&laf);
    setSize(250, 20);
    rebuildButtons(names);
}

ToggleButtonList::~ToggleButtonList()
{
    stopTimer();
    removeAllChildren();
    buttons.clear();
    setLookAndFeel(nullptr);
}

void ToggleButtonList::rebuildButtons(const juce::StringArray& names)
{
    removeAllChildren();
    buttons.clear();

    for (const auto& name : names)
    {
        auto* b = buttons.add(new juce::ToggleButton(name));
        addAndMakeVisible(b);
        b->setColour(juce::ToggleButton::textColourId, juce::Colours::white);
        b->setSize(250, 26);
        b->addListener(this);
    }

    // Each row counts its 26 px plus the 2 px gap of resized(), so three names give 84 px. The
    // explicit resized() places the new buttons even when the size is unchanged and setSize()
    // triggers no layout.
    setSize(getWidth(), 28 * buttons.size());
    resized();
}

void ToggleButtonList::setToggleAt(int index, bool value, juce::NotificationType notification)
{
    if (auto* b = buttons[index])
        b->setToggleState(value, notification);
}

void ToggleButtonList::setTextColour(juce::Colour c)
{
    laf.textColour = c;

    for (auto* b : buttons)
        b->setColour(juce::ToggleButton::textColourId, c);

    repaint();
}

void ToggleButtonList::setFont(const juce::Font& f)
{
    laf.f = f;
    repaint();
}

void ToggleButtonList::resized()
{
    int y = 0;

    for (auto* b : buttons)
    {
        b->setBounds(0, y, getWidth(), b->getHeight());
        y = b->getBottom() + 2;
    }
}

void ToggleButtonList::buttonClicked(juce::Button* b)
{
    const auto index = buttons.indexOf(dynamic_cast<juce::ToggleButton*>(b));

    if (listener != nullptr)
        listener->onToggleClicked(this, index, b->getToggleState());
}

void ToggleButtonList::timerCallback()
{
    if (listener != nullptr)
        listener->onPeriodicCheck(this);
}

} // namespace runa
