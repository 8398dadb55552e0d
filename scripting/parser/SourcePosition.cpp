/*
 * Turns a pointer into a script's text into things a person can read: line and column, byte
 * offset, and the name of the callback or file. The object keeps the text itself, and every
 * measurement runs from the start of that text to the pointer. A default object has a null
 * pointer, for which line, column and offset fall back to 1, 1 and 0.
 */
#include "scripting/parser/SourcePosition.h"

#include <cstring>

namespace runa
{

// The pointer is taken from the member, not from the parameter; program is declared before
// position and is therefore already built.
RunaJavascriptEngine::RootObject::SourcePosition::SourcePosition(const juce::String& programText,
                                                                 const juce::String& externalFileText)
    : program(programText), externalFile(externalFileText), position(program.getCharPointer())
{
}

void RunaJavascriptEngine::RootObject::SourcePosition::getLineAndColumn(int& line, int& column) const
{
    line = 1;
    column = 1;

    if (position.getAddress() == nullptr)
        return;

    auto end = position.getAddress();

    for (auto i = program.getCharPointer(); i.getAddress() < end;)
    {
        auto c = i.isEmpty() ? 0 : i.getAndAdvance();

        if (c == 0)
            break;

        if (c == '\n')
        {
            ++line;
            column = 1;
        }
        else
            ++column;
    }
}

juce::String RunaJavascriptEngine::RootObject::SourcePosition::getCallbackName(bool returnFileName) const
{
    if (program.startsWith("function"))
    {
        // Only the name is copied: the program may be long, and a parse asks
        // once per function value.
        const auto* text = program.toRawUTF8();
        const auto* name = std::strstr(text, "function ");

        if (name == nullptr)
            return {};

        name += std::strlen("function ");
        // "function onNoteOn() {" gives "onNoteOn"; without a bracket the name runs to the end of
        // the text.
        const auto* bracket = std::strchr(name, '(');
        const auto* end = bracket != nullptr ? bracket : name + std::strlen(name);
        return juce::String(juce::CharPointer_UTF8(name), juce::CharPointer_UTF8(end));
    }

    if (externalFile.isEmpty())
        return "onInit";

    // Backslashes are unified first, so "ui\Main.js" and "ui/Main.js" both give "Main.js".
    if (returnFileName)
        return externalFile.replaceCharacter('\\', '/').fromLastOccurrenceOf("/", false, false);

    return {};
}

int RunaJavascriptEngine::RootObject::SourcePosition::getCharIndex() const
{
    if (position.getAddress() == nullptr)
        return 0;

    return (int)(position.getAddress() - program.getCharPointer().getAddress());
}

void RunaJavascriptEngine::RootObject::SourcePosition::throwError(const juce::String& message) const
{
    throw Error(*this, message);
}

} // namespace runa
