#pragma once

#include "core/threads/PooledUIUpdater.h"
#include "scripting/api/ScriptBroadcaster.h"
#include "ui/laf/BroadcasterPathFactory.h"
#include "ui/laf/RunaShapeButton.h"
#include "ui/widgets/ComponentWithPreferredSize.h"

#include <functional>

namespace runa
{

class DebugableObjectBase;

/** A script object of a broadcaster map as a row: a "goto" button and the
    object's debug name. */
class DebuggableObjectMapItem : public juce::Component, public ComponentWithPreferredSize, public juce::Button::Listener
{
public:
    explicit DebuggableObjectMapItem(DebugableObjectBase* object);
    ~DebuggableObjectMapItem() override;

    int getPreferredHeight() const override { return 28; }
    int getPreferredWidth() const override { return textWidth + 54; }

    void buttonClicked(juce::Button*) override;
    void resized() override;
    void paint(juce::Graphics& g) override;

    const juce::String& getText() const noexcept { return text; }

    /** Told where the object was defined when "goto" is clicked. */
    std::function<void(const DebugLocation&)> onGoto;

private:
    juce::WeakReference<DebugableObjectBase> object;
    juce::String text;
    int textWidth = 0;
    BroadcasterPathFactory factory;
    RunaShapeButton gotoButton;
};

/** One place that sends to a broadcaster: a ring, filled while the place is
    active, and its name. A changed call count flashes the row, which fades
    over 20 ticks. */
class ScriptCallMapItem : public juce::Component,
                          public ComponentWithPreferredSize,
                          public PooledUIUpdater::SimpleTimer,
                          public juce::Button::Listener
{
public:
    using Item = ScriptingObjects::ScriptBroadcaster::ScriptCallListener::ScriptCallItem;

    ScriptCallMapItem(PooledUIUpdater* updater, Item* item);
    ~ScriptCallMapItem() override;

    int getPreferredHeight() const override { return 24; }
    int getPreferredWidth() const override { return textWidth + 50; }

    void timerCallback() override;
    void buttonClicked(juce::Button*) override;
    void resized() override;
    void paint(juce::Graphics& g) override;

    float getFlashLevel() const noexcept { return flashLevel; }

    std::function<void(const DebugLocation&)> onGoto;

private:
    Item::Ptr item;
    int lastCount = 0;
    float flashLevel = 0.0f;
    int textWidth = 0;
    BroadcasterPathFactory factory;
    RunaShapeButton gotoButton;
};

/** A row for a scripting object that is debuggable; else null. */
ComponentWithPreferredSize* createDebuggableObjectBody(juce::Component* parent, const juce::var& v);

/** A row for a script call item; else null. */
ComponentWithPreferredSize* createScriptCallBody(juce::Component* parent, const juce::var& v);

} // namespace runa
