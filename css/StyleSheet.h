#pragma once

#include "css/KeywordDataBase.h"
#include "css/Selector.h"
#include "css/ShadowParser.h"
#include "css/TransformParser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace runa
{
namespace simple_css
{

struct Animator;
class CSSRootComponent;

/** The name, pseudo-class bits and pseudo-element of one lookup. */
struct PropertyKey
{
    PropertyKey() = default;
    PropertyKey(const juce::String& n, int s) : name(n), state(s) {}
    PropertyKey(const juce::String& n, PseudoState s)
        : name(n), state(s.stateFlags), element(static_cast<int>(s.element))
    {
    }

    /** name + "-" + suffix unless the name already ends with the suffix. */
    PropertyKey withSuffix(const juce::String& suffix) const;

    bool operator==(const PropertyKey& other) const
    {
        return name == other.name && state == other.state && element == other.element;
    }

    juce::String name;
    int state = 0;
    int element = 0;
};

void appendPropertySuffix(juce::String& text, const juce::String& suffix);

/** Lengths become bounds, flex sizes and image sizes: kept finite and within 100000 px. */
inline float clampLength(float v)
{
    if (!std::isfinite(v))
        return 0.0f;

    return juce::jlimit(-100000.0f, 100000.0f, v);
}

/** Neither empty nor "default": a value that counts as set. */
inline bool isValueSet(const juce::String& text)
{
    return text.isNotEmpty() && text != "default";
}

/** "all", equal names, or one name a prefix of the other. */
bool isPropertyNameMatch(const juce::String& pattern, const juce::String& name);

struct TransitionData
{
    juce::String toString() const;

    bool active = false;
    double duration = 0.0;
    double delay = 0.0;
    std::function<double(double)> timing;
};

struct PropertyValue
{
    PropertyValue() = default;
    PropertyValue(int type, const juce::String& v, bool isImportant = false)
        : tokenType(type), important(isImportant), value(v)
    {
    }

    /** Neither empty nor "default". */
    bool isActive() const { return isValueSet(value); }

    /** The text with its var(--name) references replaced. */
    juce::String getValue(const juce::DynamicObject::Ptr& variables) const;

    void appendToValue(const juce::String& text) { value << text; }

    juce::String toString() const { return value + transition.toString(); }

    int tokenType = 0;
    TransitionData transition;
    bool important = false;
    juce::String value;
};

struct Property
{
    /** The value for a pseudo-state: single-bit entries apply to every state
        that holds their bit, combined ones only to exactly their state. */
    PropertyValue getValue(int state) const;

    juce::String toString() const;

    juce::String name;
    std::vector<std::pair<int, PropertyValue>> values;
};

/** The rules of one selector, or the cascaded rules of one component. */
class StyleSheet : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<StyleSheet>;
    using List = juce::ReferenceCountedArray<StyleSheet>;

    struct Collection;

    struct TransitionValue
    {
        bool active = false;
        juce::String startValue;
        juce::String endValue;
        double progress = 0.0;
    };

    explicit StyleSheet(const ComplexSelector::Ptr& selector);
    explicit StyleSheet(const Selector& s) : StyleSheet(new ComplexSelector(s)) {}
    ~StyleSheet() override = default;

    // lookups
    PropertyValue getPropertyValue(const PropertyKey& key) const;
    juce::String getPropertyValueString(const PropertyKey& key) const;
    int getAsEnum(const PropertyKey& key, int defaultValue) const;
    float getPixelValue(juce::Rectangle<float> area, const PropertyKey& key, float defaultValue = 0.0f) const;
    TransitionValue getTransitionValue(const PropertyKey& key) const;

    // box model
    juce::Rectangle<float> getArea(juce::Rectangle<float> area, const PropertyKey& prefix) const;
    juce::Rectangle<float> expandArea(juce::Rectangle<float> area, const PropertyKey& prefix) const;
    juce::Rectangle<float> getTextBounds(const juce::String& text) const;
    juce::Path getBorderPath(juce::Rectangle<float> area, const PropertyKey& key) const;

    /** The box of a "::before" or "::after" in its parent area (the key's name is not used). */
    juce::Rectangle<float> getPseudoArea(juce::Rectangle<float> parent, const PropertyKey& key) const;

    /** The pseudo-element's box when it is displayed (it has "content"), else empty. */
    juce::Rectangle<float> getPseudoElementArea(juce::Rectangle<float> parent, int state, int element) const;

    /** The area without the space of "::before" and "::after". */
    juce::Rectangle<float> truncateBeforeAndAfter(juce::Rectangle<float> area, int state) const;

    /** 0 initial, 1 relative, 2 absolute, 3 fixed. */
    int getPositionType(const PropertyKey& key) const;

    /** The four sides of a border, top, left, bottom, right; drawn one by
        one when a side differs from the uniform width or colour. */
    struct BorderData
    {
        struct Side
        {
            juce::Rectangle<float> area;
            juce::Colour colour;
        };

        void setSideWidth(int side, float w);
        void draw(juce::Graphics& g) const;

        Side sides[4];
        juce::Rectangle<float> totalArea;
        float width = 0.0f;
        juce::Colour colour;
        bool changed = false;
    };

    BorderData getBorder(juce::Rectangle<float> area, const PropertyKey& key) const;

    /** One "border-<side>-width" into the record when it is set or running. */
    void applyBorderWidth(PseudoState state, juce::Rectangle<float> area, BorderData& b,
                          const juce::String& propertyName) const;

    /** One "border-<side>-color" into the record; an unknown side changes nothing. */
    void applyBorderColour(PseudoState state, juce::Rectangle<float> area, juce::Colour defaultColour, BorderData& b,
                           const juce::String& propertyName) const;

    // text
    juce::Font getFont(int state, juce::Rectangle<float> area, int element = 0) const;
    juce::String getText(const juce::String& text, int state, int element = 0) const;
    juce::Justification getJustification(int state, int defaultHorizontal = juce::Justification::horizontallyCentred,
                                         int defaultVertical = juce::Justification::verticallyCentred,
                                         int element = 0) const;

    /** Applies the sheet to a text editor, table header or list box, whose
        look is their settings rather than painted; others are left alone. */
    void setupComponent(CSSRootComponent* root, juce::Component* c, int state) const;

    // paint
    std::pair<juce::Colour, juce::ColourGradient> getColourOrGradient(juce::Rectangle<float> area, PropertyKey key,
                                                                      juce::Colour defaultColour = {}) const;
    float getOpacity(int state) const;
    juce::AffineTransform getTransform(juce::Rectangle<float> area, const PropertyKey& key) const;

    /** The outer (inset false) or inner shadows of "box-shadow" or "text-shadow". */
    std::vector<ShadowParameters> getShadow(juce::Rectangle<float> area, const PropertyKey& key, bool inset) const;
    juce::MouseCursor getMouseCursor() const;
    juce::String getURL(const PropertyKey& key) const;

    /** The placement flags of "object-fit"; stretch to fit when unset. */
    int getObjectFit() const;

    /** An offset ("top", "left", ...) and whether it is set; "auto" is not intercepted. */
    std::pair<float, bool> getPositionValue(juce::Rectangle<float> area, const PropertyKey& key, bool useWidth) const;

    // flex
    /** The container settings; JUCE's default unless "display" is "flex". */
    juce::FlexBox getFlexBox() const;

    /** A child's item for the area; -1 for sizes neither given nor measured. */
    juce::FlexItem getFlexItem(juce::Component* c, juce::Rectangle<float> area) const;

    // drawing code
    /** A C++ expression for the property's pixel value, empty when unset. */
    juce::String getCodeGeneratorPixelValueString(const juce::String& areaName, const PropertyKey& key) const;

    /** ".removeFromLeft(...)" statements for the sides of the prefix. */
    juce::StringArray getCodeGeneratorArea(const juce::String& areaName, const PropertyKey& prefix) const;

    /** "Colour(...)" of a colour property, empty when unset. */
    juce::String getCodeGeneratorColour(const juce::String& areaName, PropertyKey key) const;

    // changes
    void setDefaultColour(const juce::String& propertyName, juce::Colour c);
    void setPropertyVariable(const juce::Identifier& name, const juce::String& value);
    void setVariable(const juce::Identifier& name, const juce::String& value) { setPropertyVariable(name, value); }
    void copyPropertiesFrom(const Ptr& other, bool overwriteIfHigherPriority, const juce::StringArray& names);
    void copyPropertiesFrom(const Ptr& other);
    void setDefaultTransition(int element, const TransitionData& t);
    void setAnimator(Animator* a) { animator = a; }

    // walks and queries
    bool forEachProperty(int element, const std::function<bool(PseudoElementType, Property&)>& f);
    TransitionData getTransitionOrDefault(int element, const TransitionData& t) const;
    juce::String getAtRuleName() const;
    bool isAll() const;
    bool matchesRawList(const juce::Array<Selector>& list) const;
    bool matchesComplexSelectorList(const juce::Array<ComplexSelector::Ptr>& list) const;

    /** One selector of a raw list with the word its producer attached to it. */
    using RawSelector = std::pair<Selector, int>;

    /** Same element type (when both name one), same id and the same classes;
        on a match the word of the list's first entry. */
    std::pair<bool, int> matchesElementIdAndClasses(const juce::Array<RawSelector>& list) const;
    juce::String toString() const;

    juce::Array<ComplexSelector::Ptr> selectors;
    juce::Array<std::pair<juce::String, juce::Font>> customFonts;
    juce::DynamicObject::Ptr variables;
    KeywordDataBase::Ptr keywords;
    std::map<juce::String, juce::Colour> defaultColours;
    float defaultFontSize = 16.0f;
    std::array<std::vector<Property>, 3> properties;
    std::array<TransitionData, 3> defaultTransitions;
    Animator* animator = nullptr;

private:
    const Property* findProperty(const PropertyKey& key) const;
    float resolvePixelValue(const juce::String& text, juce::Rectangle<float> area, const PropertyKey& key) const;

    /** Every shadow of a stored, "|"-joined or written shadow text, outer ones first. */
    std::vector<ShadowParameters> readShadows(const juce::String& text, juce::Rectangle<float> area) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StyleSheet)
};

/** Sets the component's colour of the id from the property, its current colour as the default. */
void setColourFromProperty(const StyleSheet& sheet, int state, juce::Component& c, int colourId,
                           const juce::String& propertyName);

/** Caret, border (margin and padding), justification, font of the plain
    state, colours and, under a root, the "::selection" colours. */
void styleTextEditor(CSSRootComponent* root, const StyleSheet& sheet, juce::TextEditor& editor, int state);

/** Rows as high as an "M" of the sheet's font; under a root the scroll bar of a "scrollbar" rule. */
void styleListBox(CSSRootComponent* root, const StyleSheet& sheet, juce::ListBox& list, int state);

using ColourOrGradient = std::pair<juce::Colour, juce::ColourGradient>;

/** A stored "0x" colour or its bare hex digits, "color-mix(...)", a colour
    text, or a "linear-gradient(...)" drawn in the area with the default colour. */
ColourOrGradient parseColourValue(juce::Rectangle<float> area, juce::Colour defaultColour, const juce::String& text);

/** A length for the property: "auto" is -1, vertical names measure against the height. */
float parsePixelValue(const juce::String& propertyName, const StyleSheet& sheet, juce::Rectangle<float> area,
                      const juce::String& text);

ColourOrGradient interpolateColourOrGradient(const ColourOrGradient& a, const ColourOrGradient& b, float t);
std::vector<ShadowParameters> interpolateShadows(const std::vector<ShadowParameters>& a,
                                                 const std::vector<ShadowParameters>& b, float t);
std::vector<TransformParser::TransformData> interpolateTransforms(const std::vector<TransformParser::TransformData>& a,
                                                                  const std::vector<TransformParser::TransformData>& b,
                                                                  float t);

juce::String printColourOrGradient(juce::Rectangle<float> area, const ColourOrGradient& v);

/** Inner and outer shadows in the stored form. */
juce::String printShadows(const std::vector<ShadowParameters>& list);

/** One line per entry under its own function name, in pixels and radians;
    "none" for a matrix. */
juce::String printTransforms(const std::vector<TransformParser::TransformData>& list);

/** Puts the printed in-between value of a redirected transition into its item. */
void storeIntermediateValue(const StyleSheet& sheet, Animator* animator, const juce::String& propertyName,
                            const juce::String& text);

/** The value of a running transition between two typed values. A start of
    the form "A~B~P" is where a redirected transition stood; it is resolved
    once and stored back as plain text. */
template <typename T>
struct TypedTransitionEvaluator
{
    using ParseFunction = std::function<T(const juce::String&)>;
    using InterpolateFunction = std::function<T(const T&, const T&, float)>;
    using PrintFunction = std::function<juce::String(const T&)>;

    TypedTransitionEvaluator(const StyleSheet& s, Animator* a, const juce::String& name,
                             const StyleSheet::TransitionValue& v, ParseFunction p, InterpolateFunction i,
                             PrintFunction pr)
        : sheet(s), animator(a), propertyName(name), tv(v), parse(std::move(p)), interpolate(std::move(i)),
          print(std::move(pr))
    {
    }

    T evaluate() const
    {
        const auto t = static_cast<float>(tv.progress);

        if (tv.startValue.containsChar('~'))
        {
            const auto parts = juce::StringArray::fromTokens(tv.startValue, "~", "");
            const auto alpha = parts[2].trim();

            // a broken text from outside resumes at the end value
            if (parts.size() < 3 || alpha.isEmpty() || !alpha.containsOnly("0123456789.-+eE") ||
                !std::isfinite(alpha.getDoubleValue()))
            {
                const auto end = parse(tv.endValue);
                storeIntermediateValue(sheet, animator, propertyName, print(end));
                return end;
            }

            const auto a = juce::jlimit(0.0f, 1.0f, static_cast<float>(alpha.getDoubleValue()));
            const auto from = interpolate(parse(parts[0]), parse(parts[1]), a);
            storeIntermediateValue(sheet, animator, propertyName, print(from));
            return interpolate(from, parse(tv.endValue), t);
        }

        return interpolate(parse(tv.startValue), parse(tv.endValue), t);
    }

    const StyleSheet& sheet;
    Animator* animator;
    juce::String propertyName;
    StyleSheet::TransitionValue tv;
    ParseFunction parse;
    InterpolateFunction interpolate;
    PrintFunction print;
};

} // namespace simple_css
} // namespace runa
