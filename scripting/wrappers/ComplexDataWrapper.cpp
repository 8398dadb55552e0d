/*
 * Keeps a data editor pointed at the object its script component currently resolves. A new object
 * can arrive from the source watcher through sourceHasChanged, or be fetched by
 * updateComplexDataConnection after a property change; both end in the same setComplexDataUIBase
 * call.
 */
#include "scripting/wrappers/ComplexDataWrapper.h"

#include "scripting/components/ComplexDataScriptComponent.h"
#include "ui/laf/GlobalRunaLookAndFeel.h"

namespace runa
{

using DataComponent = ScriptingApi::Content::ComplexDataScriptComponent;

ScriptCreatedComponentWrappers::ComplexDataWrapper::ComplexDataWrapper(ScriptContentComponent* content, int i)
    : ScriptCreatedComponentWrapper(content, i)
{
}

ScriptCreatedComponentWrappers::ComplexDataWrapper::~ComplexDataWrapper()
{
    // The watcher belongs to the script component, so this listener has to be taken out before the
    // wrapper is gone.
    if (auto* dc = getDataComponent())
        dc->getSourceWatcher().removeSourceListener(this);
}

DataComponent* ScriptCreatedComponentWrappers::ComplexDataWrapper::getDataComponent() const
{
    return dynamic_cast<DataComponent*>(getScriptComponent());
}

void ScriptCreatedComponentWrappers::ComplexDataWrapper::watchSource()
{
    if (auto* dc = getDataComponent())
        dc->getSourceWatcher().addSourceListener(this);
}

void ScriptCreatedComponentWrappers::ComplexDataWrapper::sourceHasChanged(ComplexDataUIBase*,
                                                                          ComplexDataUIBase* newSource)
{
    // A widget that is not an editor, or no widget yet, makes this do nothing, so a change
    // reported before the widget is set would be lost.
    if (auto* editor = dynamic_cast<ComplexDataUIBase::EditorBase*>(getComponent()))
        editor->setComplexDataUIBase(newSource);
}

void ScriptCreatedComponentWrappers::ComplexDataWrapper::updateComplexDataConnection()
{
    // The old source is passed as null because sourceHasChanged does not look at it.
    if (auto* dc = getDataComponent())
        sourceHasChanged(nullptr, dc->getCachedDataObject());
}

bool ScriptCreatedComponentWrappers::ComplexDataWrapper::handleComplexDataPropertyChange(int i)
{
    auto* dc = getDataComponent();

    if (dc == nullptr)
        return false;

    // The id of the index property depends on the component's data type, so it is compared by id
    // and not by a fixed property number.
    if (i != ScriptComponent::processorId && dc->getIdFor(i) != dc->getIndexPropertyId())
        return false;

    updateComplexDataConnection();
    return true;
}

juce::LookAndFeel* ScriptCreatedComponentWrappers::ComplexDataWrapper::findDataLookAndFeel(
    const std::function<bool(juce::LookAndFeel*)>& hasMethods) const
{
    if (auto* local = getLocalLookAndFeel(); local != nullptr && hasMethods(local))
        return local;

    auto* global = &juce::LookAndFeel::getDefaultLookAndFeel();

    if (dynamic_cast<GlobalRunaLookAndFeel*>(global) != nullptr && hasMethods(global))
        return global;

    return nullptr;
}

} // namespace runa
