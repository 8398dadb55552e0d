/*
 * Subscribes to the event logger of a state on construction and appends each message it receives
 * as a type and text pair, so the queries read one list in arrival order.
 */
#pragma once

// Records what a dialog state logs, for the action and task tests.

#include "dialogs/State.h"

namespace runa::multipage::test
{

struct EventRecorder
{
    explicit EventRecorder(State& s) { s.eventLogger.addListener(*this, record, false); }

    static void record(EventRecorder& r, MessageType t, const juce::String& text) { r.lines.add({t, text}); }

    juce::StringArray texts(MessageType t) const
    {
        juce::StringArray list;

        for (const auto& [type, text] : lines)
            if (type == t)
                list.add(text);

        return list;
    }

    juce::StringArray all() const
    {
        juce::StringArray list;

        for (const auto& l : lines)
            list.add(l.second);

        return list;
    }

    // Matches a whole line with its case, since StringArray::contains compares complete strings
    // and not parts of them.
    bool contains(const juce::String& text) const { return all().contains(text); }

    juce::Array<std::pair<MessageType, juce::String>> lines;
    JUCE_DECLARE_WEAK_REFERENCEABLE(EventRecorder)
};

} // namespace runa::multipage::test
