// The product as a standalone application: the plug-in processor built from
// the embedded resources, played through the window's own device manager.
#include "frontend/plugin/FrontendFactory.h"
#include "frontend/standalone/FrontendStandaloneApplication.h"
#include "resources/settings/StandaloneProcessor.h"

namespace
{

class QuarnOrvelStandalone : public runa::FrontendStandaloneApplication
{
public:
    void initialise(const juce::String& commandLine) override
    {
        runa::StandaloneProcessor::setProcessorFactory(&runa::createFrontendProcessor);
        FrontendStandaloneApplication::initialise(commandLine);
    }

    void shutdown() override
    {
        FrontendStandaloneApplication::shutdown();
        runa::StandaloneProcessor::setProcessorFactory(nullptr);
    }
};

} // namespace

START_JUCE_APPLICATION(QuarnOrvelStandalone)
