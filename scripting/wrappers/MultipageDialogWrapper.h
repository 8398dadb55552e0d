#pragma once

#include "scripting/wrappers/ScriptCreatedComponentWrapper.h"

namespace runa
{
namespace ScriptCreatedComponentWrappers
{

/** Shows a script multi-page dialog through its backdrop, which builds and
    holds the dialog. */
class MultipageDialogWrapper : public ScriptCreatedComponentWrapper
{
public:
    MultipageDialogWrapper(ScriptContentComponent* content, int index);

    void refreshWidget() override {}
    void refreshWidgetValue(const juce::var&) override {}
    using ScriptCreatedComponentWrapper::refreshWidget;
};

} // namespace ScriptCreatedComponentWrappers
} // namespace runa
