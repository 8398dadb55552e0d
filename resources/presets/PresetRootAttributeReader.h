#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace runa
{

/** Reads one attribute of an XML document's root element without parsing the
    rest: the declaration, comments, processing instructions and a doctype
    before the root are passed over, the root's start tag is read attribute by
    attribute and the value comes back with its entities decoded, as an XML
    writer stored it. Used for the tags and required expansions of preset
    files, which are read for every preset of a folder. */
class PresetRootAttributeReader
{
public:
    /** Files larger than this are not read. */
    static constexpr juce::int64 MaxFileSize = 64 << 20;

    /** The decoded value of the root element's attribute; false when the text
        has no readable root start tag or that tag has no such attribute. */
    static bool read(const std::string& utf8, const char* attributeName, juce::String& value);

    /** The same for a file; false for a missing, too large or non-UTF-8 file. */
    static bool readFile(const juce::File& file, const char* attributeName, juce::String& value);
};

} // namespace runa
