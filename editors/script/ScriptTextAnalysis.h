#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <utility>
#include <vector>

namespace runa
{

/** Reads script text around a position: the token at a caret, the argument
    list before it, the indentation a new line gets, the enclosing namespace,
    the typed variable before a dot, and searches for definitions and JSON
    blocks. Stateless; works on any JUCE code editor and document. */
struct ScriptTextAnalysis
{
    /** Pairs of variable name and API class name. */
    using TypedVariables = std::vector<std::pair<juce::String, juce::String>>;

    /** Letters, digits and the characters " . [ ] _ */
    static bool isTokenCharacter(juce::juce_wchar c) noexcept;

    /** The token around the position: forward over token characters, then
        back from there, never across the line start. */
    static juce::Range<int> getTokenRange(const juce::CodeDocument::Position& pos);
    static juce::Range<int> getTokenRangeAtCaret(const juce::CodeEditorComponent& editor);
    static juce::String getTokenAtCaret(const juce::CodeEditorComponent& editor);

    /** With stepBack the character before the position (0 at the start),
        else the one at it. */
    static juce::juce_wchar getCharacterBefore(const juce::CodeDocument::Position& pos, bool stepBack);

    /** The range to select after an insertion that ends at the position: the
        bracketed arguments before a closing bracket, the empty range after
        the last tab before a line break, else empty. */
    static juce::Range<int> getArgumentRangeBefore(const juce::CodeDocument::Position& pos);

    /** Walks up from the position's line summing brace balances. True when
        an enclosing block was found: blockIndent is its opening line's
        blanks. lineIndent is what a new line at the position gets. */
    static bool getIndentations(const juce::CodeDocument& doc, const juce::CodeDocument::Position& pos,
                                const juce::String& step, juce::String& blockIndent, juce::String& lineIndent);

    /** The blanks at the start of the line, line-break characters removed first. */
    static juce::String getLeadingBlanks(const juce::String& line);

    /** "{" minus "}" outside quotes, up to a line comment. */
    static int getBraceBalance(const juce::String& line);

    /** The namespace that encloses the position, or empty. A namespace
        declared on the first line is not seen, and braces count from the
        position's column on the namespace line. */
    static juce::String getNamespaceAt(juce::CodeDocument& doc, const juce::CodeDocument::Position& pos);

    /** The class of the typed variable named before the input's last dot. */
    static juce::String getTypedVariableClass(const TypedVariables& variables, const juce::String& input);

    /** From "// [JSON name]" to the end of "// [/JSON name]"; empty when
        either marker is missing. */
    static juce::Range<int> getJsonBlockRange(const juce::CodeDocument& doc, const juce::String& name);

    /** Highlights the named JSON block; false, changing nothing, when there is none. */
    static bool selectJsonBlock(juce::CodeEditorComponent& editor, const juce::String& name);

    /** Just after the line break of the variable's definition, or the
        document start. */
    static juce::CodeDocument::Position getPositionAfterDefinition(juce::CodeDocument& doc,
                                                                   const juce::String& variableName);
    static void moveToDefinition(juce::CodeEditorComponent& editor, const juce::String& variableName);

    /** True when the definition assigns what a call returns, unless that is
        a "Content.add" call. */
    static bool isDefinedByOtherCall(const juce::CodeEditorComponent& editor, const juce::String& variableName);

    /** A copy of a component's definition under a new name and position,
        or empty when the old one is no factory call. */
    static juce::String getComponentDefinitionForNewName(const juce::CodeEditorComponent& editor,
                                                         const juce::String& oldName, const juce::String& newName,
                                                         int x, int y);

    /** The selection starts where it ends. */
    static bool isSelectionEmpty(const juce::CodeEditorComponent& editor);

    /** Bytes of leading blanks and comments; 0 for an unclosed block comment. */
    static int getLeadingCommentLength(const juce::String& text);

    /** The text with every character that means something in a pattern escaped. */
    static juce::String escapeForPattern(const juce::String& text);

    ScriptTextAnalysis() = delete;

private:
    static juce::StringArray findDefinition(const juce::String& text, const juce::String& variableName,
                                            const juce::String& tail);
};

} // namespace runa
