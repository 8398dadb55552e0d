/*
 * Splits CSS text into coloured tokens and supplies the editor's completion and comment commands.
 * readNextToken consumes one token per call and returns a TokenType, which also serves as the
 * index into the two scheme tables. CssTokens turns a keyword database into completion tokens
 * coloured from the same table. setupEditor either gives the editor a token collection or passes
 * the existing one to addTokenProviders, which adds the document's words and the keywords.
 */
#include "editors/code/CssLanguageManager.h"

#include "editors/code/SimpleDocumentTokenProvider.h"
#include "editors/code/TextDocument.h"
#include "editors/code/TextEditor.h"

namespace runa
{
namespace simple_css
{

namespace
{
// The hyphen counts as part of the word, so "font-size" is read as one identifier.
bool isCssIdentifierChar(juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit(c) || c == '-';
}

// Stops in front of the first other character without consuming it; the result is empty when there
// is no identifier at the current position.
juce::String readCssIdentifier(juce::CodeDocument::Iterator& source)
{
    juce::String s;

    while (!source.isEOF() && isCssIdentifierChar(source.peekNextChar()))
        s << juce::String::charToString(source.nextChar());

    return s;
}

// Both tables follow the order of TokenType. A new type needs an entry at the same place in each,
// because getDefaultColourScheme reads them up to NumTokenTypes.
const char* const cssSchemeNames[] = {"Type",  "Properties", "PseudoClass",       "AtRule", "Keyword", "Expression",
                                      "Class", "ID",         "SpecialCharacters", "Value",  "Comment", "Important",
                                      "String"};

const juce::uint32 cssSchemeColours[] = {0xffddaadd, 0xffbbbbff, 0xffeeaa00, 0xffb474c1, 0xffffa500,
                                         0xfff787f5, 0xff88bec5, 0xffddaaaa, 0xffffffff, 0xffccccee,
                                         0xff77cc77, 0xffbb3333, 0xffccccee};

juce::Colour getCssSchemeColour(int type)
{
    const juce::Colour c(cssSchemeColours[type]);
    // String and Value share a table colour; the lower brightness tells them apart.
    return type == LanguageManager::String ? c.withMultipliedBrightness(0.8f) : c;
}
} // namespace

// Consumes a leading prefix such as ":" or "#" first, then classifies what follows with the prefix
// in mind. Before the end of the text, each path takes at least one character, so repeated calls
// always advance.
int LanguageManager::Tokeniser::readNextToken(juce::CodeDocument::Iterator& source)
{
    source.skipWhitespace();

    const auto c = source.peekNextChar();

    if (c == '{' || c == '}' || c == ';')
    {
        source.skip();
        return SpecialCharacters;
    }

    bool pseudo = false, id = false, cls = false, at = false;

    switch (c)
    {
    case '!':
        source.skip();
        // Only the exact word directly after the "!" counts; with a space between them the word
        // read is empty and the result is Value.
        return readCssIdentifier(source) == "important" ? Important : Value;
    case '"':
    case '\'':
    {
        source.skip();

        // Only the kind of quote that opened the string closes it, so "it's" in double quotes
        // stays one token. An unclosed string runs to the end of the document.
        while (!source.isEOF())
            if (source.nextChar() == c)
                break;

        return String;
    }
    case '*':
        source.skip();
        return Type;
    case '/':
        source.skip();

        if (source.peekNextChar() == '*')
        {
            source.skip();

            while (!source.isEOF())
            {
                if (source.nextChar() == '*' && source.peekNextChar() == '/')
                {
                    source.skip();
                    break;
                }
            }

            return Comment;
        }

        // A slash that opens no comment joins the token after it: "/2" comes back as one Value.
        break;
    case ':':
        source.skip();
        pseudo = true;

        if (source.peekNextChar() == ':')
        {
            source.skip();
            readCssIdentifier(source);
            return PseudoClass;
        }

        break;
    case '#':
        source.skip();
        id = true;
        break;
    case '.':
        source.skip();
        cls = true;
        break;
    case '@':
        source.skip();
        at = true;
        break;
    default:
        break;
    }

    // The character after the prefix decides: "#fff" becomes an ID, while "#123" goes on to the
    // number branch and becomes a Value.
    const auto next = source.peekNextChar();

    if (juce::CharacterFunctions::isLetter(next))
    {
        const auto word = readCssIdentifier(source);

        if (cls)
            return Class;

        if (id)
            return ID;

        if (at)
            return AtRule;

        const auto type = database->getKeywordType(word);

        // The cast needs the KeywordType values to match the first TokenType values; CssTokens
        // relies on the same match for its colours.
        if (type != KeywordType::Undefined)
            return static_cast<int>(type);

        if (pseudo)
        {
            // the rest of a property value, up to what ends or interrupts it
            while (!source.isEOF())
            {
                const auto v = source.peekNextChar();

                // These characters stay unread, so that "!important" or a string gets a token of
                // its own in the next call.
                if (v == '!' || v == '"' || v == '\'' || v == ';')
                    break;

                source.skip();

                if (v == '/' && source.peekNextChar() == '*')
                {
                    source.previousChar();
                    break;
                }
            }
        }

        return Value;
    }

    // In ":10px" the whole text becomes one Value; in ": red" only the colon does, and the word is
    // left for the next call.
    if (pseudo)
    {
        readCssIdentifier(source);
        return Value;
    }

    if (juce::CharacterFunctions::isDigit(next) || next == '-')
    {
        // Takes units and percent signs along, as in "-12px" or "50%". A dot ends the token:
        // "1.5em" gives the Value "1", then the Value ".5em" by way of the "." case.
        while (!source.isEOF())
        {
            const auto v = source.peekNextChar();

            if (!juce::CharacterFunctions::isLetterOrDigit(v) && v != '%' && v != '-')
                break;

            source.skip();
        }

        return Value;
    }

    // Takes a character that fits no rule, such as "(" or ",", so the tokeniser can't stall on it.
    source.skip();
    return SpecialCharacters;
}

juce::CodeEditorComponent::ColourScheme LanguageManager::Tokeniser::getDefaultColourScheme()
{
    juce::CodeEditorComponent::ColourScheme scheme;

    for (int i = 0; i < NumTokenTypes; i++)
        scheme.set(cssSchemeNames[i], getCssSchemeColour(i));

    return scheme;
}

void LanguageManager::CssTokens::addTokens(mcl::TokenCollection::List& tokens)
{
    static const char* const categoryNames[] = {"Type",    "Property",         "PseudoClass",
                                                "AtRules", "ReservedKeywords", "Expression operator"};

    for (int k = 0; k < static_cast<int>(KeywordType::NumKeywordTypes); k++)
    {
        for (const auto& w : database.getKeywords(static_cast<KeywordType>(k)))
        {
            auto* t =
                new mcl::TokenCollection::Token(k == static_cast<int>(KeywordType::Expression) ? w + "(op1, op2)" : w);
            t->helpText = "`" + w + "` (" + categoryNames[k] + ")";
            t->colour = getCssSchemeColour(k);
            t->priority = k;
            tokens.add(t);
        }
    }

    auto addMap = [&tokens](const std::map<juce::String, juce::StringArray>& map, const juce::String& suffix,
                            const juce::String& kind)
    {
        // A word listed under several properties gets a token for each of them, with the property
        // named in its help text. Their priority of -8 lies below that of the keyword tokens,
        // which starts at 0.
        for (const auto& [property, words] : map)
        {
            for (const auto& w : words)
            {
                auto* t = new mcl::TokenCollection::Token(w + suffix);
                t->helpText = w + " (property " + kind + " for `" + property + "`)";
                t->colour = getCssSchemeColour(SpecialCharacters);
                t->priority = -8;
                tokens.add(t);
            }
        }
    };

    addMap(database.valueKeywords, {}, "value");
    addMap(database.expressionKeywords, "(expr)", "expression");
}

void LanguageManager::addTokenProviders(mcl::TokenCollection* collection)
{
    if (collection == nullptr)
        return;

    if (document != nullptr)
        collection->addTokenProvider(new mcl::SimpleDocumentTokenProvider(*document));

    collection->addTokenProvider(new CssTokens());

    if (!collection->useBackgroundThread)
    {
        collection->setDirty();
        collection->rebuild();
    }
}

void LanguageManager::setupEditor(mcl::TextEditor& editor)
{
    // The first editor's document stays the served one for later editors too. The pointer doesn't
    // own it, so the document must outlive its use here.
    if (document == nullptr)
        document = &editor.getCodeDocument();

    if (editor.getTokenCollection() != nullptr)
    {
        addTokenProviders(editor.getTokenCollection());
        return;
    }

    mcl::TokenCollection::Ptr collection = new mcl::TokenCollection(languageId());
    mcl::TextEditor::setTokenCollectionForEditors(editor, languageId(), collection);
}

bool LanguageManager::isLineCommented(mcl::TextDocument& doc, mcl::Selection s) const
{
    using Target = mcl::TextDocument::Target;
    using Direction = mcl::TextDocument::Direction;

    for (auto* p : {&s.head, &s.tail})
    {
        doc.navigate(*p, Target::line, Direction::forwardCol);
        doc.navigate(*p, Target::firstNonWhitespace, Direction::backwardCol);
    }

    doc.navigate(s.head, Target::character, Direction::forwardCol);
    doc.navigate(s.head, Target::character, Direction::forwardCol);
    return doc.getSelectionContent(s) == "/*";
}

void LanguageManager::toggleLineComment(mcl::TextEditor& editor, bool addComment)
{
    auto& doc = editor.getTextDocument();
    const auto text = doc.getSelectionContent(doc.getSelection(0));

    if (addComment)
        editor.insert("/* " + text + " */");
    else
        editor.insert(text.fromFirstOccurrenceOf("/*", false, false).upToLastOccurrenceOf("*/", false, false).trim());
}

} // namespace simple_css
} // namespace runa
