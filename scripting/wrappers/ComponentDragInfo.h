#pragma once

#include "scripting/graphics/DrawActions.h"
#include "scripting/objects/WeakCallbackHolder.h"
#include "scripting/wrappers/ScriptContentComponent.h"

#include <memory>

namespace runa
{

/** One internal drag of a panel: the drag image its "paintRoutine" draws,
    the component under the mouse ("isValid" decides whether it accepts the
    drop) and the "dragCallback" told (valid, target id) at the end.
    Lives on the message thread. */
class ScriptContentComponent::ComponentDragInfo : public DrawActions::Handler::Listener
{
public:
    ComponentDragInfo(ScriptContentComponent* parent, ScriptComponent* source, const juce::var& description);
    ~ComponentDragInfo() override;

    void setSourceWidget(juce::Component* c) noexcept { sourceWidget = c; }

    void runPaintRoutine();
    void newPaintActionsAvailable() override;

    /** The image of the current draw actions at the source's scale. */
    std::pair<juce::Image, double> renderDragImage(bool refresh);

    bool findTarget(bool force, juce::var& id);
    bool retarget();
    bool checkValidity(bool refresh);
    void finish();

    bool isFinished() const noexcept { return finished; }
    bool isValid() const noexcept { return valid; }
    const juce::String& getTargetId() const noexcept { return targetId; }
    ScriptComponent* getTarget() const noexcept { return target; }
    juce::Component* getPlaceholder() const noexcept { return placeholder.get(); }

    /** The offset given to the drag container, when there is one. */
    static std::optional<juce::Point<int>> readOffset(const juce::var& description);

private:
    DrawActions::Handler* getHandler() const;

    bool finished = false;
    std::unique_ptr<juce::Component> placeholder;
    juce::var graphics;
    bool valid = false;
    juce::String targetId;
    ScriptComponent* target = nullptr;
    juce::Component* sourceWidget = nullptr;
    ScriptContentComponent* parent;
    juce::Image image;
    double scale = 1.0;
    juce::var source;
    juce::var description;
    WeakCallbackHolder paintRoutine;
    WeakCallbackHolder dragCallback;
};

} // namespace runa
