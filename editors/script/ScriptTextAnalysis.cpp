/*
 * Answers questions about script text by scanning it afresh on each call, so no result is kept
 * between edits. Token, argument, indentation and namespace lookups walk outwards from a position
 * by character or line. The definition lookups share one regular expression built in
 * findDefinition, to which each adds its own tail and then reads the capture groups. Ranges are
 * character indices into the whole document. Only selectJsonBlock and moveToDefinition act on the
 * editor, changing its selection or caret but not the text.
 */
#include "editors/script/ScriptTextAnalysis.h"

#include "core/util/RegexSearch.h"

#include <cstring>

namespace runa
{

// Dots, brackets and quotes belong to a token, so list[0].name is found as one piece. Blanks and
// parentheses end it, as does the 0 read at the end of the document.
bool ScriptTextAnalysis::isTokenCharacter(juce::juce_wchar c) noexcept
{
    return juce::CharacterFunctions::isLetterOrDigit(c) || c == '"' || c == '.' || c == '[' || c == ']' || c == '_';
}

// Finds the token's end first, then walks back from there, so a caret inside or just behind a
// token gives the same range. With no token on either side the range is empty at the position.
juce::Range<int> ScriptTextAnalysis::getTokenRange(const juce::CodeDocument::Position& pos)
{
    auto end = pos;

    while (isTokenCharacter(end.getCharacter()))
        end.moveBy(1);

    auto start = end;

    // The index check keeps the walk on this line, because moving back from column 0 would step
    // into the previous one.
    while (start.getIndexInLine() > 0 && isTokenCharacter(start.movedBy(-1).getCharacter()))
        start.moveBy(-1);

    return {start.getPosition(), juce::jmax(start.getPosition(), end.getPosition())};
}

juce::Range<int> ScriptTextAnalysis::getTokenRangeAtCaret(const juce::CodeEditorComponent& editor)
{
    return getTokenRange(editor.getCaretPos());
}

juce::String ScriptTextAnalysis::getTokenAtCaret(const juce::CodeEditorComponent& editor)
{
    const auto r = getTokenRangeAtCaret(editor);
    auto& doc = editor.getDocument();
    return doc.getTextBetween({doc, r.getStart()}, {doc, r.getEnd()});
}

// With stepBack false this reads the character at the position itself. At the document start there
// is nothing before it, and 0 is returned.
juce::juce_wchar ScriptTextAnalysis::getCharacterBefore(const juce::CodeDocument::Position& pos, bool stepBack)
{
    if (!stepBack)
        return pos.getCharacter();

    return pos.getPosition() == 0 ? 0 : pos.movedBy(-1).getCharacter();
}

// Looks at the character just before the position. Behind f(a, b) at the document start, the
// closing bracket is at 6 and the opening one at 1, giving the range 2 to 6, the arguments without
// their brackets.
juce::Range<int> ScriptTextAnalysis::getArgumentRangeBefore(const juce::CodeDocument::Position& pos)
{
    if (pos.getPosition() == 0)
        return {};

    auto p = pos.movedBy(-1);
    const auto c = p.getCharacter();

    if (c == ')')
    {
        const auto e = p.getPosition();

        if (p.getPosition() == 0)
            return {};

        p.moveBy(-1);

        // An empty argument list has nothing to select.
        if (p.getCharacter() == '(')
            return {};

        while (p.getCharacter() != '(' && p.getIndexInLine() > 0)
            p.moveBy(-1);

        const auto start = p.getPosition() + 1;
        return {start, juce::jmax(e, start)};
    }

    // After a line break the result is only an insertion point: the empty range right behind the
    // nearest tab further back.
    if (c == '\n' || c == '\r')
    {
        while (p.getPosition() > 0 && p.getCharacter() != '\t')
            p.moveBy(-1);

        return juce::Range<int>::emptyRange(p.getPosition() + 1);
    }

    return {};
}

juce::String ScriptTextAnalysis::getLeadingBlanks(const juce::String& line)
{
    const auto text = line.removeCharacters("\r\n");
    int i = 0;

    while (i < text.length() && (text[i] == ' ' || text[i] == '\t'))
        ++i;

    return text.substring(0, i);
}

// Opening braces minus closing ones, ignoring quoted text and whatever follows two slashes. "}
// else {" gives 0, and "if (a) { // {" gives 1.
int ScriptTextAnalysis::getBraceBalance(const juce::String& line)
{
    int balance = 0;
    auto p = line.getCharPointer();

    while (!p.isEmpty())
    {
        const auto c = p.getAndAdvance();

        if (c == '"' || c == '\'')
        {
            while (!p.isEmpty() && p.getAndAdvance() != c)
            {
            }
        }
        else if (c == '/' && *p == '/')
            break;
        else if (c == '{')
            ++balance;
        else if (c == '}')
            --balance;
    }

    return balance;
}

// Walks up from the line above the position, adding brace balances. A closed block cancels out, -1
// for its end and +1 for its start, so the first positive sum marks the line opening the enclosing
// block. On false blockIndent is left untouched, though lineIndent may already be set.
bool ScriptTextAnalysis::getIndentations(const juce::CodeDocument& doc, const juce::CodeDocument::Position& pos,
                                         const juce::String& step, juce::String& blockIndent, juce::String& lineIndent)
{
    int sum = 0;
    bool seenNonBlank = false;
    int line = pos.getLineNumber();

    while (line > 0)
    {
        --line;
        const auto text = doc.getLine(line);
        sum += getBraceBalance(text.trimStart());

        if (sum > 0)
        {
            blockIndent = getLeadingBlanks(text);

            // With only blank lines in between, the opener itself is the nearest text, so the new
            // line goes one step deeper than it.
            if (!seenNonBlank)
                lineIndent = blockIndent + step;

            return true;
        }

        // The nearest line with text sets lineIndent once; lines further up only count towards the
        // balance.
        if (!seenNonBlank && text.trim().isNotEmpty())
        {
            seenNonBlank = true;
            lineIndent = getLeadingBlanks(text);
        }
    }

    return false;
}

// Searches upwards for the nearest line with "namespace" at column 0, then counts braces down to
// the position. The name is returned only if a brace is still open there.
juce::String ScriptTextAnalysis::getNamespaceAt(juce::CodeDocument& doc, const juce::CodeDocument::Position& pos)
{
    juce::String name;
    int namespaceLine = -1;

    for (int line = pos.getLineNumber(); line > 0; --line)
    {
        const auto text = doc.getLine(line);

        if (!text.startsWith("namespace"))
            continue;

        // one line, a fixed pattern: no limit is within reach
        const auto groups = RegexSearch::getRegexMatchGroups("namespace\\s+(\\S*)", text).value;

        if (groups.size() > 1)
        {
            name = groups[1];
            namespaceLine = line;
            break;
        }
    }

    if (name.isEmpty() || namespaceLine == pos.getLineNumber())
        return {};

    const auto lineLength = doc.getLine(namespaceLine).removeCharacters("\r\n").length();
    juce::CodeDocument::Position p(doc, namespaceLine, juce::jmin(pos.getIndexInLine(), lineLength));
    int count = 0;

    while (p.getPosition() < pos.getPosition())
    {
        const auto c = p.getCharacter();

        if (c == '{')
            ++count;
        else if (c == '}')
        {
            // This brace closes the namespace itself, so the position lies behind it.
            if (count == 1)
                return {};

            --count;
        }

        p.moveBy(1);
    }

    return count > 0 ? name : juce::String();
}

// Looks up what stands before the last dot, so "a.b.c" searches for "a.b". The first match in the
// list wins, and input without a dot gives an empty string.
juce::String ScriptTextAnalysis::getTypedVariableClass(const TypedVariables& variables, const juce::String& input)
{
    if (!input.containsChar('.'))
        return {};

    const auto name = input.upToLastOccurrenceOf(".", false, false);

    for (const auto& v : variables)
        if (v.first == name)
            return v.second;

    return {};
}

// The range covers both marker comments as well as the JSON between them. A missing marker, or a
// closing one ahead of the opening one, gives an empty range, which selectJsonBlock reports as
// false.
juce::Range<int> ScriptTextAnalysis::getJsonBlockRange(const juce::CodeDocument& doc, const juce::String& name)
{
    const auto text = doc.getAllContent();
    const auto open = "// [JSON " + name + "]";
    const auto close = "// [/JSON " + name + "]";
    const auto start = text.indexOf(open);
    const auto end = text.indexOf(close);

    if (start < 0 || end < 0)
        return {};

    return {start, juce::jmax(start, end + close.length())};
}

bool ScriptTextAnalysis::selectJsonBlock(juce::CodeEditorComponent& editor, const juce::String& name)
{
    const auto r = getJsonBlockRange(editor.getDocument(), name);

    if (r.isEmpty())
        return false;

    editor.setHighlightedRegion(r);
    return true;
}

// Puts a backslash before each character with a meaning in patterns, so "a.b" becomes "a\.b" and
// its dot matches only a dot.
juce::String ScriptTextAnalysis::escapeForPattern(const juce::String& text)
{
    static const juce::String special("\\^$.|?*+()[]{}/-");
    juce::String out;
    // Twice the size is enough even if every character needs a backslash.
    out.preallocateBytes(text.getNumBytesAsUTF8() * 2);

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (special.containsChar(c))
            out << '\\';

        out << juce::String::charToString(c);
    }

    return out;
}

// The name is escaped but the tail is used as a raw pattern. Group 0 is the whole match and groups
// 1 and 2 are the optional keywords, so the tail's own groups start at 3; callers rely on these
// indices.
juce::StringArray ScriptTextAnalysis::findDefinition(const juce::String& text, const juce::String& variableName,
                                                     const juce::String& tail)
{
    const auto pattern = "(const)?\\s*(global|var|reg)?\\s*" + escapeForPattern(variableName) + tail;

    // a search its limit stopped finds no definition: the editor then moves
    // nowhere and renames nothing, as for a name defined nowhere
    return RegexSearch::getRegexMatchGroups(pattern, text).value;
}

// The tail demands a line break after the semicolon, and the returned position lies behind that
// break. Position 0 means no definition was found; a real match cannot end there, which is what
// moveToDefinition tests.
juce::CodeDocument::Position ScriptTextAnalysis::getPositionAfterDefinition(juce::CodeDocument& doc,
                                                                            const juce::String& variableName)
{
    const auto text = doc.getAllContent();
    const auto groups = findDefinition(text, variableName, "\\s*=\\s*.*;[\\n\\r]");

    if (groups.isEmpty())
        return {doc, 0};

    const auto index = text.indexOf(groups[0]);
    return {doc, index < 0 ? 0 : index + groups[0].length()};
}

void ScriptTextAnalysis::moveToDefinition(juce::CodeEditorComponent& editor, const juce::String& variableName)
{
    const auto pos = getPositionAfterDefinition(editor.getDocument(), variableName);

    if (pos.getPosition() > 0)
        editor.moveCaretTo(pos, false);
}

// Group 3 is the text before the call's bracket. "k = Engine.createTimer();" gives true, "k =
// Content.addKnob(...);" gives false, and so does a name with no such definition.
bool ScriptTextAnalysis::isDefinedByOtherCall(const juce::CodeEditorComponent& editor, const juce::String& variableName)
{
    const auto groups = findDefinition(editor.getDocument().getAllContent(), variableName, "\\s*=\\s*(.*)\\(.*;");
    return groups.size() == 4 && !groups[3].contains("Content.add");
}

// Groups 3 to 7 are the called function, the quoted name, x, y and the remaining arguments. Name
// and coordinates are replaced, the rest is kept: Content.addKnob("a", 10, 20) with new name b at
// 30, 40 becomes Content.addKnob("b", 30, 40). Both coordinates must be plain digits in the
// source, otherwise the result is empty.
juce::String ScriptTextAnalysis::getComponentDefinitionForNewName(const juce::CodeEditorComponent& editor,
                                                                  const juce::String& oldName,
                                                                  const juce::String& newName, int x, int y)
{
    const auto groups = findDefinition(editor.getDocument().getAllContent(), oldName,
                                       "\\s*=\\s*([\\w\\.]+)\\(\"(\\w+)\"\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)(.*)\\);");

    if (groups.size() != 8)
        return {};

    return "\nconst var " + newName + " = " + groups[3] + "(\"" + newName + "\", " + juce::String(x) + ", " +
           juce::String(y) + groups[7] + ");\n";
}

// Counts UTF-8 bytes, not characters, over leading blanks and comments: "// a", a line feed and
// "x" give 5.
int ScriptTextAnalysis::getLeadingCommentLength(const juce::String& text)
{
    const auto* s = text.toRawUTF8();
    const auto length = static_cast<int>(text.getNumBytesAsUTF8());
    int i = 0;

    while (i < length)
    {
        if (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')
        {
            ++i;
        }
        else if (s[i] == '/' && i + 1 < length && s[i + 1] == '/')
        {
            while (i < length && s[i] != '\n')
                ++i;
        }
        else if (s[i] == '/' && i + 1 < length && s[i + 1] == '*')
        {
            const auto* end = std::strstr(s + i + 2, "*/");

            // A block comment that is never closed voids the whole count, including comments
            // before it.
            if (end == nullptr)
                return 0;

            i = static_cast<int>(end - s) + 2;
        }
        else
            break;
    }

    return i;
}

// A bare caret counts as empty, since both ends then coincide.
bool ScriptTextAnalysis::isSelectionEmpty(const juce::CodeEditorComponent& editor)
{
    return editor.getSelectionStart() == editor.getSelectionEnd();
}

} // namespace runa
