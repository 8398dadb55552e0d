#pragma once

namespace juce
{
class String;
}

namespace runa
{

/** The build's project identity: fixed texts of this product, read by the
    debug log header, archive names, metadata and messages. */

/** "QuarnOrvel" */
juce::String getProductName();

/** "Quarn Weald" */
juce::String getCompanyName();

/** "1.2.0" */
juce::String getProductVersion();

} // namespace runa
