#include "resources/support/XmlFileReader.h"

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

    return parse(file.loadFileAsString(), error);
}

std::unique_ptr<juce::XmlElement> XmlFileReader::parse(const juce::String& text, juce::String& error)
{
    if (!text.trimEnd().endsWithChar('>'))
    {
        error = text.trim().isEmpty() ? "the file is empty" : "the document is incomplete";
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

} // namespace runa
