#include "frontend/ProjectIdentity.h"

#include <juce_core/juce_core.h>

#ifndef RUNA_COMPANY_WEBSITE
#error "RUNA_COMPANY_WEBSITE is set by the build"
#endif

#ifndef RUNA_COMPANY_COPYRIGHT
#error "RUNA_COMPANY_COPYRIGHT is set by the build"
#endif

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

juce::String getCompanyWebsite()
{
    // fromUTF8 is used because juce::String's plain char constructor expects ASCII only.
    return juce::String::fromUTF8(RUNA_COMPANY_WEBSITE);
}

juce::String getCompanyCopyright()
{
    return juce::String::fromUTF8(RUNA_COMPANY_COPYRIGHT);
}

juce::String getProductVersion()
{
    return "1.2.0";
}

juce::String getExpansionKey()
{
    return {};
}

juce::String getExpansionType()
{
    return "Disabled";
}

juce::String getFrameworkVersion()
{
    return "4.1.0";
}

} // namespace runa
