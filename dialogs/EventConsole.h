#pragma once

#include "dialogs/State.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace runa::multipage
{

/** The state's log and event messages in a read-only console; a Clear
    message empties it. */
class EventConsole : public juce::Component
{
public:
    explicit EventConsole(State& s);
    ~EventConsole() override;

    void resized() override;

    juce::CodeDocument doc;
    juce::CodeEditorComponent console;

private:
    void onMessage(MessageType t, const juce::String& text);

    State::Ptr state;

    JUCE_DECLARE_WEAK_REFERENCEABLE(EventConsole)
};

} // namespace runa::multipage
