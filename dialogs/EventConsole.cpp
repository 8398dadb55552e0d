#include "dialogs/EventConsole.h"

namespace runa::multipage
{

EventConsole::EventConsole(State& s) : console(doc, nullptr), state(&s)
{
    console.setName("Console");
    console.setReadOnly(true);
    console.setLineNumbersShown(false);
    console.setFont(juce::Font("Consolas", 14.0f, juce::Font::plain));
    console.setColour(juce::CodeEditorComponent::backgroundColourId, juce::Colour(0xff161616));
    console.setColour(juce::CodeEditorComponent::defaultTextColourId, juce::Colour(0xffcccccc));
    console.setColour(juce::CaretComponent::caretColourId, juce::Colours::transparentBlack);
    addAndMakeVisible(console);

    state->eventLogger.addListener(
        *this, [](EventConsole& c, MessageType t, const juce::String& text) { c.onMessage(t, text); }, true);
}

EventConsole::~EventConsole()
{
    state->eventLogger.removeListener(this);
    masterReference.clear();
}

void EventConsole::onMessage(MessageType t, const juce::String& text)
{
    if (t == MessageType::Clear)
    {
        doc.replaceAllContent({});
        return;
    }

    doc.insertText(doc.getNumCharacters(), "\n" + text);
    console.scrollToLine(juce::jmax(0, doc.getNumLines() - console.getNumLinesOnScreen()));
}

void EventConsole::resized()
{
    console.setBounds(getLocalBounds());
}

} // namespace runa::multipage
