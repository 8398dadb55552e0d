#pragma once

#include "scripting/api/Content.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

namespace runa
{

/** The modal text input of Content.showModalTextInput: a text editor in the
    parent widget that ends at return (ok), escape or loss of focus (not
    ok), whichever comes first; the script callback then gets [ok, text]
    once, on the script thread. */
class TextInputData : public ScriptingApi::Content::TextInputDataBase
{
public:
    explicit TextInputData(ProcessorWithScriptingContent* p);

    /** Off the message thread the editor is deleted later on the message
        thread; the callback is not called. */
    ~TextInputData() override;

    void show(juce::Component* parent) override;
    void finish(bool ok);

    juce::TextEditor* getEditor() const noexcept { return editor.get(); }

private:
    /** The editor's listener; forgets its input when the input goes. */
    struct Forwarder : public juce::TextEditor::Listener
    {
        void textEditorReturnKeyPressed(juce::TextEditor&) override { send(true); }
        void textEditorEscapeKeyPressed(juce::TextEditor&) override { send(false); }
        void textEditorFocusLost(juce::TextEditor&) override { send(false); }

        void send(bool ok)
        {
            if (auto* o = owner.load())
                o->finish(ok);
        }

        std::atomic<TextInputData*> owner{nullptr};
    };

    ProcessorWithScriptingContent* processor;
    std::shared_ptr<Forwarder> forwarder;
    std::unique_ptr<juce::TextEditor> editor;
    juce::Font font;
};

} // namespace runa
