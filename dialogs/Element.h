#pragma once

#include "dialogs/ApiObject.h"

namespace runa::multipage
{

/** A script's handle on one element definition. It reads and writes the
    definition (shared with the dialog's document, not copied) and forwards
    changes to every live element built from it. Converting it to JSON gives
    the definition. */
class Element : public ApiObject
{
public:
    /** The definition's inline style as one property per declaration; a
        changed object writes "name:value;" pairs back when it goes away. */
    class StyleObject : public ApiObject
    {
    public:
        /** A style of more distinct names is not split into properties
            (each name would join the toolkit's pool of names): its text is
            kept as written and what a script sets follows it. */
        static constexpr int MaxProperties = 1 << 16;

        StyleObject(State& s, Element& e);
        ~StyleObject() override;

        void setProperty(const juce::Identifier& name, const juce::var& value) override;

        /** Splits at ';' outside double quotes into trimmed name:value pairs;
            pairs with an empty side are left out. */
        static std::vector<std::pair<juce::String, juce::String>> parse(const juce::String& style);

        /** "name:value;" for every property in order, without spaces, behind
            the text of a style too large to split. */
        juce::String toStyleText();

        bool changed = false;

    private:
        juce::WeakReference<Element> element;

        /** The style as written when it has more than MaxProperties names. */
        juce::String writtenStyle;
    };

    Element(State& s, const juce::var& definition);
    ~Element() override;

    void setProperty(const juce::Identifier& name, const juce::var& value) override;
    void writeAsJSON(juce::OutputStream& out, int indentLevel, bool allOnOneLine, int maximumDecimalPlaces) override;

    const juce::var& getDefinition() const noexcept { return definition; }

    /** The definition property an HTML attribute (or a property name) stands
        for; throws "Unknown attribute " + name for any other name. */
    static juce::Identifier translateAttribute(const juce::String& name);

    /** Markup of more distinct element and attribute names, or with an
        element of more attributes, is refused unparsed: each name joins the
        toolkit's pool of names, and attributes are walked along a list. */
    static constexpr int MaxMarkupNames = 1 << 16;
    static constexpr int MaxMarkupAttributes = 256;

    /** Parses "<div>" + markup + "</div>" (after the nesting check) into the
        children of a "List" definition; throws the parser's message. */
    static juce::var convertInnerHtml(const juce::String& markup);

    /** The element definition of one parsed tag and its content, or
        undefined for a tag that names no element type. */
    static juce::var convertXml(const juce::XmlElement& xml);

    /** Every live element re-runs its set-up and its dialog its page. */
    void updateElement();

    bool changed = false;

private:
    void rebuildLiveChildren();

    juce::var definition;

    JUCE_DECLARE_WEAK_REFERENCEABLE(Element)
};

} // namespace runa::multipage
