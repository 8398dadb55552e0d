/*
 * Shows script values as small components: a line of text, a named value that follows a callback,
 * or an array with one line per element. The base holds the value, its text and the click that
 * opens the JSON view. The live kinds run on a pooled UI timer, compare the fresh value with what
 * they show and repaint only when something moved. They size themselves again in their own
 * constructors, once the members their size depends on are ready.
 */
#include "ui/widgets/SimpleVarBody.h"

#include "frontend/MainController.h"
#include "modules/core/Processor.h"
#include "modules/doc/ProcessorHelpers.h"
#include "resources/dialogs/DialogUtilities.h"
#include "scripting/graphics/ScriptConversions.h"
#include "scripting/objects/DebugableObjectBase.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/frontend/JSONEditor.h"

namespace runa
{

//==============================================================================
juce::Font SimpleVarBody::codeFont()
{
    return juce::Font("Consolas", 14.0f, juce::Font::plain);
}

juce::Colour SimpleVarBody::white(float alpha)
{
    return juce::Colour(0xffffffff).withAlpha(juce::jlimit(0.0f, 1.0f, alpha));
}

bool SimpleVarBody::fade(float& level)
{
    // The clamp makes the last step land exactly on 0; from then on next equals level and callers
    // stop repainting.
    const float next = juce::jmax(0.0f, level - 0.05f);
    const bool changed = next != level;
    level = next;
    return changed;
}

SimpleVarBody::SimpleVarBody(const juce::var& v) : ComponentWithPreferredSize(this), value(v), text(textOf(v))
{
    // Virtual calls reach only this class while the base is being built, so this sets 128 by 32.
    // The bodies below with a computed size call setSize again themselves.
    setSize(getPreferredWidth(), getPreferredHeight());
}

juce::String SimpleVarBody::textOf(const juce::var& v)
{
    // A value that holds no object gives a null pointer here, the cast stays null and the plain
    // text is used.
    if (auto* d = dynamic_cast<DebugableObjectBase*>(v.getObject()))
        return d->debugValueText();

    return v.toString();
}

void SimpleVarBody::paint(juce::Graphics& g)
{
    g.setFont(getCurrentBoldFont(14.0f));
    g.setColour(white(0.5f));
    g.drawText(text, getLocalBounds(), juce::Justification::centred, true);
}

void SimpleVarBody::mouseDown(const juce::MouseEvent&)
{
    if (!value.isObject() && !value.isArray())
        return;

    auto* tile = findParentComponentOfClass<FloatingTile>();

    if (tile == nullptr)
        return;

    auto* editor = new JSONEditor(value);
    editor->setEditable(false);
    editor->setName("JSON Viewer");
    editor->setSize(600, 400);
    // The popup points at the middle of this body's bottom edge.
    tile->showComponentAsPopup(editor, this, {getWidth() / 2, getHeight()});
}

//==============================================================================
LiveUpdateVarBody::LiveUpdateVarBody(PooledUIUpdater* updater, const juce::Identifier& id_,
                                     const std::function<juce::var()>& f)
    : SimpleVarBody(f ? f() : juce::var()), SimpleTimer(updater), id(id_), valueFunction(f),
      displayType(displayTypeOf(id_))
{
    // The base has filled the text with the plain value; this replaces it with the form for the
    // display type, which the width below depends on.
    updateText();
    setSize(getPreferredWidth(), getPreferredHeight());
    start();
}

LiveUpdateVarBody::DisplayType LiveUpdateVarBody::displayTypeOf(const juce::Identifier& id)
{
    const auto s = id.toString();

    if (s == "colour")
        return DisplayType::Colour;

    if (s == "visible" || s == "enabled" || s == "on")
        return DisplayType::Toggle;

    return DisplayType::Text;
}

// For a toggle the text doubles as state: paint fills the box only when it reads "true". The text
// of a toggle or colour is not drawn.
void LiveUpdateVarBody::updateText()
{
    switch (displayType)
    {
    case DisplayType::Colour:
        text = "colour";
        break;
    case DisplayType::Toggle:
        text = static_cast<bool>(value) ? "true" : "";
        break;
    case DisplayType::Text:
        text = textOf(value);
        break;
    }
}

juce::String LiveUpdateVarBody::labelText() const
{
    juce::String s;

    if (!id.isNull() && id.toString().isNotEmpty())
        s << id.toString() << ": ";

    // An id "gain" with value 0.5 gives "gain: 0.5", while "enabled" gives just "enabled: "
    // because its box shows the state.
    if (displayType == DisplayType::Text)
        s << text;

    return s;
}

int LiveUpdateVarBody::getPreferredWidth() const
{
    return codeFont().getStringWidth(labelText()) + 35;
}

void LiveUpdateVarBody::timerCallback()
{
    if (valueFunction)
    {
        const auto v = valueFunction();

        if (!(v == value))
        {
            flashLevel = 1.0f;
            repaintFlag = true;
            value = v;
            updateText();

            // Only growth asks for a new layout; a shorter text keeps the present width, so a
            // value of varying length does not keep moving its neighbours.
            if (getWidth() < getPreferredWidth())
                updateOutermostSize();
        }
    }

    // The fade stands first because || would skip it while repaintFlag is set, and the level would
    // miss a step.
    if (fade(flashLevel) || repaintFlag)
    {
        repaintFlag = false;
        repaint();
    }
}

void LiveUpdateVarBody::paint(juce::Graphics& g)
{
    const float a = juce::jlimit(0.0f, 1.0f, flashLevel * 0.5f + 0.5f);
    // At the usual height of 32 the inner area is 16 high, so the corner radius of 8 makes a pill.
    const juce::Rectangle<float> inner(6.0f, 8.0f, (float)juce::jmax(0, getWidth() - 12),
                                       (float)juce::jmax(0, getHeight() - 16));

    g.setColour(juce::Colour(0xff000000).withAlpha(a * 0.7f));
    g.fillRoundedRectangle(inner, inner.getHeight() * 0.5f);

    const auto label = inner.translated(12.0f, 4.0f)
                           .withWidth(juce::jmax(0.0f, inner.getWidth() - 24.0f))
                           .withHeight(juce::jmax(0.0f, inner.getHeight() - 8.0f));
    g.setFont(codeFont());
    g.setColour(white(a));
    g.drawText(labelText(), label, juce::Justification::centredLeft, true);

    if (displayType == DisplayType::Text)
        return;

    // With an inner height of 16 the box is 14 by 14 and stays one pixel clear of the pill's
    // right, top and bottom edges.
    const float s = juce::jmin(inner.getWidth(), inner.getHeight());
    const juce::Rectangle<float> box(inner.getRight() - s + 1.0f, inner.getY() + 1.0f, juce::jmax(0.0f, s - 2.0f),
                                     juce::jmax(0.0f, inner.getHeight() - 2.0f));
    g.drawRect(box, 1.0f);

    if (displayType == DisplayType::Toggle && text == "true")
        g.fillRect(box.reduced(2.0f));
    else if (displayType == DisplayType::Colour)
    {
        g.setColour(juce::Colour(ScriptConversions::colourFromVar(value)));
        g.fillRect(box.reduced(1.0f));
    }
}

//==============================================================================
PrimitiveArrayDisplay::PrimitiveArrayDisplay(Processor* p, const juce::var& array)
    : SimpleVarBody(array),
      SimpleTimer(p != nullptr && p->getMainController() != nullptr ? p->getMainController()->getGlobalUIUpdater()
                                                                    : nullptr)
{
    // A copied juce::var shares its array, so value follows later changes to the elements, while
    // shown is a separate copy that the timer can compare with it.
    if (auto* a = array.getArray())
        shown = *a;

    const auto f = codeFont();
    // The 16 extra pixels are the 8-pixel margins that paint takes off at top and bottom.
    preferredHeight = juce::roundToInt(f.getHeight() * (float)shown.size()) + 16;

    int widest = 0;

    for (const auto& v : shown)
        widest = juce::jmax(widest, f.getStringWidth(v.toString()));

    // The 80 extra pixels have to hold the index, the brackets, the equals sign and the side
    // margins.
    preferredWidth = widest + f.getStringWidth(name) + 80;
    setSize(preferredWidth, preferredHeight);
    start();
}

void PrimitiveArrayDisplay::timerCallback()
{
    auto* live = value.getArray();

    if (live == nullptr)
        return;

    bool changed = false;

    for (int i = 0; i < live->size(); ++i)
    {
        const auto& v = live->getReference(i);

        // The index rises by one and each add extends the copy by one, so a new element lands
        // exactly at i.
        if (i >= shown.size())
        {
            shown.add(v);
            changed = true;
        }
        else if (!(shown.getReference(i) == v))
        {
            shown.set(i, v);
            changed = true;
        }
    }

    if (changed)
        repaint();
}

juce::String PrimitiveArrayDisplay::getShownText() const
{
    juce::String s;

    for (int i = 0; i < shown.size(); ++i)
        s << name << "[" << i << "] = " << shown[i].toString() << "\n";

    return s;
}

void PrimitiveArrayDisplay::paint(juce::Graphics& g)
{
    juce::AttributedString as;
    const auto f = codeFont();

    for (int i = 0; i < shown.size(); ++i)
    {
        as.append(name + "[" + juce::String(i) + "] = ", f, white(0.4f));
        as.append(shown[i].toString() + "\n", f, white(0.8f));
    }

    as.draw(g, getLocalBounds().reduced(8).toFloat());
}

juce::Component* createPrimitiveArrayBody(juce::Component* parent, const juce::var& v)
{
    auto* a = v.getArray();
    auto* owner = dynamic_cast<ProcessorHelpers::ObjectWithProcessor*>(parent);

    if (a == nullptr || owner == nullptr)
        return nullptr;

    // One nested object or array rejects the whole array. An empty array passes and gives a body
    // 16 pixels high.
    for (const auto& e : *a)
        if (e.isObject() || e.isArray())
            return nullptr;

    return new PrimitiveArrayDisplay(owner->getProcessor(), v);
}

} // namespace runa
