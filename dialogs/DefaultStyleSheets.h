#pragma once

#include "css/StyleSheetCollection.h"

namespace runa::multipage
{

/** The built-in dialog style sheets, composed from fixed blocks. */
struct DefaultStyleSheets
{
    enum class StyleTemplate
    {
        None = 0,
        PropertyEditor,
        RawHTML,
        Dark,
        Bright,
        ModalPopup
    };

    /** "None", "Property Editor", "RawHTML", "Dark", "Bright", "ModalPopup". */
    static const juce::StringArray& getTemplateNames();

    /** Base, the template's block, the common blocks and, for Bright, the
        bright additions. A value outside the list gets no template block. */
    static juce::String getCode(StyleTemplate t);

    /** The template's text and the extra code, parsed. */
    static simple_css::StyleSheet::Collection getCollection(StyleTemplate t, const juce::String& extraCode = {});

    /** The small icons the sheets carry as path data: "triangle", "error"
        and "help-pointer", base64 path data. */
    static juce::String getIconData(const juce::String& name);
};

} // namespace runa::multipage
