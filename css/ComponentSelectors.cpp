/*
 * Derives CSS selectors and pseudo-state flags from a JUCE component, and stores classes, id,
 * custom type and inline style text in its property set. The readers turn the component's C++ type
 * and properties into Selector values, which getSelectorsForComponent and getSelectorString
 * combine. The class, style and custom type writers change the property first and then drop the
 * component's cached sheet through the CSS root. The state lives in the component, so nothing is
 * kept here between calls.
 */
#include "css/ComponentSelectors.h"

#include "core/util/StoredNumber.h"
#include "css/CSSRootComponent.h"
#include "css/FlexboxComponent.h"
#include "css/FlexboxViewport.h"
#include "css/StyleSheetCollection.h"

namespace runa
{
namespace simple_css
{

namespace
{
juce::String withoutLeading(const juce::String& text, juce::juce_wchar c)
{
    return text.startsWithChar(c) ? text.substring(1) : text;
}

void clearCachedSheet(juce::Component& c)
{
    if (auto root = CSSRootComponent::find(&c))
        root->css.clearCache(&c);
}
} // namespace

// The first match wins, so "custom-type" counts only for a component that none of the C++ type
// checks claimed; on a juce::Button it has no effect.
Selector getTypeSelector(juce::Component& c)
{
    if (dynamic_cast<juce::Button*>(&c) != nullptr)
        return Selector(ElementType::Button);

    if (dynamic_cast<juce::ComboBox*>(&c) != nullptr)
        return Selector(ElementType::Select);

    if (dynamic_cast<juce::TextEditor*>(&c) != nullptr)
        return Selector(ElementType::TextInput);

    if (dynamic_cast<juce::TableListBox*>(&c) != nullptr)
        return Selector(ElementType::Table);

    if (dynamic_cast<juce::TableHeaderComponent*>(&c) != nullptr)
        return Selector(ElementType::TableHeader);

    if (dynamic_cast<juce::ProgressBar*>(&c) != nullptr)
        return Selector(ElementType::Progress);

    // A FlexboxComponent whose own selector is a class or an id is not answered here and goes on
    // to the later checks.
    if (auto* fc = dynamic_cast<FlexboxComponent*>(&c); fc != nullptr && fc->getSelector().type == SelectorType::Type)
        return fc->getSelector();

    if (auto* vp = dynamic_cast<FlexboxViewport*>(&c))
        return getTypeSelector(vp->getContent());

    if (auto* td = dynamic_cast<FlexboxComponent::SimpleTextDisplay*>(&c))
        return Selector(td->elementType);

    const auto& props = c.getProperties();

    if (props.contains("custom-type"))
        return Selector(props["custom-type"].toString());

    return Selector(ElementType::Div);
}

Selector getIdSelector(juce::Component& c)
{
    const auto id = c.getProperties()["id"].toString();

    if (id.isEmpty())
        return {};

    return Selector(SelectorType::ID, withoutLeading(id, '#'));
}

// A string property becomes one class even if it has spaces in it; several classes need an array
// property.
juce::Array<Selector> getClassSelectors(juce::Component& c)
{
    juce::Array<Selector> classes;
    const auto v = c.getProperties()["class"];

    if (v.isString())
        classes.add(Selector(SelectorType::Class, withoutLeading(v.toString(), '.')));
    else if (auto* a = v.getArray())
        for (const auto& element : *a)
            classes.add(Selector(SelectorType::Class, withoutLeading(element.toString(), '.')));

    return classes;
}

bool addSelectorToList(juce::Array<Selector>& list, const Selector& s)
{
    for (const auto& existing : list)
    {
        // a list holding "*" takes nothing more, and "*" joins only an empty list
        if (s.type == SelectorType::All || existing.type == SelectorType::All || existing == s)
            return false;
    }

    list.add(s);
    return true;
}

juce::Array<Selector> getSelectorsForComponent(juce::Component& c)
{
    juce::Array<Selector> list;

    if (auto t = getTypeSelector(c); t.type != SelectorType::None)
        addSelectorToList(list, t);

    for (const auto& cs : getClassSelectors(c))
        addSelectorToList(list, cs);

    if (auto id = getIdSelector(c); id.type != SelectorType::None)
        addSelectorToList(list, id);

    return list;
}

// Unlike getSelectorsForComponent, this puts the id before the classes and keeps repeated classes.
juce::String getSelectorString(juce::Component& c)
{
    juce::String s = getTypeSelector(c).toString();
    s << " " << getIdSelector(c).toString();

    for (const auto& cs : getClassSelectors(c))
        s << " " << cs.toString();

    return s;
}

void writeClassSelectors(juce::Component& c, const juce::Array<Selector>& classes, bool append)
{
    juce::Array<juce::var> names;

    if (append)
        if (auto* existing = c.getProperties()["class"].getArray())
            names.addArray(*existing);

    // toString is taken to start with a one-character marker, so ".big" is stored as "big".
    for (const auto& s : classes)
        names.add(s.toString().substring(1, 1000));

    c.getProperties().set("class", juce::var(names));
    clearCachedSheet(c);
}

// Of several ids the last one wins, and other kinds of selector are ignored. Without a class in
// the list the class property becomes an empty array, while without an id the old id stays.
void writeSelectorsToProperties(juce::Component& c, const juce::StringArray& selectors)
{
    juce::Array<Selector> classes;
    juce::String id;

    for (const auto& text : selectors)
    {
        const Selector s(text);

        if (s.type == SelectorType::Class)
            classes.add(s);
        else if (s.type == SelectorType::ID)
            id = s.name;
    }

    writeClassSelectors(c, classes, false);

    if (id.isNotEmpty())
        c.getProperties().set("id", id);
}

// An existing "style" property wins, even an empty one.
void writeInlineStyleDefault(juce::Component& c, const juce::String& css)
{
    if (c.getProperties().contains("style"))
        return;

    c.getProperties().set("style", css);
    clearCachedSheet(c);
}

// Nothing is put between the old and the new text, so the old text has to end its last declaration
// itself.
void appendInlineStyle(juce::Component& c, const juce::String& css)
{
    c.getProperties().set("style", c.getProperties()["style"].toString() + css);
    clearCachedSheet(c);
}

void invalidateCachedStyle(juce::Component& c)
{
    clearCachedSheet(c);
}

void setCustomType(juce::Component& c, const Selector& s)
{
    c.getProperties().set("custom-type", s.toString());
    clearCachedSheet(c);
}

void setManualPseudoState(juce::Component& c, int flags)
{
    c.getProperties().set("manualPseudoState", flags);
}

// The manual flags are the starting value and measured states are only added to them, so they can
// force a state on but not off. A disabled component returns before hover, active and focus are
// measured, yet keeps its checked, first and last flags.
int getPseudoState(juce::Component& c)
{
    const auto& props = c.getProperties();
    int state = StoredNumber::toInt(props["manualPseudoState"]);

    if (auto* b = dynamic_cast<juce::Button*>(&c); b != nullptr && b->getToggleState())
        state |= PseudoClassType::Checked;

    if (static_cast<bool>(props["first-child"]))
        state |= PseudoClassType::First;

    if (static_cast<bool>(props["last-child"]))
        state |= PseudoClassType::Last;

    if (!c.isEnabled())
        return state | PseudoClassType::Disabled;

    // Hover also counts the mouse over a child, while the pressed and focus tests below look at
    // this component alone.
    if (c.isMouseOverOrDragging(true) || c.isMouseOver(true))
        state |= PseudoClassType::Hover;

    if (c.isMouseButtonDown(false))
        state |= PseudoClassType::Active;

    if (c.hasKeyboardFocus(false))
        state |= PseudoClassType::Focus;

    return state;
}

} // namespace simple_css
} // namespace runa
