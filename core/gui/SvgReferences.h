#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

/** The references of an SVG document's shapes to gradients and clip paths
    ("url(#id)" fills, strokes and clip paths). The toolkit's reader looks
    each one up by walking the document from its start to the first element
    of the id (all of it when there is none), again for every shape that
    reads the reference, also through a parent; and it adds a gradient's
    stops one at a time, each after a search of those before. So a gradient
    defined after 45,000 shapes that use it took 37 s, and 20,000 uses of a
    gradient of 2,000 stops 40 s.

    prepare() copies each gradient a fill or stroke names (and the element
    whose stops it takes through "xlink:href") to the front of the document,
    where the walk finds it first, its stops given the colour and opacity
    their own place gives them; a fill, stroke or clip path that names no
    element the reader would use becomes "x", which the reader draws as it
    draws a reference it cannot find. What the walks and stops still cost
    is bounded. Before, the elements of a deep document are given the
    properties they inherit (inheritProperties). The document's styles and
    class rules must be attributes
    already (SvgClassRules), unless the toolkit reads the rules itself. */
struct SvgReferences
{
    /** The elements the reader's walks and stop searches may pass in all. */
    static constexpr double maxLookupSteps = 5.0e7;

    /** Documents whose elements lie deeper than this on average get their
        inherited properties (inheritProperties). */
    static constexpr double deepDocumentLevels = 16.0;

    /** Readies the document; false when its lookups would still cost more
        than the bound. With rulesAsWritten, class rules the toolkit reads
        itself may name gradients too. */
    static bool prepare(juce::XmlElement& svg, bool rulesAsWritten);

    /** Gives each element the style properties its parents give it (and the
        reader's default where none does), so that the reader's search for a
        property stops at the element instead of walking up to the root for
        each property of each element: a drawing 250 groups deep took 2 s. */
    static void inheritProperties(juce::XmlElement& svg);

    SvgReferences() = delete;
};

} // namespace runa
