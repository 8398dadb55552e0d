/*
 * Builds a column of parameter lines from a description object. The factory looks up the module
 * first, then adds a line for each parameter the module knows, and sizes the viewer last because
 * the preferred size depends on the children added.
 */
#include "ui/widgets/ModuleConnectionViewer.h"

#include "frontend/MainController.h"
#include "modules/doc/ProcessorHelpers.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "ui/widgets/ParameterConnection.h"

namespace runa
{

ModuleConnectionViewer::ModuleConnectionViewer() : ComponentWithPreferredSize(this)
{
    settings.layout = Layout::ChildrenAsRows;
    settings.padding = 10;
}

ModuleConnectionViewer* ModuleConnectionViewer::create(MainController* mc, const juce::var& v)
{
    if (mc == nullptr || !v.isObject())
        return nullptr;

    auto* p = ProcessorHelpers::findProcessorById(mc->getMainSynthChain(), v.getProperty("processorId", {}).toString());

    if (p == nullptr)
        return nullptr;

    auto viewer = std::make_unique<ModuleConnectionViewer>();

    if (auto* ids = v.getProperty("parameterIds", {}).getArray())
    {
        for (const auto& id : *ids)
        {
            const auto name = id.toString();
            // JUCE asserts on an identifier made from an empty string, so an empty name goes
            // straight to -1 and is skipped like an unknown parameter.
            const int index = name.isEmpty() ? -1 : p->getParameterIndex(juce::Identifier(name));

            if (index != -1)
                viewer->addChildWithPreferredSize(std::make_unique<ParameterConnection>(p, index));
        }
    }

    viewer->setSize(viewer->getPreferredWidth(), viewer->getPreferredHeight());
    // Ownership passes to the caller; the null returns above come before anything is allocated.
    return viewer.release();
}

} // namespace runa
