#pragma once

#include "css/KeywordDataBase.h"
#include "editors/code/LanguageManager.h"
#include "editors/code/TokenCollection.h"

namespace runa
{
namespace simple_css
{

/** The CSS language of the code editor: a tokeniser over the keyword
    vocabulary, completion tokens for every keyword, block comments. */
class LanguageManager : public mcl::LanguageManager
{
public:
    enum TokenType
    {
        Type = 0,
        Properties,
        PseudoClass,
        AtRule,
        Keyword,
        Expression,
        Class,
        ID,
        SpecialCharacters,
        Value,
        Comment,
        Important,
        String,
        NumTokenTypes
    };

    struct Tokeniser : public juce::CodeTokeniser
    {
        int readNextToken(juce::CodeDocument::Iterator& source) override;
        juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;

        KeywordDataBase::Ptr database = KeywordDataBase::getShared();
    };

    /** A completion token per keyword, value keyword and expression function. */
    struct CssTokens : public mcl::TokenCollection::Provider
    {
        void addTokens(mcl::TokenCollection::List& tokens) override;

        const KeywordDataBase database;
    };

    explicit LanguageManager(juce::CodeDocument* servedDocument = nullptr) : document(servedDocument) {}

    juce::CodeTokeniser* createTokeniser() override { return new Tokeniser(); }
    juce::Identifier languageId() const override { return "CSS"; }
    void formatBookmarkTitle(juce::String&) override {}

    /** Adds the served document's words and the keyword tokens; a collection
        without its own thread is rebuilt here. */
    void addTokenProviders(mcl::TokenCollection* collection);

    /** Gives the editor a "CSS" token collection when it has none; without a
        served document the editor's own is served. */
    void setupEditor(mcl::TextEditor& editor);

    void registerTokenProviders(mcl::TokenCollection* collection) override { addTokenProviders(collection); }
    void configureEditor(mcl::TextEditor& editor) override { setupEditor(editor); }

    /** Whether the selection's line starts with a block comment. */
    bool isLineCommented(mcl::TextDocument& doc, mcl::Selection selection) const override;

    /** Wraps the selection in a block comment, or takes the outer one away. */
    void toggleLineComment(mcl::TextEditor& editor, bool addComment) override;

    KeywordDataBase::Ptr database = KeywordDataBase::getShared();
    juce::CodeDocument* document = nullptr;
};

} // namespace simple_css
} // namespace runa
