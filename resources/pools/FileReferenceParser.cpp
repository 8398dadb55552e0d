#include "resources/pools/FileReferenceParser.h"

namespace runa
{

juce::File FileReferenceParser::parseFileReference(const juce::String& referenceString)
{
    if (referenceString.isNotEmpty() && juce::File::isAbsolutePath(referenceString))
        return juce::File(referenceString);

    return {};
}

} // namespace runa
