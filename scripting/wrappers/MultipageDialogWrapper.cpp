/*
 * Creates the backdrop for the script dialog and makes it the widget before the properties are
 * applied, so that they find a component to act on.
 */
#include "scripting/wrappers/MultipageDialogWrapper.h"

#include "scripting/components/ScriptMultipageDialog.h"

namespace runa
{

ScriptCreatedComponentWrappers::MultipageDialogWrapper::MultipageDialogWrapper(ScriptContentComponent* content, int i)
    : ScriptCreatedComponentWrapper(content, i)
{
    auto* sc = dynamic_cast<ScriptingApi::Content::ScriptMultipageDialog*>(getScriptComponent());
    setWidget(new ScriptingApi::Content::ScriptMultipageDialog::Backdrop(sc));
    applyAllProperties();
}

} // namespace runa
