#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace runa
{

/** The one way SVG documents become drawables. The toolkit's SVG reader
    steps past the end of path data whose "h" or "v" has no number after
    it, follows "use" links and clip paths by recursion, turns each
    drawable's bounds into whole numbers without a range check and cuts a
    dashed outline into all its dashes as it reads; it decodes embedded
    pictures with the toolkit's image decoders and reads a file of any other
    picture link's name. A document passes when its path data has a number
    after every "h" and "v", its links are few and end within a short chain,
    no clip path's content may be clipped again, no coordinate (in an
    attribute or a style rule), scaled by the transforms and view boxes
    around it, by links and by the elements a clip path clips, can leave
    maxCoordinate, its dash arrays and clip paths stay within maxDashes and
    maxClipCopies, and its pictures are embedded PNG or JPEG data that
    CheckedImageReader takes, at most its maxSide on a side. The toolkit's
    reader also refits a group for each child it adds to it, so a document
    has at most maxElements elements and each of them at most maxChildren;
    and a drawable whose content is smaller than minExtent (but not empty)
    is not made, since fitting it to an area would scale it past the
    toolkit's int arithmetic, nor one whose outlines cross it more than
    maxOutlineCrossings times, which would take seconds to draw. Class rules
    of "style" elements are turned into attributes first (SvgClassRules),
    since the reader searches all the rules for every classed element. */
struct CheckedSvgReader
{
    static constexpr int maxNestingDepth = 256;

    /** Documents with more elements than this in all are not read. */
    static constexpr int maxElements = 50000;

    /** Nor those with an element of more child elements than this. */
    static constexpr int maxChildren = 2000;

    /** Nor those whose drawable, not empty, is smaller than this on its longer side. */
    static constexpr float minExtent = 1.0e-3f;

    /** Nor those whose shapes' outlines, added up, run from top to bottom
        more than this many times the drawable's longer side: drawing one
        costs the renderer about that many lines for each pixel of the side
        it is drawn at (a path crossing it 10,000 times takes about half a
        second to draw at 2048 pixels). */
    static constexpr double maxOutlineCrossings = 10000.0;

    /** Documents with more "use" links than this are not read. */
    static constexpr int maxLinks = 1024;

    /** "use" links may lead on through at most this many others. */
    static constexpr int maxLinkChain = 16;

    static constexpr double maxCoordinate = 1.0e8;

    /** Documents whose dash arrays could cut their outlines into more dashes than this are not read. */
    static constexpr double maxDashes = 200000.0;

    /** Nor those whose clip paths could be drawn again with more elements than this in all. */
    static constexpr double maxClipCopies = 100000.0;

    /** False for path data the toolkit's reader would step past the end
        of: an "h" or "v" (either case) whose missing number it skips one
        character at the end of the text. */
    static bool isSafePathData(const juce::String& pathData);

    /** Whether the toolkit's reader can take the element as said above. */
    static bool isSafe(const juce::XmlElement& svg);

    /** The drawable of the element, or null when it is not safe or not an
        SVG the toolkit reads. */
    static std::unique_ptr<juce::Drawable> createDrawable(const juce::XmlElement& svg);

    /** The same for a document's text, which goes through the nesting check
        before the toolkit's XML parser. */
    static std::unique_ptr<juce::Drawable> createDrawable(const juce::String& text);

    CheckedSvgReader() = delete;
};

} // namespace runa
