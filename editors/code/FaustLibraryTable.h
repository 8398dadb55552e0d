#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace mcl
{

/** The functions and constants of the Faust standard libraries that the
    Faust completion offers, in a fixed order grouped by library. */
struct FaustLibraryTable
{
    struct Entry
    {
        /** The library prefix, a dot and the function name, as typed. */
        juce::String name;

        /** A usage example, the inserted text; may be empty. */
        juce::String code;

        /** The entry's page on the documentation site; empty without a site. */
        juce::String url;
    };

    /** A fresh list of every entry. The documentation address of an entry is
        the site, "/libs/", its library's folder, "/#" and its name without
        the dot in lower case; an empty site gives no addresses. */
    static std::vector<Entry> build(const juce::String& documentationSite);

    static int getNumEntries() noexcept;
};

} // namespace mcl
