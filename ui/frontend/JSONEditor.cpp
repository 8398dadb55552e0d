/*
 * Shows text in a code editor and, on F5 or Apply, parses it and passes the result to a callback
 * or, without one, to the edited panel. The constructors differ in where the text comes from and
 * whether it can be edited, and share init() to build the child components. Edits reach
 * textChanged() through the document listener and only change the status line; nothing is handed
 * on until apply() runs.
 */
#include "ui/frontend/JSONEditor.h"

#include "resources/dialogs/DialogUtilities.h"
#include "scripting/interpreter/DebugInformation.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/floating_tiles/FloatingTilePopup.h"
#include "ui/widgets/JavascriptTokeniser.h"

namespace runa
{

// A null panel gives an empty editor. If the panel is not a component, the cast yields null and
// apply() has no target unless a callback is set.
JSONEditor::JSONEditor(ObjectWithDefaultProperties* panel)
    : creationTime(juce::Time::getMillisecondCounter()), resizer(this, &constrainer)
{
    setName("JSON Editor");
    editedObject = panel;
    editedComponent = dynamic_cast<juce::Component*>(panel);
    init(panel != nullptr ? juce::JSON::toString(panel->toDynamicObject(), false, 8) : juce::String());
}

JSONEditor::JSONEditor(const juce::var& value)
    : creationTime(juce::Time::getMillisecondCounter()), resizer(this, &constrainer)
{
    // init() has to come first, as setEditable() uses the editor created there.
    init(juce::JSON::toString(value, false, 8));
    setEditable(false);
}

void JSONEditor::installAsValuePopup()
{
    DebugInformation::setValuePopupCreator([](const juce::var& value) -> juce::Component*
                                           { return new JSONEditor(value); });
}

JSONEditor::JSONEditor(const juce::String& text, std::unique_ptr<juce::CodeTokeniser> t)
    : creationTime(juce::Time::getMillisecondCounter()), resizer(this, &constrainer), tokeniser(std::move(t))
{
    setName("External Script Preview");
    init(text);
    setEditable(false);
}

JSONEditor::~JSONEditor()
{
    document.removeListener(this);
    applyButton.removeListener(this);
}

void JSONEditor::init(const juce::String& text)
{
    parseFunction = [](const juce::String& t, juce::var& v) { return juce::JSON::parse(t, v); };
    constrainer.setMinimumSize(200, 300);

    // The text goes in before the listener is added, so loading it does not count as an edit.
    // Clearing the undo history keeps undo from going back to the empty document.
    document.replaceAllContent(text);
    document.setSavePoint();
    document.clearUndoHistory();
    document.addListener(this);

    if (tokeniser == nullptr)
        tokeniser = std::make_unique<JavascriptTokeniser>();

    // The editor refers to the document and the tokeniser without owning them. Both are declared
    // before it in the class, so they are destroyed after it.
    editor = std::make_unique<juce::CodeEditorComponent>(document, tokeniser.get());
    editor->setColour(juce::CodeEditorComponent::backgroundColourId, juce::Colour(0xff262626));
    editor->setColour(juce::CodeEditorComponent::defaultTextColourId, juce::Colour(0xffcccccc));
    editor->setColour(juce::CodeEditorComponent::lineNumberTextId, juce::Colour(0xffcccccc));
    editor->setColour(juce::CodeEditorComponent::lineNumberBackgroundId, juce::Colour(0xff363636));
    editor->setColour(juce::CodeEditorComponent::highlightColourId, juce::Colour(0xff666666));
    editor->setColour(juce::CaretComponent::caretColourId, juce::Colour(0xffdddddd));
    editor->setColour(juce::ScrollBar::thumbColourId, juce::Colour(0x3dffffff));
    editor->setFont(juce::Font("Consolas", 17.0f, juce::Font::plain));

    // the tokeniser's colours are made for a light background
    auto scheme = tokeniser->getDefaultColourScheme();

    // Each colour moves 60 percent of the way to light grey: a black token's channels go from 0 to
    // about 122 (0.6 * 204), while its hue stays partly visible.
    for (auto& type : scheme.types)
        type.colour = type.colour.interpolatedWith(juce::Colour(0xffcccccc), 0.6f);

    editor->setColourScheme(scheme);
    addAndMakeVisible(*editor);

    statusLabel.setColour(juce::Label::backgroundColourId, juce::Colour(0xff363636));
    statusLabel.setColour(juce::Label::textColourId, juce::Colours::white);
    statusLabel.setFont(getCurrentBoldFont(14.0f));
    statusLabel.setEditable(false);
    addAndMakeVisible(statusLabel);

    applyButton.setButtonText("Apply");
    applyButton.setConnectedEdges(juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    applyButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xa2616161));
    applyButton.addListener(this);
    addAndMakeVisible(applyButton);

    // Added last so that it lies above the Apply button, whose bottom right corner it covers in
    // resized().
    addAndMakeVisible(resizer);
}

void JSONEditor::setEditable(bool shouldBeEditable)
{
    editor->setReadOnly(!shouldBeEditable);
}

void JSONEditor::setCallback(Callback f, bool shouldCloseAfterApply)
{
    callback = std::move(f);
    closeAfterApply = shouldCloseAfterApply;
}

// Replaces the JSON parser set by init(), for the callback path of apply() only. closeAfterApply
// is shared with setCallback(), so the later of the two calls decides it.
void JSONEditor::setParseFunction(ParseFunction f, bool shouldCloseAfterApply)
{
    parseFunction = std::move(f);
    closeAfterApply = shouldCloseAfterApply;
}

void JSONEditor::replaceContent(const juce::var& value)
{
    document.clearUndoHistory();
    document.replaceAllContent(juce::JSON::toString(value, false, 8));
}

void JSONEditor::textChanged()
{
    // Changes in the first second after construction leave the status line alone. The unsigned
    // subtraction also holds when the millisecond counter wraps: created at 4294967290 and now at
    // 10 gives 16.
    if (juce::Time::getMillisecondCounter() - creationTime < 1000)
        return;

    statusLabel.setColour(juce::Label::backgroundColourId, juce::Colour(0x22ff0000));
    statusLabel.setText("Press F5 or Apply to apply the changes", juce::dontSendNotification);
}

void JSONEditor::reportError(const juce::String& message)
{
    if (showError)
        showError(message);
    else
        showMessageWithIcon("JSON Parser Error", message, 3);
}

// The result tells whether there was a target, not whether the text was valid: a parse error is
// reported and still returns true, so F5 counts as handled.
bool JSONEditor::apply()
{
    const auto text = document.getAllContent();

    if (callback)
    {
        juce::var value;
        const auto r = parseFunction(text, value);

        if (r.failed())
        {
            reportError(r.getErrorMessage());
            return true;
        }

        callback(value);

        if (closeAfterApply)
        {
            // The editor may be deleted during the 200 ms delay, so the lambda holds a SafePointer
            // and not this. Outside a FloatingTilePopup nothing is closed.
            juce::Component::SafePointer<JSONEditor> safeThis(this);
            juce::Timer::callAfterDelay(200,
                                        [safeThis]
                                        {
                                            if (safeThis != nullptr)
                                                if (auto* popup =
                                                        safeThis->findParentComponentOfClass<FloatingTilePopup>())
                                                    popup->detachAndClose();
                                        });
        }

        return true;
    }

    // editedComponent is a SafePointer that becomes null when the panel is deleted. editedObject
    // is a plain pointer to the same object, so it may be used only after this check.
    if (editedComponent == nullptr || editedObject == nullptr)
        return false;

    juce::var value;
    const auto r = juce::JSON::parse(text, value);

    if (r.failed())
    {
        reportError(r.getErrorMessage());
        return true;
    }

    // Reached only after a successful parse, so malformed text leaves the panel as it was.
    editedObject->fromDynamicObject(value);

    // The surrounding tile's layout and buttons are refreshed as well, since the new properties
    // may affect them; a panel with another parent is just repainted.
    if (auto* tile = dynamic_cast<FloatingTile*>(editedComponent->getParentComponent()))
    {
        tile->refreshRootLayout();
        tile->refreshPinButton();
        tile->refreshFoldButton();
        tile->refreshMouseClickTarget();
        tile->resized();
    }

    editedComponent->repaint();
    return true;
}

void JSONEditor::resized()
{
    auto b = getLocalBounds();
    const auto barHeight = juce::jmin(24, b.getHeight());
    const auto buttonWidth = juce::jmin(50, b.getWidth());
    auto bar = b.removeFromBottom(barHeight);
    applyButton.setBounds(bar.removeFromRight(buttonWidth));
    statusLabel.setBounds(bar);
    editor->setBounds(b);
    resizer.setBounds(getWidth() - 12, getHeight() - 12, 12, 12);
}

bool JSONEditor::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::F5Key)
        return apply();

    return false;
}

void JSONEditor::buttonClicked(juce::Button*)
{
    apply();
}

} // namespace runa
