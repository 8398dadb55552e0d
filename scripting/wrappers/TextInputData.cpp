/*
 * Runs a one-shot text input: show() creates and fills a text editor in a parent component, and
 * finish() takes it away and hands the result to the script callback. The editor reports to a
 * shared Forwarder rather than to the input itself, so its listener can outlive the input. The
 * done flag lets only the first ending event count and keeps show() from reopening a finished
 * input.
 */
#include "scripting/wrappers/TextInputData.h"

#include "core/util/StoredNumber.h"
#include "frontend/MainController.h"
#include "resources/dialogs/DialogUtilities.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "scripting/objects/WeakCallbackHolder.h"
#include "weavenet/node/NodeBase.h"

namespace runa
{

TextInputData::TextInputData(ProcessorWithScriptingContent* p) : processor(p), forwarder(std::make_shared<Forwarder>())
{
    forwarder->owner = this;
}

TextInputData::~TextInputData()
{
    // Cleared before anything else, so that an editor callback arriving from here on finds no
    // owner and does not reach finish().
    forwarder->owner = nullptr;

    if (editor == nullptr)
        return;

    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm != nullptr && !mm->isThisTheMessageThread())
    {
        // the script thread may hold lock 1 here: never wait for the message thread
        std::shared_ptr<juce::TextEditor> orphan(editor.release());
        // The lambda holds the editor and its listener, so both still exist when the message
        // thread detaches one from the other.
        auto f = forwarder;
        juce::MessageManager::callAsync([orphan, f]() { orphan->removeListener(f.get()); });
    }

    editor = nullptr;
    done = true;
    properties = juce::var();
}

void TextInputData::show(juce::Component* parent)
{
    if (done || parent == nullptr)
        return;

    editor = std::make_unique<juce::TextEditor>();
    parent->addAndMakeVisible(editor.get());
    editor->addListener(forwarder.get());

    auto get = [this](const char* id, const juce::var& def) { return properties.getProperty(id, def); };
    auto colour = [&](const char* id, juce::int64 def)
    {
        // The explicit lookup lets a stored 0 count as a colour; only a missing property takes the
        // default. Defaults are 64-bit because 0x88000000 does not fit a signed 32-bit integer.
        const auto v = properties.getDynamicObject() != nullptr && properties.getDynamicObject()->hasProperty(id)
                           ? weavenet::parseIntFromVar(get(id, {}))
                           : def;
        return juce::Colour(static_cast<juce::uint32>(v));
    };

    const int x = StoredNumber::toInt(get("x", 0));
    const int y = StoredNumber::toInt(get("y", 0));
    const int w = StoredNumber::toInt(get("width", 0));
    const int h = StoredNumber::toInt(get("height", 0));

    // Unless both sizes are positive, the editor becomes a centred strip across the parent: a 300
    // by 100 parent gives (0, 40, 300, 20).
    if (w > 0 && h > 0)
        editor->setBounds(x, y, w, h);
    else
        editor->setBounds(parent->getLocalBounds().withSizeKeepingCentre(parent->getWidth(), 20));

    editor->setColour(juce::TextEditor::backgroundColourId, colour("bgColour", 0x88000000));
    editor->setColour(juce::TextEditor::highlightColourId, colour("itemColour", 0).withMultipliedAlpha(0.5f));
    editor->setColour(juce::TextEditor::textColourId, colour("textColour", 0xaaffffff));
    editor->setColour(juce::CaretComponent::caretColourId, colour("textColour", 0xaaffffff));
    editor->setColour(juce::TextEditor::highlightedTextColourId, juce::Colour(0xff000000));
    editor->setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0x00000000));

    const auto fontName = get("fontName", "").toString();
    const auto fontSize = static_cast<float>(static_cast<double>(get("fontSize", 13.0)));
    auto* mc = processor != nullptr ? processor->getMainController() : nullptr;

    // A font known to the main controller wins over a system font of that name. With an empty name
    // fontSize has no effect and the bold font at 14 is used.
    if (fontName.isNotEmpty())
    {
        if (mc != nullptr && mc->getFont(fontName) != nullptr)
            font = mc->getFontFromString(fontName, fontSize);
        else
            font = juce::Font(fontName, get("fontStyle", "plain").toString(), fontSize);
    }
    else
        font = getCurrentBoldFont(14.0f);

    // A TextEditor applies its font and text colour to text added afterwards, so both are set
    // before setText().
    editor->setFont(font);
    editor->setBorder(juce::BorderSize<int>(0));
    editor->setJustification(justification);

    const auto text = get("text", juce::var::undefined());

    if (!text.isUndefined())
        editor->setText(text.toString(), false);

    editor->selectAll();
    editor->grabKeyboardFocus();
}

void TextInputData::finish(bool ok)
{
    if (done || editor == nullptr)
        return;

    // Set before the editor is removed, since a loss of focus during removal could otherwise end
    // the input a second time.
    done = true;
    juce::var args[2] = {ok, editor->getText()};

    // the editor may be mid-callback: take it out now, delete it after
    editor->removeListener(forwarder.get());

    if (auto* p = editor->getParentComponent())
        p->removeChildComponent(editor.get());

    // Shared because callAsync() needs a copyable function. The empty lambda only keeps the editor
    // alive until the message loop gets to it, after the current editor callback has returned.
    std::shared_ptr<juce::TextEditor> old(editor.release());
    juce::MessageManager::callAsync([old]() {});

    if (callback != nullptr && static_cast<bool>(*callback))
        callback->call(args, 2);

    properties = juce::var();
}

} // namespace runa
