#pragma once

// A language of the C-like family for the code editor's tests: the base's
// folds and comments, the built-in token rules.

#include "editors/code/LanguageManager.h"

namespace mcl
{
namespace test
{

class ScriptLanguage : public LanguageManager
{
public:
    juce::CodeTokeniser* createTokeniser() override { return nullptr; }
    juce::Identifier languageId() const override { return "Script"; }
    void formatBookmarkTitle(juce::String&) override {}
    void registerTokenProviders(TokenCollection*) override {}
};

} // namespace test
} // namespace mcl
