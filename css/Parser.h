#pragma once

#include "css/KeywordDataBase.h"
#include "css/StyleSheet.h"

#include <memory>
#include <set>

namespace runa
{
namespace simple_css
{

enum class PropertyType
{
    Layout = 0,
    Positioning = 1,
    Transform = 2,
    Border = 3,
    BorderRadius = 4,
    Background = 5,
    Transition = 6,
    Shadow = 7,
    Font = 8,
    Variable = 9,
    Other = 10
};

enum class ValueType
{
    Undefined = 0,
    Colour,
    Gradient,
    Size,
    Number,
    Time,
    Variable
};

PropertyType getPropertyType(const juce::String& name);
ValueType getValueType(const juce::String& token);
juce::String normaliseValue(const juce::String& token, ValueType type);
juce::String getSuffixForValue(PropertyType type, const juce::String& name, const juce::String& value);

/** Reads style-sheet text into raw rules and builds style sheets from them. */
class Parser
{
public:
    enum class TokenType
    {
        EndOfFile = 0,
        OpenBracket,
        CloseBracket,
        At,
        Keyword,
        Dot,
        Hash,
        Colon,
        Comma,
        Semicolon,
        OpenParen,
        Quote,
        CloseParen,
        Value,
        Asterisk
    };

    struct RawDeclaration
    {
        juce::String name;
        std::vector<juce::String> values;
    };

    struct RawRule
    {
        std::vector<std::vector<ComplexSelector::Item>> selectorLists;
        std::vector<RawDeclaration> declarations;
    };

    /** A sheet's declarations may not pass this many values, each
        declaration counted with its name and value tokens once for every
        pseudo-state of its rule's selectors, each of which keeps its own. */
    static constexpr size_t MaxStoredValues = size_t(1) << 22;

    /** The most distinct variable names a sheet may declare: each joins
        the toolkit's pool of names. */
    static constexpr size_t MaxVariableNames = size_t(1) << 16;

    /** The most steps the search for the sheets of selector lists may take
        along lists that name a selector twice, which also take longer ones. */
    static constexpr size_t MaxSelectorListSteps = size_t(1) << 24;

    explicit Parser(const juce::String& text);
    ~Parser();

    /** ok, or the first syntax error behind "Line L, column C: ". */
    juce::Result parse();

    /** The sheets of every rule read so far (also after a failed parse). */
    StyleSheet::Collection getCSSValues() const;

    /** The steps taken to find the sheet each rule joins (while parsing) and
        the property and value each declaration sets (by the last
        getCSSValues): one for each sheet, property or value, or part of an
        index of them, looked at. */
    size_t getNumSearchSteps() const { return numSearchSteps; }

    const std::vector<RawRule>& getRules() const { return rules; }
    const juce::StringArray& getWarnings() const { return warnings; }

    static juce::String getTokenName(TokenType t);

private:
    class SheetFinder;

    /** Keeps a rule read to its end, with the number of the sheet it joins. */
    void addRule(RawRule rule, const juce::Array<ComplexSelector::Ptr>& selectors);

    bool match(TokenType t);
    void skipWhitespaceAndComments();
    std::vector<std::vector<ComplexSelector::Item>> parseSelectorList();
    PseudoState parsePseudoState();
    void checkKeyword(const juce::String& name, KeywordType type);
    juce::String getLocation(juce::String::CharPointerType p) const;
    [[noreturn]] void throwError(const juce::String& message) const;
    [[noreturn]] void expected(TokenType t) const;
    bool atEnd() const { return ptr == end; }

    juce::String currentToken;
    std::vector<RawRule> rules;
    juce::String code;
    juce::String::CharPointerType ptr;
    juce::String::CharPointerType end;
    juce::String::CharPointerType lastKeywordStart;
    juce::StringArray warnings;
    KeywordDataBase::Ptr database;

    struct Location
    {
        juce::String::CharPointerType position;
        int line;
        int column;
    };

    mutable Location locationCache;
    size_t numStoredValues = 0;
    std::set<juce::String> variableNames;
    std::unique_ptr<SheetFinder> sheetFinder;
    std::vector<int> sheetOfRule;
    int numSheets = 0;
    mutable size_t numSearchSteps = 0;
};

} // namespace simple_css
} // namespace runa
