/*
 * Connects a MultilineLabel with its script component in both directions. Property changes arrive
 * in refreshWidget, and helpers turn the stored properties into font, colour and edit settings.
 * While all properties are being applied, font and colours are only marked as due, and
 * allPropertiesRefreshed sets them. User edits go the other way, from the label's commit or from a
 * ValueChecker polling the open editor, and both end in sendValue. The checker lives from
 * editorShown to editorHidden at the longest.
 */
#include "scripting/wrappers/LabelWrapper.h"

#include "css/ComponentSelectors.h"
#include "frontend/MainController.h"
#include "scripting/components/ScriptLabel.h"
#include "scripting/graphics/ScriptConversions.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "ui/frontend/MultilineLabel.h"

#include <utility>

namespace runa
{

using ScriptLabelType = ScriptingApi::Content::ScriptLabel;

// Starts from the text the editor already holds, so merely opening it sends nothing.
ScriptCreatedComponentWrappers::LabelWrapper::ValueChecker::ValueChecker(LabelWrapper& p, juce::TextEditor& e)
    : parent(p), lastText(e.getText()), editor(&e)
{
    startTimer(300);
}

// Compares once per tick: typing "a" and then "ab" between two ticks gives one send, of "ab". The
// text is remembered before it is sent, so the next tick finds no difference. A deleted editor
// reads as null and ends the check.
void ScriptCreatedComponentWrappers::LabelWrapper::ValueChecker::timerCallback()
{
    auto* e = editor.getComponent();

    if (e == nullptr || e->getText() == lastText)
        return;

    lastText = e->getText();
    parent.sendValue(lastText);
}

//==============================================================================
ScriptCreatedComponentWrappers::LabelWrapper::LabelWrapper(ScriptContentComponent* content, int i)
    : ScriptCreatedComponentWrapper(content, i)
{
    auto* sc = getScriptComponent();
    auto* l = new MultilineLabel(sc->getName().toString());
    l->addListener(this);

    // sheets style it as a label, not as the plain element JUCE labels map to
    simple_css::setCustomType(*l, simple_css::Selector(simple_css::ElementType::Label));
    setWidget(l);
    applyAllProperties();
    // Set without notification, otherwise showing the stored value would come back through
    // labelTextChanged as if the user had typed it.
    l->setText(sc->getValue().toString(), juce::dontSendNotification);
}

ScriptCreatedComponentWrappers::LabelWrapper::~LabelWrapper()
{
    // The checker holds a reference to this wrapper, so its timer has to end before the wrapper is
    // torn down.
    valueChecker = nullptr;

    if (auto* l = getLabel())
        l->removeListener(this);
}

MultilineLabel* ScriptCreatedComponentWrappers::LabelWrapper::getLabel() const
{
    return dynamic_cast<MultilineLabel*>(getComponent());
}

void ScriptCreatedComponentWrappers::LabelWrapper::sendValue(const juce::String& text)
{
    auto* sc = getScriptComponent();
    auto* p = getProcessor();

    if (sc == nullptr || p == nullptr)
        return;

    // Stores first and then passes on what the component now holds, so the callback gets the
    // stored value rather than the raw text.
    sc->setValue(text);
    p->controlCallback(sc, sc->getValue());
}

void ScriptCreatedComponentWrappers::LabelWrapper::refreshWidget(int i, const juce::var& v)
{
    // The base class sees only the shared properties; indices from numProperties up are handled
    // below alone.
    if (i < ScriptComponent::numProperties)
        ScriptCreatedComponentWrapper::refreshWidget(i, v);

    auto* l = getLabel();

    if (l == nullptr)
        return;

    switch (i)
    {
    case ScriptComponent::tooltip:
        l->setTooltip(v.toString());
        break;
    case ScriptComponent::bgColour:
    case ScriptComponent::itemColour:
    case ScriptComponent::itemColour2:
    case ScriptComponent::textColour:
        if (isApplyingAllProperties())
            coloursDue = true;
        else
            updateColours();
        break;
    case ScriptLabelType::fontName:
    case ScriptLabelType::fontSize:
    case ScriptLabelType::fontStyle:
    case ScriptLabelType::alignment:
        if (isApplyingAllProperties())
            fontDue = true;
        else
            updateFont();
        break;
    case ScriptLabelType::editable:
        updateEditable();
        break;
    case ScriptLabelType::multiline:
        l->setMultiline(static_cast<bool>(v));
        break;
    case ScriptLabelType::updateEachKey:
        // Read when an editor opens, so a change applies to the next editor and not to one already
        // open.
        updateEachKey = static_cast<bool>(v);
        break;
    default:
        break;
    }
}

void ScriptCreatedComponentWrappers::LabelWrapper::allPropertiesRefreshed()
{
    // The exchange clears the flag as it reads it, so a later pass that touches no colour does not
    // set them again.
    if (std::exchange(coloursDue, false))
        updateColours();

    if (std::exchange(fontDue, false))
        updateFont();
}

void ScriptCreatedComponentWrappers::LabelWrapper::refreshWidget()
{
    if (auto* l = getLabel())
        l->setTooltip(property(ScriptComponent::tooltip).toString());

    updateFont();
    updateColours();
    updateEditable();
}

// Only the exact style "Bold" counts for the built-in font, so "Bold Italic" comes out plain.
// Consolas and fonts from the controller ignore the style. Without a processor or controller the
// name goes straight to the system lookup.
juce::Font ScriptCreatedComponentWrappers::scriptFont(const ScriptCreatedComponentWrapper& w, const juce::String& name,
                                                      const juce::String& style, float size)
{
    if (name == "Oxygen" || name == "Default")
        return juce::Font(size, style == "Bold" ? juce::Font::bold : juce::Font::plain);

    if (name == "Source Code Pro")
        return juce::Font("Consolas", size, juce::Font::plain);

    auto* p = w.getProcessor();
    auto* mc = p != nullptr ? p->getMainController() : nullptr;

    if (auto typeface = mc != nullptr ? mc->getFont(name) : nullptr)
        return juce::Font(typeface).withHeight(size);

    return juce::Font(name, style, size);
}

void ScriptCreatedComponentWrappers::LabelWrapper::updateFont()
{
    auto* l = getLabel();

    if (l == nullptr)
        return;

    const auto name = property(ScriptLabelType::fontName).toString();
    const auto style = property(ScriptLabelType::fontStyle).toString();
    const auto size = static_cast<float>(static_cast<double>(property(ScriptLabelType::fontSize)));
    const auto font = scriptFont(*this, name, style, size);

    l->setFont(font);
    // "Password" travels as a font style but switches the hiding of the text; any other style
    // turns it off again.
    l->setPasswordMode(style == "Password");
    l->repaint();

    const auto justification = ScriptConversions::justificationFromVar(property(ScriptLabelType::alignment));
    // Editor and label hold their alignment separately, so both are set and the text keeps its
    // place when editing starts.
    l->setEditorJustification(justification.getFlags());
    l->setJustificationType(justification);
}

void ScriptCreatedComponentWrappers::LabelWrapper::updateColours()
{
    auto* l = getLabel();

    if (l == nullptr)
        return;

    auto colour = [this](int i) { return juce::Colour(ScriptConversions::colourFromVar(property(i))); };
    const auto text = colour(ScriptComponent::textColour);
    const auto bg = colour(ScriptComponent::bgColour);
    const auto item = colour(ScriptComponent::itemColour);

    l->setColour(juce::Label::textColourId, text);
    l->setColour(juce::Label::backgroundColourId, bg);
    // Editing uses the same background and text colours as display, so opening the editor does not
    // change the look.
    l->setColour(juce::Label::backgroundWhenEditingColourId, bg);
    l->setColour(juce::Label::textWhenEditingColourId, text);
    l->setColour(juce::TextEditor::highlightColourId, text);
    l->setColour(juce::TextEditor::highlightedTextColourId, text.contrasting(1.0f));
    l->setColour(juce::TextEditor::focusedOutlineColourId, item);
    l->setColour(juce::CaretComponent::caretColourId, text);
    l->setColour(juce::Label::outlineColourId, item);
}

void ScriptCreatedComponentWrappers::LabelWrapper::updateEditable()
{
    auto* l = getLabel();
    auto* sc = getScriptComponent();

    if (l == nullptr || sc == nullptr)
        return;

    const bool editable = static_cast<bool>(property(ScriptLabelType::editable));
    const bool multiline = static_cast<bool>(property(ScriptLabelType::multiline));

    l->setText(sc->getValue().toString(), juce::dontSendNotification);
    l->setInterceptsMouseClicks(editable, editable);
    // A single click opens the editor, and losing the focus commits the text instead of discarding
    // it.
    l->setEditable(editable, false, false);
    l->setMultiline(multiline);
}

void ScriptCreatedComponentWrappers::LabelWrapper::labelTextChanged(juce::Label* l)
{
    sendValue(l->getText());
}

void ScriptCreatedComponentWrappers::LabelWrapper::editorShown(juce::Label*, juce::TextEditor& editor)
{
    auto* sc = getScriptComponent();

    if ((sc != nullptr && sc->hasKeyPressCallback()) || updateEachKey)
        editor.addKeyListener(this);

    if (updateEachKey)
        valueChecker = std::make_unique<ValueChecker>(*this, editor);
}

void ScriptCreatedComponentWrappers::LabelWrapper::editorHidden(juce::Label*, juce::TextEditor& editor)
{
    // Removing a listener that was never added does nothing, so the condition from editorShown is
    // not repeated here.
    editor.removeKeyListener(this);
    valueChecker = nullptr;
}

void ScriptCreatedComponentWrappers::LabelWrapper::refreshWidgetValue(const juce::var& newValue)
{
    // JUCE's setText closes an open editor and drops its text, so a value arriving while the
    // checker runs would interrupt the typing.
    if (valueChecker == nullptr)
        if (auto* l = getLabel())
            l->setText(newValue.toString(), juce::dontSendNotification);
}

void ScriptCreatedComponentWrappers::LabelWrapper::focusGrabRequested()
{
    if (!static_cast<bool>(property(ScriptLabelType::editable)))
        return;

    // The lambda runs later from the message loop, when the label may already be deleted. The
    // pointer is then null and nothing happens; the wrapper itself is not captured.
    juce::Component::SafePointer<juce::Label> label(getLabel());

    juce::MessageManager::callAsync(
        [label]()
        {
            if (auto* l = label.getComponent())
            {
                l->showEditor();
                l->grabKeyboardFocus();
            }
        });
}

} // namespace runa
