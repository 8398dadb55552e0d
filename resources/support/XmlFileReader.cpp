#include "resources/support/XmlFileReader.h"

#include "core/util/Utf8.h"
#include "core/util/XmlNestingCheck.h"

namespace runa
{

std::unique_ptr<juce::XmlElement> XmlFileReader::read(const juce::File& file, juce::String& error)
{
    if (!file.existsAsFile())
    {
        error = "missing";
        return {};
    }

    if (file.getSize() > MaxFileSize)
    {
        error = "the file is too large";
        return {};
    }

    juce::MemoryBlock bytes;
    juce::String text;

    if (!file.loadFileAsData(bytes))
    {
        error = "the file cannot be read";
        return {};
    }

    if (!Utf8::toText(bytes.getData(), bytes.getSize(), text))
    {
        error = "the document is not valid UTF-8 text";
        return {};
    }

    return parse(text, error);
}

std::unique_ptr<juce::XmlElement> XmlFileReader::parse(const juce::String& text, juce::String& error)
{
    // the toolkit's string functions and parser step over the end of text
    // that breaks off inside a multi-byte character
    if (!Utf8::isWellFormed(text))
    {
        error = "the document is not valid UTF-8 text";
        return {};
    }

    if (!text.trimEnd().endsWithChar('>'))
    {
        error = text.trim().isEmpty() ? "the file is empty" : "the document is incomplete";
        return {};
    }

    // documents of ours are far shallower; deeper text would overflow the
    // parser's stack
    if (XmlNestingCheck::isUnsafeToParse(text, MaxNestingDepth))
    {
        error = "the document is nested too deeply or has a document type";
        return {};
    }

    juce::XmlDocument doc(text);
    auto xml = doc.getDocumentElement();
    error = doc.getLastParseError();

    if (error.isNotEmpty())
        return {};

    if (xml == nullptr)
        error = "the document holds no element";

    return xml;
}

juce::XmlElement::TextFormat XmlFileReader::getWriteFormat()
{
    juce::XmlElement::TextFormat format;
    format.customEncoding = "UTF-8";
    format.lineWrapLength = 60;
    format.newLineChars = "\n";
    return format;
}

} // namespace runa
