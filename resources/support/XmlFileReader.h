#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace runa
{

/** Reads settings and preset documents strictly: JUCE's parser hands back
    whatever it read of a document cut short inside its root tag, so a
    document that does not end with the close of an element, or that the
    parser complains about, counts as unreadable. */
struct XmlFileReader
{
    /** Anything larger is not a document of ours. */
    static constexpr juce::int64 MaxFileSize = 64 << 20;

    /** Elements nested deeper than this are refused unparsed. */
    static constexpr int MaxNestingDepth = 256;

    /** Elements of more attributes are refused: the toolkit looks an
        attribute up along its element's list, and a value tree a property
        along its own, so an element's cost grows with their square (65,536
        attributes took 15 s to read as settings and write back). */
    static constexpr int MaxAttributesPerElement = 1 << 11;

    /** Documents of more distinct element and attribute names are refused:
        each joins the toolkit's pool of names, a sorted array. */
    static constexpr int MaxDistinctNames = 1 << 16;

    /** An attribute value with up to this many references is read by the
        toolkit's parser as it is written; one with more is expanded apart. */
    static constexpr int MaxReferencesAsWritten = 32;

    /** The root element, or null with the reason in error. A missing file
        gives null and the error "missing". */
    static std::unique_ptr<juce::XmlElement> read(const juce::File& file, juce::String& error);

    /** The same for a document's text. */
    static std::unique_ptr<juce::XmlElement> parse(const juce::String& text, juce::String& error);

    /** How our documents are written: UTF-8, wrapped at 60 columns, "\n" line feeds. */
    static juce::XmlElement::TextFormat getWriteFormat();

    /** Documents nested deeper than this are written on one line: the toolkit
        indents each line by its depth, so their text would grow with their
        size times their depth. */
    static constexpr int MaxIndentedDepth = 16;

    /** The format for this document: as above, on one line when it nests
        deeper than MaxIndentedDepth. */
    static juce::XmlElement::TextFormat getWriteFormat(const juce::XmlElement& document);

private:
    /** The toolkit's parser on text the checks passed. */
    static std::unique_ptr<juce::XmlElement> parseChecked(const juce::String& text, juce::String& error);
};

} // namespace runa
