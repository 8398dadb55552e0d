#pragma once

namespace juce
{
class String;
}

namespace runa
{

/** The build's project identity: fixed texts of this product, read by the
    debug log header, archive names, metadata, the plug-in's name and state,
    the script project info and messages. Each call returns a new string. */

/** "QuarnOrvel" */
juce::String getProductName();

/** "Quarn Weald" */
juce::String getCompanyName();

/** The maker's web address (the build setting RUNA_COMPANY_WEBSITE). */
juce::String getCompanyWebsite();

/** The maker's copyright line (the build setting RUNA_COMPANY_COPYRIGHT). */
juce::String getCompanyCopyright();

/** "1.2.0" */
juce::String getProductVersion();

/** The key of encrypted expansions; empty in this product. */
juce::String getExpansionKey();

/** "Disabled": the expansion mode the plug-in processor chooses. */
juce::String getExpansionType();

/** "4.1.0" */
juce::String getFrameworkVersion();

} // namespace runa
