#include "frontend/ProjectIdentity.h"

#include <juce_core/juce_core.h>

namespace runa
{

juce::String getProductName()
{
    return "QuarnOrvel";
}

juce::String getCompanyName()
{
    return "Quarn Weald";
}

juce::String getProductVersion()
{
    return "1.2.0";
}

} // namespace runa
