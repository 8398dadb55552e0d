#include "dialogs/EventConsole.h"

namespace runa::multipage
{

EventConsole::ConsoleEditor::ConsoleEditor(juce::CodeDocument& d, EventConsole& owner)
    : CodeEditorComponent(d, nullptr), console(owner)
{
}

void EventConsole::ConsoleEditor::addPopupMenuItems(juce::PopupMenu& menu, const juce::MouseEvent* e)
{
    menu.addItem(ClearConsoleItem, "Clear console");
    CodeEditorComponent::addPopupMenuItems(menu, e);
}

void EventConsole::ConsoleEditor::performPopupMenuAction(int menuItemID)
{
    if (menuItemID == ClearConsoleItem)
        console.clear();
    else
        CodeEditorComponent::performPopupMenuAction(menuItemID);
}

//==============================================================================

EventConsole::EventConsole(State& s) : editor(document, *this), state(&s)
{
    editor.setFont(juce::Font("Consolas", 14.0f, juce::Font::plain));
    editor.setLineNumbersShown(false);
    editor.setColour(juce::CodeEditorComponent::backgroundColourId, juce::Colour(0xff161616));
    editor.setColour(juce::CodeEditorComponent::defaultTextColourId, juce::Colour(0xff999999));
    editor.setColour(juce::CodeEditorComponent::highlightColourId, juce::Colours::white.withAlpha(0.3f));
    editor.setReadOnly(true);

    for (int i = 0; i < editor.getNumChildComponents(); ++i)
        if (auto* bar = dynamic_cast<juce::ScrollBar*>(editor.getChildComponent(i)))
            fader.addScrollBarToAnimate(*bar);

    setName("Console");
    document.getUndoManager().setMaxNumberOfStoredUnits(0, 0);
    addAndMakeVisible(editor);

    state->eventLogger.addListener(
        *this, [](EventConsole& c, MessageType t, const juce::String& text) { c.onMessage(t, text); }, true);
}

EventConsole::~EventConsole()
{
    state->eventLogger.removeListener(this);
    masterReference.clear();
}

void EventConsole::clear()
{
    document.replaceAllContent({});
}

void EventConsole::onMessage(MessageType t, const juce::String& text)
{
    if (t == MessageType::Clear)
    {
        clear();
        return;
    }

    document.insertText(document.getNumCharacters(), "\n" + text);
    editor.moveCaretToEnd(false);
    editor.scrollToKeepCaretOnScreen();
}

void EventConsole::resized()
{
    editor.setBounds(getLocalBounds());
}

} // namespace runa::multipage
