#pragma once

#include "editors/code/LanguageManager.h"

namespace mcl
{

/** Markdown documents: the markdown tokeniser, folds from headings and
    fenced blocks, headings as fold-map titles, no autocomplete. */
class MarkdownLanguageManager : public LanguageManager
{
public:
    juce::CodeTokeniser* createTokeniser() override;
    FoldableLineRange::List buildFoldRanges(const juce::CodeDocument& doc) override;
    juce::Identifier languageId() const override { return "Markdown"; }

    /** Leading '#' characters go, then the white space around the rest. */
    void formatBookmarkTitle(juce::String& title) override;

    void registerTokenProviders(TokenCollection*) override {}
    void configureEditor(TextEditor& editor) override;
};

} // namespace mcl
