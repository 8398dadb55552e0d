#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

class MainController;

/** The base that every script-driven module carries beside its module base.

    Script objects belong to it: they hold it by weak reference (through
    ScriptingObject), so a kept object never keeps a deleted module alive
    and can tell that its module is gone.
*/
class ProcessorWithScriptingContent
{
public:
    explicit ProcessorWithScriptingContent(MainController* mc);

    /** Clears the weak-reference master, so every script object of this
        module reads null from then on. */
    virtual ~ProcessorWithScriptingContent();

    MainController* getMainController() const noexcept { return mainController; }

private:
    MainController* mainController;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ProcessorWithScriptingContent)
    JUCE_DECLARE_NON_COPYABLE(ProcessorWithScriptingContent)
};

} // namespace runa
