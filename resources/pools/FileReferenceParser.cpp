/*
 * Passes sample references to the platform's test for absolute paths, without resolving wildcards.
 */
#include "resources/pools/FileReferenceParser.h"

#include "core/platform/Platform.h"

namespace runa
{

juce::File FileReferenceParser::parseFileReference(const juce::String& referenceString)
{
    return Platform::getAbsoluteFile(referenceString);
}

} // namespace runa
