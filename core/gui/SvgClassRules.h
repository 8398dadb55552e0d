#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace runa
{

/** The class rules of an SVG document's "style" elements, as the toolkit's
    SVG reader applies them, turned into attributes of the elements they
    style. The reader searches the whole text of the rules for an element's
    class each time it reads one of its style properties, so rules times
    classed elements cost their product (4,000 of each took 5 s); a
    document whose rules are attributes costs its size.

    The reader finds a class as any "." in the rules text followed by the
    class (ignoring case), blanks and a "{" or ","; the rule's text runs
    from the next "{" to the next "}", and a property is the first rule of
    the class that names it, before the element's parents are asked. A rule
    that lacks a property with a default in the reader (stroke-width,
    font-size, stop-opacity) gives the default. Each of the properties the
    reader reads becomes an attribute of the element that has none of that
    name, with the value the reader would find; the classes go and the
    "style" elements become "metadata" elements, which the reader passes
    by.

    The result is the reader's where it reads the rules before any element
    it draws: "style" elements (and the first one of each "defs") directly
    below the root, before the root's first drawn child. For any other
    document the toolkit reads the rules itself, if its cost stays within
    a bound. In either case an element's own "style" attribute becomes its
    attributes the same way (the reader searches the style's text again for
    each property, and for each mention of the property's name). */
struct SvgClassRules
{
    enum class Outcome
    {
        /** No class, "style" element or style: the document is read as it is. */
        none,
        /** The rules and styles became attributes of the copy. */
        resolved,
        /** The styles became attributes of the copy; the toolkit reads the
            rules itself (few, or read late). */
        asWritten,
        /** The rules would cost the toolkit, or their resolution, too much. */
        refused
    };

    /** The reader's character steps through the rules text the document
        may cost before it is refused. */
    static constexpr double maxToolkitSteps = 2.0e8;

    /** Resolves the document's class rules and styles into a copy (set
        unless the outcome is none or refused). */
    static Outcome resolve(const juce::XmlElement& svg, std::unique_ptr<juce::XmlElement>& resolved);

    SvgClassRules() = delete;
};

} // namespace runa
