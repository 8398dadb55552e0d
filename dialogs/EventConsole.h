#pragma once

#include "dialogs/State.h"
#include "ui/laf/ScrollbarFader.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace runa::multipage
{

/** The state's log and event messages in a read-only code editor, one line
    per message; a Clear message empties it. */
class EventConsole : public juce::Component
{
public:
    /** The editor with "Clear console" in front of its context menu. */
    class ConsoleEditor : public juce::CodeEditorComponent
    {
    public:
        static constexpr int ClearConsoleItem = 90001;

        ConsoleEditor(juce::CodeDocument& d, EventConsole& owner);

        void addPopupMenuItems(juce::PopupMenu& menu, const juce::MouseEvent* e) override;
        void performPopupMenuAction(int menuItemID) override;

    private:
        EventConsole& console;
    };

    explicit EventConsole(State& s);
    ~EventConsole() override;

    void resized() override;

    /** Empties this console only. */
    void clear();

    juce::CodeDocument document;
    ConsoleEditor editor;

private:
    void onMessage(MessageType t, const juce::String& text);

    State::Ptr state;
    ScrollbarFader fader;

    JUCE_DECLARE_WEAK_REFERENCEABLE(EventConsole)
};

} // namespace runa::multipage
