/*
 * Draws two kinds of row for a broadcaster map, both with a button that reports a source location,
 * and builds them from var values. The two create functions test the value's object by cast and
 * give null for other types, so they can serve as BodyFactory creators. A script object's row
 * copies its text once and holds the object weakly; a call row keeps its item through a Ptr and
 * polls the call count on a timer. In both constructors the button is added before setSize(), so
 * that the first resized() places it.
 */
#include "ui/widgets/DebuggableObjectMapItem.h"

#include "frontend/MainController.h"
#include "resources/dialogs/DialogUtilities.h"
#include "scripting/objects/DebugableObjectBase.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "scripting/objects/ScriptingObject.h"
#include "ui/widgets/SimpleVarBody.h"

namespace runa
{

// The name is copied, so the row can still be drawn after the object has gone. Measuring text in
// the initialiser list works because text is declared before textWidth.
DebuggableObjectMapItem::DebuggableObjectMapItem(DebugableObjectBase* o)
    : ComponentWithPreferredSize(this), object(o), text(o->debugNameText()),
      textWidth(SimpleVarBody::codeFont().getStringWidth(text)), gotoButton("goto", this, factory)
{
    addAndMakeVisible(gotoButton);
    setSize(getPreferredWidth(), getPreferredHeight());
}

DebuggableObjectMapItem::~DebuggableObjectMapItem() = default;

void DebuggableObjectMapItem::buttonClicked(juce::Button*)
{
    // The object may be deleted while its row is still shown; a click then does nothing.
    if (auto* o = object.get(); o != nullptr && onGoto)
        onGoto(o->debugLocation());
}

void DebuggableObjectMapItem::resized()
{
    // At the preferred height of 28 this is a 28 by 28 column, and the button is 16 by 16 inside
    // it. paint() removes the same column, so the two widths must change together.
    auto column = getLocalBounds().removeFromLeft(juce::jmin(28, getWidth()));
    gotoButton.setBounds(column.reduced(6));
}

void DebuggableObjectMapItem::paint(juce::Graphics& g)
{
    auto area = getLocalBounds();
    area.removeFromLeft(juce::jmin(28, getWidth()));
    g.setFont(SimpleVarBody::codeFont());
    g.setColour(SimpleVarBody::white(0.5f));
    g.drawText(text, area, juce::Justification::centredLeft, true);
}

//==============================================================================
ScriptCallMapItem::ScriptCallMapItem(PooledUIUpdater* updater, Item* i)
    : ComponentWithPreferredSize(this), SimpleTimer(updater), item(i), lastCount(i->callCount.load()),
      textWidth(SimpleVarBody::codeFont().getStringWidth(i->getName())), gotoButton("goto", this, factory)
{
    addAndMakeVisible(gotoButton);
    setSize(getPreferredWidth(), getPreferredHeight());
    // lastCount already holds the current count, so calls made before the row existed cause no
    // flash.
    start();
}

ScriptCallMapItem::~ScriptCallMapItem() = default;

void ScriptCallMapItem::timerCallback()
{
    // Only a difference counts: a rise from 3 to 7 between two ticks gives one flash.
    const int now = item->callCount.load();
    const bool changed = now != lastCount;
    lastCount = now;

    if (SimpleVarBody::flash(changed, flashLevel))
        repaint();
}

void ScriptCallMapItem::buttonClicked(juce::Button*)
{
    if (onGoto)
        onGoto(item->location);
}

void ScriptCallMapItem::resized()
{
    gotoButton.setBounds(getLocalBounds().removeFromRight(getHeight()).reduced(5));
}

void ScriptCallMapItem::paint(juce::Graphics& g)
{
    // In a row 24 high, the button and the ring take 24 px each, which leaves textWidth + 2 of the
    // preferred width for the name. The ring is 8 px wide and its filling 4 px.
    auto area = getLocalBounds().toFloat();
    area.removeFromRight((float)getHeight());
    const auto indicator = area.removeFromLeft(juce::jmin(area.getHeight(), 24.0f)).reduced(8.0f);

    g.setColour(SimpleVarBody::white(0.2f + 0.8f * flashLevel));
    g.drawEllipse(indicator, 1.0f);

    if (item->active.load())
        g.fillEllipse(indicator.reduced(2.0f));

    g.setFont(SimpleVarBody::codeFont());
    g.drawText(item->getName(), area, juce::Justification::centredLeft, true);
}

//==============================================================================
ComponentWithPreferredSize* createDebuggableObjectBody(juce::Component*, const juce::var& v)
{
    auto* o = v.getObject();

    if (dynamic_cast<ScriptingObject*>(o) == nullptr)
        return nullptr;

    if (auto* d = dynamic_cast<DebugableObjectBase*>(o))
        return new DebuggableObjectMapItem(d);

    return nullptr;
}

ComponentWithPreferredSize* createScriptCallBody(juce::Component*, const juce::var& v)
{
    auto* item = dynamic_cast<ScriptCallMapItem::Item*>(v.getObject());

    if (item == nullptr)
        return nullptr;

    // Without a processor or its controller, the row is built with a null updater.
    auto* p = item->processor.get();
    auto* mc = p != nullptr ? p->getMainController() : nullptr;
    return new ScriptCallMapItem(mc != nullptr ? mc->getGlobalUIUpdater() : nullptr, item);
}

} // namespace runa
