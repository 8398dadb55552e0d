#pragma once

#include "editors/code/LanguageManager.h"

namespace mcl
{

/** XML documents: JUCE's XML tokeniser, folds from matching tags and
    fold-map titles that summarise a tag. */
class XmlLanguageManager : public LanguageManager
{
public:
    juce::CodeTokeniser* createTokeniser() override;
    FoldableLineRange::List buildFoldRanges(const juce::CodeDocument& doc) override;
    juce::Identifier languageId() const override { return "XML"; }

    /** "<" + tag name, " (" + the first of FileName, ID, id, name, file + ")", ">". */
    void formatBookmarkTitle(juce::String& title) override;

    void registerTokenProviders(TokenCollection*) override {}
    void configureEditor(TextEditor& editor) override;
};

} // namespace mcl
