/*
 * Shows the live state of script components inside a map: a property list, a value bar, a radio
 * button's state and a refresh indicator. The items share a base that holds the component, takes
 * the UI updater from its processor and starts the timer. Their timer callbacks compare the
 * current state with the last one seen and repaint on a change or during a flash, and painting
 * stops once the component is gone. The create functions at the end check the shape of a var and
 * return a new item, or null when it doesn't fit.
 */
#include "ui/widgets/MapItemWithScriptComponentConnection.h"

#include "frontend/MainController.h"
#include "modules/core/Processor.h"
#include "resources/dialogs/DialogUtilities.h"
#include "ui/widgets/SimpleVarBody.h"

namespace runa
{
namespace
{

// Runs while the base classes are still being constructed, so it works from the raw pointer and
// touches no member. Any missing link, from the component to its controller, gives a null updater.
PooledUIUpdater* updaterOf(ScriptingApi::Content::ScriptComponent* c)
{
    auto* p = c != nullptr ? c->getProcessor() : nullptr;
    return p != nullptr && p->getMainController() != nullptr ? p->getMainController()->getGlobalUIUpdater() : nullptr;
}

} // namespace

MapItemWithScriptComponentConnection::MapItemWithScriptComponentConnection(ScriptComponent* c, int w, int h)
    : ComponentWithPreferredSize(this), SimpleTimer(updaterOf(c)), width(w), height(h), component(c)
{
    setSize(w, h);
    start();
}

//==============================================================================
ScriptingObjects::ComponentPropertyMapItem::ComponentPropertyMapItem(ScriptComponent* c,
                                                                     const juce::Array<juce::Identifier>& ids)
    : MapItemWithScriptComponentConnection(c, 180, 24)
{
    // The children start 24 px down, which leaves room for the component name that paint() draws
    // at the top.
    settings.layout = Layout::ChildrenAsRows;
    settings.marginTop = 24;
    settings.marginBottom = 5;
    settings.marginLeft = 5;
    settings.marginRight = 5;

    for (const auto& id : ids)
    {
        // The callback can outlive the component, so it holds a weak pointer and yields a void var
        // once the component is gone. The id is captured by value because the body keeps the
        // callback after the loop has ended.
        ScriptComponent::WeakPtr weak(c);
        addChildWithPreferredSize(std::make_unique<LiveUpdateVarBody>(updaterOf(c), id,
                                                                      [weak, id]()
                                                                      {
                                                                          auto* sc = weak.get();
                                                                          return sc != nullptr
                                                                                     ? sc->getPropertyValue(id)
                                                                                     : juce::var();
                                                                      }));
    }

    // The base constructor set 180 by 24 before there were any children, so the size is asked for
    // again now that they exist.
    setSize(getPreferredWidth(), getPreferredHeight());
}

void ScriptingObjects::ComponentPropertyMapItem::paint(juce::Graphics& g)
{
    if (auto* sc = component.get())
    {
        g.setFont(getCurrentBoldFont(14.0f));
        g.setColour(SimpleVarBody::white(0.7f));
        g.drawText(sc->getName().toString(), 0, 0, getWidth(), juce::jmin(getHeight(), 28),
                   juce::Justification::centred, true);
    }
}

//==============================================================================
ScriptingObjects::ComponentValueDisplay::ComponentValueDisplay(ScriptComponent* c)
    : MapItemWithScriptComponentConnection(c, 170, 52)
{
}

void ScriptingObjects::ComponentValueDisplay::timerCallback()
{
    // A deleted component reads as 0, so a bar that stood at another value flashes once more and
    // drops to empty.
    auto* sc = component.get();
    const auto v = sc != nullptr ? static_cast<float>(sc->getValueNormalized()) : 0.0f;

    // The comparison is exact, so even the smallest change of the normalised value restarts the
    // flash at full level.
    if (v != lastValue)
    {
        lastValue = v;
        changed = true;
        repaintFlag = true;
        flashLevel = 1.0f;
    }

    // The fade has to run on every tick, hence its place before the ||. The flag makes sure that a
    // new value is drawn whatever the fade returns.
    if (SimpleVarBody::fade(flashLevel) || repaintFlag)
    {
        repaintFlag = false;
        repaint();
    }
}

void ScriptingObjects::ComponentValueDisplay::paint(juce::Graphics& g)
{
    auto* sc = component.get();

    if (sc == nullptr)
        return;

    // At the initial 170 by 52, w is 154, h is 36, half is 18 and c is 50. The texts get 104 px,
    // and the frame lies at x 114 and y 19 with a size of 45 by 14.
    const int w = juce::jmax(0, getWidth() - 16);
    const int h = juce::jmax(0, getHeight() - 16);
    const int half = h / 2;
    const int c = juce::jmin(w, 50);

    g.setFont(getCurrentBoldFont(14.0f));
    g.setColour(SimpleVarBody::white(0.8f));
    g.drawText(sc->getPropertyFromScript("text").toString(), 8, 8, w - c, half, juce::Justification::centredLeft, true);

    g.setFont(SimpleVarBody::codeFont());
    g.setColour(SimpleVarBody::white(0.3f));
    // The second line takes h - half, so an odd height gives its spare pixel to this line: 37
    // splits into 18 and 19.
    g.drawText(sc->debugDataTypeText(), 8, 8 + half, w - c, h - half, juce::Justification::centredLeft, true);

    const juce::Rectangle<float> frame((float)(8 + w - c + (c - 45) / 2), (float)(8 + (h - 14) / 2), 45.0f, 14.0f);
    // The frame never fades out: its alpha runs from 1.0 at the start of a flash down to 0.2 at
    // rest.
    g.setColour(SimpleVarBody::white(flashLevel * 0.8f + 0.2f));
    g.drawRoundedRectangle(frame, 7.0f, 1.0f);
    g.fillRoundedRectangle(frame.getX() + 3.0f, frame.getY() + 3.0f, barWidth(lastValue), 8.0f, 4.0f);
}

//==============================================================================
RadioGroupMapItem::RadioGroupMapItem(ScriptComponent* c)
    : MapItemWithScriptComponentConnection(c, 100, 28), text(c->getPropertyFromScript("text").toString()),
      on(static_cast<bool>(c->getValue()))
{
}

// The text was read once at construction, so only the on state is followed here. The constructor
// also took the current value, so the first tick repaints only if it has changed since.
void RadioGroupMapItem::timerCallback()
{
    if (auto* sc = component.get())
    {
        const bool now = static_cast<bool>(sc->getValue());

        if (now != on)
        {
            on = now;
            repaint();
        }
    }
}

void RadioGroupMapItem::paint(juce::Graphics& g)
{
    if (component.get() == nullptr)
        return;

    auto area = getLocalBounds().toFloat();
    // A height of 28 gives a 28 by 28 square with an 8 px circle in its centre; the dot for the on
    // state is 4 px wide.
    const auto circle = area.removeFromLeft(area.getHeight()).withSizeKeepingCentre(8.0f, 8.0f);

    g.setColour(SimpleVarBody::white(on ? 0.8f : 0.4f));
    g.drawEllipse(circle, 1.0f);

    if (on)
        g.fillEllipse(circle.withSizeKeepingCentre(4.0f, 4.0f));

    g.setFont(getCurrentRegularFont(14.0f));
    g.drawText(text, area, juce::Justification::centredLeft, true);
}

//==============================================================================
ComponentRefreshMapItem::ComponentRefreshMapItem(ScriptComponent* c, RefCountedTime* t, const juce::String& type)
    : MapItemWithScriptComponentConnection(c, SimpleVarBody::codeFont().getStringWidth(type) + 50, 32), time(t),
      lastTime(t != nullptr ? t->lastTime.load() : 0u), refreshType(type)
{
}

void ComponentRefreshMapItem::timerCallback()
{
    // The stamps are compared for being different, not for order. Two refreshes between ticks give
    // one flash, and a missing time object counts as 0.
    const auto now = time != nullptr ? time->lastTime.load() : 0u;
    const bool changed = now != lastTime;
    lastTime = now;

    if (SimpleVarBody::flash(changed, flashLevel))
        repaint();
}

void ComponentRefreshMapItem::paint(juce::Graphics& g)
{
    if (component.get() == nullptr)
        return;

    auto area = getLocalBounds().toFloat();
    // At the initial height of 32 the ring is 22 px wide and its filling 16 px. The width was set
    // to the text's width plus 50, so 18 px remain beside the text.
    const auto ring = area.removeFromLeft(area.getHeight()).reduced(5.0f);

    g.setColour(SimpleVarBody::white(0.8f));
    g.drawEllipse(ring, 1.0f);
    g.setFont(SimpleVarBody::codeFont());
    g.drawText(refreshType, area, juce::Justification::centredLeft, true);

    // The filling uses the flash level as its alpha, so it is invisible at rest.
    g.setColour(SimpleVarBody::white(flashLevel));
    g.fillEllipse(ring.reduced(3.0f));
}

//==============================================================================
juce::Component* createPropertyMapBody(juce::Component*, const juce::var& v)
{
    // A value that is no object yields no component here either, so both cases end in null.
    auto* sc = dynamic_cast<ScriptingApi::Content::ScriptComponent*>(v.getProperty("component", {}).getObject());

    if (!v.isObject() || sc == nullptr)
        return nullptr;

    juce::Array<juce::Identifier> ids;

    // Without a properties array the item shows just the component's name. Empty entries are
    // skipped because a juce::Identifier must not be made from an empty string.
    if (auto* a = v.getProperty("properties", {}).getArray())
        for (const auto& id : *a)
            if (id.toString().isNotEmpty())
                ids.add(juce::Identifier(id.toString()));

    return new ScriptingObjects::ComponentPropertyMapItem(sc, ids);
}

// Returns a plain juce::Component pointer, as createPropertyMapBody() does, so unlike the two
// functions below it can't be registered directly as a BodyFactory::Creator.
juce::Component* createValueDisplayBody(juce::Component*, const juce::var& v)
{
    if (auto* sc = dynamic_cast<ScriptingApi::Content::ScriptComponent*>(v.getObject()))
        return new ScriptingObjects::ComponentValueDisplay(sc);

    return nullptr;
}

// Accepts any script component, not just a radio button. The constructor reads from the pointer at
// once, so the null check has to come first.
ComponentWithPreferredSize* createRadioGroupBody(juce::Component*, const juce::var& v)
{
    if (auto* sc = dynamic_cast<ScriptingApi::Content::ScriptComponent*>(v.getObject()))
        return new RadioGroupMapItem(sc);

    return nullptr;
}

ComponentWithPreferredSize* createComponentRefreshBody(juce::Component*, const juce::var& v)
{
    auto* a = v.getArray();

    // The expected order is component, time object, refresh type. Further elements are ignored,
    // and the third is turned into text whatever its type.
    if (a == nullptr || a->size() < 3)
        return nullptr;

    auto* sc = dynamic_cast<ScriptingApi::Content::ScriptComponent*>((*a)[0].getObject());
    auto* t = dynamic_cast<ComponentRefreshMapItem::RefCountedTime*>((*a)[1].getObject());

    if (sc == nullptr || t == nullptr)
        return nullptr;

    return new ComponentRefreshMapItem(sc, t, (*a)[2].toString());
}

} // namespace runa
