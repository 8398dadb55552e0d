/*
 * Turns JSON text into a live dialog and lets a test read it back. makePage wraps an array of
 * elements into a one-page document and passes it to makeDialog, which parses it, builds a new
 * State and a Dialog on it, then styles and shows the page. find and value look into the result,
 * so one of the two must have run first.
 */
#pragma once

// A dialog built from a JSON text with its own state, for element tests.

#include "dialogs/Dialog.h"
#include "dialogs/Factory.h"
#include "tests/core/threads/MessageLoopHelpers.h"

#include <gtest/gtest.h>

#include <functional>

namespace runa::multipage::test
{

inline void runMessages(int ms)
{
    runa::test::runMessageLoopFor(ms);
}

/** Runs the message loop until done() holds or timeoutMs have passed; false on the timeout. */
inline bool runMessagesUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    return runa::test::runMessageLoopUntil(done, timeoutMs);
}

inline Asset::Ptr textAsset(const juce::String& id, const juce::String& text)
{
    Asset::Ptr a = new Asset();
    a->type = static_cast<int>(Asset::Type::Text);
    a->id = id;
    // The count leaves out the terminating zero, so the asset holds just the characters.
    a->data.append(text.toRawUTF8(), text.getNumBytesAsUTF8());
    return a;
}

class DialogFixture : public ::testing::Test
{
protected:
    /** One "List" page holding the elements (a JSON array text). */
    Dialog& makePage(const juce::String& elements, const juce::String& globalState = "{}",
                     const juce::String& sheet = "Dark", const juce::String& style = {})
    {
        auto layout = juce::JSON::parse("{}");
        layout.getDynamicObject()->setProperty("StyleSheet", sheet);
        layout.getDynamicObject()->setProperty("Style", style);
        return makeDialog(R"({"LayoutData": )" + juce::JSON::toString(layout, true) +
                              R"(, "Children": [{"Type": "List", "Children": )" + elements + "}]}",
                          globalState);
    }

    Dialog& makeDialog(const juce::String& json, const juce::String& globalState = "{}")
    {
        // The old dialog was built on the old State, so it goes before state is reassigned.
        dialog = nullptr;
        doc = juce::JSON::parse(json);
        state = new State(doc);
        // Set before the dialog exists, so that its elements find these values already stored.
        state->globalState = juce::JSON::parse(globalState);
        dialog = std::make_unique<Dialog>(doc, *state, true);
        dialog->setSize(800, 600);
        dialog->applyStyle();
        dialog->refreshCurrentPage();
        return *dialog;
    }

    // Null when the id is unknown as well as when the element is not a T.
    template <typename T>
    T* find(const juce::String& id) const
    {
        return dynamic_cast<T*>(dialog->findPageBaseForID(id));
    }

    juce::var value(const juce::String& id) const { return state->globalState[juce::Identifier(id)]; }

    void TearDown() override { dialog = nullptr; }

    juce::var doc;
    State::Ptr state;
    std::unique_ptr<Dialog> dialog;
};

} // namespace runa::multipage::test
