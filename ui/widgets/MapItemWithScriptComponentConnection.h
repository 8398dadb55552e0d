#pragma once

#include "core/threads/PooledUIUpdater.h"
#include "scripting/api/ScriptBroadcaster.h"
#include "scripting/api/ScriptingObjects.h"
#include "scripting/components/ScriptComponent.h"
#include "ui/widgets/ComponentWithPreferredSize.h"

namespace runa
{

/** A body tied to one script component, held weakly, with a fixed size and
    a tick on the component's pooled clock. */
class MapItemWithScriptComponentConnection : public juce::Component,
                                             public ComponentWithPreferredSize,
                                             public PooledUIUpdater::SimpleTimer
{
public:
    using ScriptComponent = ScriptingApi::Content::ScriptComponent;

    MapItemWithScriptComponentConnection(ScriptComponent* c, int width, int height);

    int getPreferredWidth() const override { return width; }
    int getPreferredHeight() const override { return height; }

protected:
    int width, height;
    ScriptComponent::WeakPtr component;
};

/** A script component's id above one live body per property. */
class ScriptingObjects::ComponentPropertyMapItem : public MapItemWithScriptComponentConnection
{
public:
    ComponentPropertyMapItem(ScriptComponent* c, const juce::Array<juce::Identifier>& ids);

    int getPreferredWidth() const override { return ComponentWithPreferredSize::getPreferredWidth(); }
    int getPreferredHeight() const override { return ComponentWithPreferredSize::getPreferredHeight(); }

    void timerCallback() override {}
    void resized() override { layoutChildren(); }
    void paint(juce::Graphics& g) override;
};

/** A script component's text, type name and a value bar that flashes on
    value changes. */
class ScriptingObjects::ComponentValueDisplay : public MapItemWithScriptComponentConnection
{
public:
    explicit ComponentValueDisplay(ScriptComponent* c);

    void timerCallback() override;
    void paint(juce::Graphics& g) override;

    /** The width of the value bar for a normalised value. */
    static float barWidth(float v) { return juce::jmin(39.0f, juce::jmax(8.0f, v * 39.0f)); }

    float getFlashLevel() const noexcept { return flashLevel; }
    float getLastValue() const noexcept { return lastValue; }

private:
    bool changed = false;
    float lastValue = 0.0f;
    bool repaintFlag = false;
    float flashLevel = 0.0f;
};

/** A radio-group button as a row: a ring, filled while the button is on,
    and its "text". */
class RadioGroupMapItem : public MapItemWithScriptComponentConnection
{
public:
    explicit RadioGroupMapItem(ScriptComponent* c);

    void timerCallback() override;
    void paint(juce::Graphics& g) override;

    bool isOn() const noexcept { return on; }

private:
    juce::String text;
    bool on = false;
};

/** A refresh target's component as a row: a ring with the refresh type
    whose dot flashes at each refresh and fades over 20 ticks. */
class ComponentRefreshMapItem : public MapItemWithScriptComponentConnection
{
public:
    using RefCountedTime = ScriptingObjects::ScriptBroadcaster::ComponentRefreshItem::RefCountedTime;

    ComponentRefreshMapItem(ScriptComponent* c, RefCountedTime* time, const juce::String& refreshType);

    void timerCallback() override;
    void paint(juce::Graphics& g) override;

    float getFlashLevel() const noexcept { return flashLevel; }

private:
    juce::ReferenceCountedObjectPtr<RefCountedTime> time;
    juce::uint32 lastTime = 0;
    juce::String refreshType;
    float flashLevel = 0.0f;
};

/** A property map body for an object whose "component" is a script
    component, showing its "properties"; else null. */
juce::Component* createPropertyMapBody(juce::Component* parent, const juce::var& v);

/** A value display for a script component; else null. */
juce::Component* createValueDisplayBody(juce::Component* parent, const juce::var& v);

/** A radio-group row for a script component; else null. */
ComponentWithPreferredSize* createRadioGroupBody(juce::Component* parent, const juce::var& v);

/** A refresh row for [component, shared time, refresh type]; else null. */
ComponentWithPreferredSize* createComponentRefreshBody(juce::Component* parent, const juce::var& v);

} // namespace runa
