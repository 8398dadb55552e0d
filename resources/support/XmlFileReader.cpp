#include "resources/support/XmlFileReader.h"

#include "core/util/Utf8.h"
#include "core/util/XmlNestingCheck.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace runa
{

namespace xml_file_reader_cpp
{

/** Why the check refused the text, and on which line. */
juce::String describe(const juce::String& text, const XmlNestingCheck::Refusal& refusal)
{
    using Refusal = XmlNestingCheck::Refusal;
    const auto* bytes = text.toRawUTF8();
    const auto* at = bytes + refusal.offset;
    const auto line = " (line " + juce::String(1 + std::count(bytes, at, '\n')) + ")";

    switch (refusal.kind)
    {
    case Refusal::notUtf8:
        return "the document is not valid UTF-8 text";
    case Refusal::documentType:
        return "the document has a document type" + line + ", which is not read";
    case Refusal::processingInstruction:
        return "the document has a processing instruction inside its root element" + line;
    case Refusal::unknownReference:
    {
        // the reference as far as a name goes, e.g. "&nbsp;"
        int length = 1;

        while (length < 32 && at[length] != 0 && at[length] != ';' && at[length] != '<' && at[length] != '&' &&
               !juce::CharacterFunctions::isWhitespace(static_cast<juce::juce_wchar>(at[length])))
            ++length;

        // not within a character
        while (length > 1 && (static_cast<unsigned char>(at[length]) & 0xc0) == 0x80)
            --length;

        if (length == 1)
            return "the document has a \"&\" that starts no entity" + line;

        const auto name = juce::String::fromUTF8(at, length + (at[length] == ';' ? 1 : 0));
        return "the document refers to the unknown entity \"" + name + "\"" + line +
               ", which is none of XML's five nor a character's number";
    }
    case Refusal::endlessText:
        return "the document has text the reader would never finish" + line;
    case Refusal::tooDeep:
        return "the document is nested more than " + juce::String(XmlFileReader::MaxNestingDepth) + " elements deep" +
               line;
    case Refusal::none:
        break;
    }

    return {};
}

} // namespace xml_file_reader_cpp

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
    std::vector<XmlNestingCheck::ValueWithReferences> values;
    XmlNestingCheck::Names names;

    if (const auto refusal = XmlNestingCheck::findRefusal(text, MaxNestingDepth, values, names);
        refusal.kind != XmlNestingCheck::Refusal::none)
    {
        error = xml_file_reader_cpp::describe(text, refusal);
        return {};
    }

    if (names.mostAttributes > MaxAttributesPerElement)
    {
        error = "an element of the document has more than " + juce::String(MaxAttributesPerElement) + " attributes";
        return {};
    }

    if (names.numDistinct > MaxDistinctNames)
    {
        error =
            "the document has more than " + juce::String(MaxDistinctNames) + " distinct element and attribute names";
        return {};
    }

    // The parser copies an attribute's value so far for each reference in it,
    // so a value of many takes a time growing with its square (a preset's
    // JSON text, each quote written as "&quot;"). A value of a few goes to the
    // parser as it stands. One of more is expanded here in one pass and
    // reaches the parser as a marker, which is then replaced; so is one whose
    // name its element repeats, which the replacing refuses. Replacing a value
    // looks it up by name, past the attributes before it, so those walks
    // together may not outgrow the text. A run of DEL characters longer than
    // any in the text makes the markers unlike any value of the document.
    std::vector<const XmlNestingCheck::ValueWithReferences*> marked;
    juce::int64 walk = 0;

    for (const auto& v : values)
    {
        if (v.numReferences > MaxReferencesAsWritten || v.repeatsName)
        {
            marked.push_back(&v);
            walk += v.attribute + 1;
        }
    }

    if (marked.empty())
        return parseChecked(text, error);

    const auto* bytes = text.toRawUTF8();
    const auto numBytes = static_cast<int>(text.getNumBytesAsUTF8());

    if (walk > numBytes)
    {
        error = "the document has too many attributes before its values with many references";
        return {};
    }

    int longestRun = 0;

    for (int run = 0, i = 0; i < numBytes; ++i)
        longestRun = juce::jmax(longestRun, run = bytes[i] == 0x7f ? run + 1 : 0);

    const auto markerStart = juce::String::repeatedString("\x7f", longestRun + 1);
    juce::MemoryOutputStream withMarkers;
    juce::StringArray expanded;
    int copied = 0;

    for (const auto* v : marked)
    {
        withMarkers.write(bytes + copied, static_cast<size_t>(v->begin - copied));
        withMarkers << markerStart << expanded.size();
        expanded.add(XmlNestingCheck::expandReferences(text, v->begin, v->end));
        copied = v->end;
    }

    withMarkers.write(bytes + copied, static_cast<size_t>(numBytes - copied));

    auto xml = parseChecked(withMarkers.toUTF8(), error);

    if (xml == nullptr)
        return {};

    // the elements in the order the parser made them
    std::vector<juce::XmlElement*> pending{xml.get()};
    int element = 0;
    size_t next = 0;

    while (!pending.empty() && next < marked.size())
    {
        auto* e = pending.back();
        pending.pop_back();

        for (; next < marked.size() && marked[next]->element == element; ++next)
        {
            const auto& name = marked[next]->name;

            // a repeated name: the first of them is not the one the value was read for
            if (e->getStringAttribute(name) != markerStart + juce::String((int)next))
            {
                error = "the element " + e->getTagName() + " repeats its attribute " + name;
                return {};
            }

            e->setAttribute(name, expanded[(int)next]);
        }

        ++element;
        const auto before = pending.size();

        for (auto* c : e->getChildIterator())
            if (!c->isTextElement())
                pending.push_back(c);

        std::reverse(pending.begin() + (std::ptrdiff_t)before, pending.end());
    }

    if (next < marked.size())
    {
        error = "the document's values cannot be placed";
        return {};
    }

    return xml;
}

std::unique_ptr<juce::XmlElement> XmlFileReader::parseChecked(const juce::String& text, juce::String& error)
{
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

juce::XmlElement::TextFormat XmlFileReader::getWriteFormat(const juce::XmlElement& document)
{
    std::vector<std::pair<const juce::XmlElement*, int>> pending{{&document, 1}};

    while (!pending.empty())
    {
        const auto [e, depth] = pending.back();
        pending.pop_back();

        if (depth > MaxIndentedDepth)
            return getWriteFormat().singleLine();

        for (auto* c : e->getChildIterator())
            pending.emplace_back(c, depth + 1);
    }

    return getWriteFormat();
}

} // namespace runa
