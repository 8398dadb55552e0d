#pragma once

#include "core/data/ComplexDataUIBase.h"
#include "scripting/wrappers/ScriptCreatedComponentWrapper.h"

#include <functional>

namespace runa
{

namespace ScriptCreatedComponentWrappers
{

/** The common part of the wrappers whose widget edits a data object of a
    complex-data component: the editor follows the object the component
    resolves, also when the source is replaced. */
class ComplexDataWrapper : public ScriptCreatedComponentWrapper, public ComplexDataUIBase::SourceListener
{
public:
    ComplexDataWrapper(ScriptContentComponent* content, int index);
    ~ComplexDataWrapper() override;

    void sourceHasChanged(ComplexDataUIBase* oldSource, ComplexDataUIBase* newSource) override;

    /** Hands the component's current data object to the editor. */
    void updateComplexDataConnection() override;

protected:
    ScriptingApi::Content::ComplexDataScriptComponent* getDataComponent() const;

    /** Registers at the component's source watcher; call once the editor is the widget. */
    void watchSource();

    /** true (after reconnecting) for "processorId" and the data index property. */
    bool handleComplexDataPropertyChange(int propertyIndex);

    /** The look an editor draws with: the local look when it has the editor's
        drawing methods, else the global look when it is a GlobalRunaLookAndFeel
        that has them; null when neither has. */
    juce::LookAndFeel* findDataLookAndFeel(const std::function<bool(juce::LookAndFeel*)>& hasMethods) const;
};

} // namespace ScriptCreatedComponentWrappers

} // namespace runa
