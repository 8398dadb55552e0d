#pragma once

#include "editors/code/LanguageManager.h"

namespace mcl
{

/** Faust text in the code editor: C-like comments, strings and numbers for
    colours and folds, and completion of the Faust libraries, operators and
    primitives together with the words of the document. A library prefix and
    a function name match as one dotted name ("fi.lo" finds "fi.lowpass"). */
class FaustLanguageManager : public LanguageManager
{
public:
    /** The site the library help links point at; empty gives no links. */
    explicit FaustLanguageManager(const juce::String& documentationSite = {});

    juce::CodeTokeniser* createTokeniser() override { return new juce::CPlusPlusCodeTokeniser(); }
    juce::Identifier languageId() const override { return "Faust"; }
    void formatBookmarkTitle(juce::String&) override {}

    /** Gives the editor a new collection of this language, matching with the preceding token. */
    void configureEditor(TextEditor& editor) override;

    /** The library tokens and the document's words. */
    void registerTokenProviders(TokenCollection* collection) override;

private:
    const juce::String documentationSite;
    juce::CodeDocument* codeDocument = nullptr;
};

} // namespace mcl
