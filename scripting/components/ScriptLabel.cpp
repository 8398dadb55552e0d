/*
 * Keeps a text component's `text` property and its stored value equal. setValue() is where the two
 * meet: script calls, changes of the `text` property and restored trees pass through it, and it
 * writes the property, then the value, then asks for an asynchronous update. The constructor needs
 * its order: property ids first, then their defaults, then the deactivations, and last the
 * starting text copied into the value.
 */
#include "scripting/components/ScriptLabel.h"

#include "scripting/wrappers/LabelWrapper.h"

namespace runa
{

namespace script_label_cpp
{

// Adapter between the script call and the method. The cast is unchecked and relies on the
// ScriptLabel constructor registering this function on its own object.
juce::var setEditable(ApiClass* o, juce::var v)
{
    static_cast<ScriptingApi::Content::ScriptLabel*>(o)->setEditable(static_cast<bool>(v));
    return {};
}

} // namespace script_label_cpp

ScriptingApi::Content::ScriptLabel::ScriptLabel(ProcessorWithScriptingContent* p, Content* c, const juce::Identifier& n,
                                                int xPos, int yPos, int w, int h)
    : ScriptComponent(p, c, n)
{
    // The names stand in the order of the Properties enum, because getPropertyOptions() compares
    // getIndexOf(id) with those enumerators. A new property goes to the same place in both.
    for (const auto* id : {"fontName", "fontSize", "fontStyle", "alignment", "editable", "multiline", "updateEachKey"})
        addPropertyId(id);

    // A width or height of zero or less falls back to 128 x 28. The text starts as the component's
    // own name. Colours are widened to 64 bits, so 0xFFFFFFFF stays the positive number
    // 4294967295.
    const std::pair<int, juce::var> defaults[] = {{ScriptComponent::x, xPos},
                                                  {ScriptComponent::y, yPos},
                                                  {ScriptComponent::width, w > 0 ? w : 128},
                                                  {ScriptComponent::height, h > 0 ? h : 28},
                                                  {ScriptComponent::saveInPreset, false},
                                                  {ScriptComponent::text, n.toString()},
                                                  {ScriptComponent::bgColour, static_cast<juce::int64>(0)},
                                                  {ScriptComponent::itemColour, static_cast<juce::int64>(0)},
                                                  {ScriptComponent::textColour, static_cast<juce::int64>(0xFFFFFFFF)},
                                                  {fontStyle, "plain"},
                                                  {fontSize, 13.0},
                                                  {fontName, "Arial"},
                                                  {alignment, "centred"},
                                                  {editable, true},
                                                  {multiline, false},
                                                  {updateEachKey, false}};

    for (const auto& [index, v] : defaults)
        setDefaultValue(index, v);

    // Called from the constructor, so this class's version runs even if a subclass overrides it.
    applyTypeDeactivations();
    initPropertyFromTreeOrDefault(ScriptComponent::text);
    // Without this copy getValue() would not return the starting text until the first setValue().
    setValueUnchecked(getPropertyValueAt(ScriptComponent::text));

    addFunction(RUNA_API_NAME("setEditable"), script_label_cpp::setEditable);
}

ScriptingApi::Content::ScriptLabel::~ScriptLabel()
{
    // Weak references turn null here, before the base class is torn down.
    masterReference.clear();
}

void ScriptingApi::Content::ScriptLabel::applyTypeDeactivations()
{
    ScriptComponent::applyTypeDeactivations();

    // Added to what the base class deactivates: a text has no range.
    for (int index : {static_cast<int>(ScriptComponent::defaultValue), static_cast<int>(ScriptComponent::min),
                      static_cast<int>(ScriptComponent::max), static_cast<int>(ScriptComponent::automationID)})
        deactivate(getIdFor(index));
}

juce::var ScriptingApi::Content::ScriptLabel::getValue() const
{
    // the guarded copy: the message thread reads it while a script sets the text
    return ScriptComponent::getValue();
}

void ScriptingApi::Content::ScriptLabel::setValue(const juce::var& newValue)
{
    // A number is dropped, not converted: setValue(12) leaves the text as it was.
    if (!newValue.isString())
        return;

    // Must not go through setPropertyChecked(), which calls setValue() for `text` and would
    // recurse without end.
    setPropertyValueAt(ScriptComponent::text, newValue, false);
    setValueUnchecked(newValue);
    triggerAsyncUpdate();
}

void ScriptingApi::Content::ScriptLabel::setPropertyChecked(const juce::Identifier& id, const juce::var& newValue,
                                                            bool notify)
{
    // Converted to a string first, as setValue() would ignore the number 12 but takes "12". This
    // keeps the value in step when the text is changed as a property.
    if (getIndexOf(id) == ScriptComponent::text)
        setValue(newValue.toString());

    ScriptComponent::setPropertyChecked(id, newValue, notify);
}

juce::StringArray ScriptingApi::Content::ScriptLabel::getPropertyOptions(const juce::Identifier& id) const
{
    switch (getIndexOf(id))
    {
    case fontName:
        return {"Default", "Oxygen", "Source Code Pro"};
    case fontStyle:
    {
        // The styles depend on the fonts installed on the machine; "Password" is an extra entry on
        // top of them.
        auto styles = juce::Font("Arial", 13.0f, juce::Font::plain).getAvailableStyles();
        styles.add("Password");
        return styles;
    }
    case alignment:
        return {"left",          "right",   "top",      "bottom",     "centred",    "centredTop",
                "centredBottom", "topLeft", "topRight", "bottomLeft", "bottomRight"};
    default:
        return ScriptComponent::getPropertyOptions(id);
    }
}

bool ScriptingApi::Content::ScriptLabel::acceptsClicks() const
{
    // Both must hold: a disabled label takes no clicks even when it is editable.
    return static_cast<bool>(getPropertyValueAt(editable)) &&
           static_cast<bool>(getPropertyValueAt(ScriptComponent::enabled));
}

juce::ValueTree ScriptingApi::Content::ScriptLabel::exportAsValueTree() const
{
    auto v = ScriptComponent::exportAsValueTree();
    v.setProperty("value", getValue().toString(), nullptr);
    return v;
}

void ScriptingApi::Content::ScriptLabel::restoreFromValueTree(const juce::ValueTree& v)
{
    // A tree without "value" yields an empty string, which clears the text.
    setValue(v.getProperty("value", juce::String()).toString());
}

void ScriptingApi::Content::ScriptLabel::setEditable(bool shouldBeEditable)
{
    auto* c = getParentContent();

    // At other times the call leaves the property as it is and reports nothing.
    if (c != nullptr && c->isAllowedToCreateComponents())
        setPropertyValueAt(editable, shouldBeEditable, false);
}

ScriptCreatedComponentWrapper* ScriptingApi::Content::ScriptLabel::makeWrapper(ScriptContentComponent* content,
                                                                               int index)
{
    return new ScriptCreatedComponentWrappers::LabelWrapper(content, index);
}

} // namespace runa
