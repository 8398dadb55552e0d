#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace runa
{

/** Colours script source in code views: the C-like token classes, with the
    scheme's two script entries after the eleven of the C++ tokeniser. */
class JavascriptTokeniser : public juce::CPlusPlusCodeTokeniser
{
public:
    enum ExtraTokenTypes
    {
        tokenType_scopedStatement = 11,
        tokenType_deactivated = 12
    };

    juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;
};

} // namespace runa
