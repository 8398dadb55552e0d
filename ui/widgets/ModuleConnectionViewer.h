#pragma once

#include "ui/widgets/ComponentWithPreferredSize.h"

namespace runa
{

class MainController;

/** The watched parameters of one module as a column of live lines, 10
    pixels apart. */
class ModuleConnectionViewer : public juce::Component, public ComponentWithPreferredSize
{
public:
    ModuleConnectionViewer();

    void resized() override { layoutChildren(); }

    /** For {"processorId", "parameterIds"}: the named module's lines, found
        from the controller's main chain; parameters it lacks are skipped.
        Null when the module is missing. */
    static ModuleConnectionViewer* create(MainController* mc, const juce::var& v);
};

} // namespace runa
