/*
 * Holds the word lists of the supported CSS subset and answers lookups on them. The constructor
 * fills everything once: words by keyword type, inherited property names, and for some properties
 * the plain values or function names they accept. Lookups after that are const and search the
 * lists in order, matching case. getShared lets users hold one common instance, while
 * createPropertyReport builds its own and prints most of the lists as text.
 */
#include "css/KeywordDataBase.h"

namespace runa
{
namespace simple_css
{

// Index 3 gives "at-rule". The upper bound is written out by hand, so it has to change together
// with the number of names; an index outside 0 to 7 gives an empty string.
juce::String getKeywordCategoryName(int index)
{
    static const char* const names[] = {"type",     "property",   "pseudo-class", "at-rule",
                                        "keywords", "expression", "numKeywords",  "undefined"};

    if (index < 0 || index > 7)
        return {};

    return names[index];
}

KeywordDataBase::KeywordDataBase()
{
    // The type's number is the array slot its words go to. Words are appended without a check for
    // duplicates, so a second call for the same type extends its list.
    auto set = [this](KeywordType t, std::initializer_list<const char*> words)
    {
        for (auto w : words)
            keywords[static_cast<int>(t)].add(w);
    };

    set(KeywordType::Type, {"button", "body", "div", "select", "img", "input", "hr", "label", "table", "th", "tr", "td",
                            "p", "progress", "scrollbar", "h1", "h2", "h3", "h4"});

    set(KeywordType::Property, {"::selection",
                                "align-items",
                                "align-content",
                                "align-self",
                                "background",
                                "background-color",
                                "background-size",
                                "background-position",
                                "background-image",
                                "border",
                                "border-width",
                                "border-style",
                                "border-color",
                                "border-radius",
                                "border-top-left-radius",
                                "border-top-right-radius",
                                "border-bottom-left-radius",
                                "border-bottom-right-radius",
                                "bottom",
                                "box-shadow",
                                "box-sizing",
                                "color",
                                "content",
                                "caret-color",
                                "cursor",
                                "display",
                                "flex-wrap",
                                "flex-direction",
                                "flex-grow",
                                "flex-shrink",
                                "flex-basis",
                                "font-family",
                                "font-size",
                                "font-weight",
                                "font-stretch",
                                "gap",
                                "height",
                                "justify-content",
                                "left",
                                "letter-spacing",
                                "margin",
                                "margin-top",
                                "margin-left",
                                "margin-right",
                                "margin-bottom",
                                "min-width",
                                "max-width",
                                "min-height",
                                "max-height",
                                "opacity",
                                "object-fit",
                                "order",
                                "overflow",
                                "padding",
                                "padding-top",
                                "padding-left",
                                "padding-right",
                                "padding-bottom",
                                "position",
                                "right",
                                "text-align",
                                "text-transform",
                                "text-shadow",
                                "transition",
                                "transform",
                                "top",
                                "vertical-align",
                                "width"});

    set(KeywordType::PseudoClass, {"hover", "active", "focus", "disabled", "hidden", "before", "after", "root",
                                   "checked", "first-child", "last-child"});
    set(KeywordType::AtRule, {"@font-face", "@import"});
    set(KeywordType::Expression, {"calc", "clamp", "min", "max"});

    // This list is separate from the Property words: a name added here is not found by contains or
    // getKeywordType unless it is also listed there.
    for (auto w : {"color", "cursor", "font-family", "font-size", "font-style", "font-variant", "font-weight", "font",
                   "letter-spacing", "opacity", "text-align", "text-transform"})
        inheritedProperties.add(w);

    // Creates the property's list on first use and appends to it, so a repeated property adds
    // words and does not replace them. The order matters, because getKeywordIndex returns
    // positions in this list.
    auto values = [this](const char* property, std::initializer_list<const char*> words)
    {
        auto& list = valueKeywords[property];

        for (auto w : words)
            list.add(w);
    };

    values("position", {"initial", "relative", "absolute", "fixed"});
    values("flex-direction", {"row", "row-reverse", "column", "column-reverse"});
    values("flex-wrap", {"nowrap", "wrap", "wrap-reverse"});
    values("justify-content", {"flex-start", "flex-end", "center", "space-between", "space-around"});
    values("align-items", {"stretch", "flex-start", "flex-end", "center"});
    values("align-content", {"stretch", "flex-start", "flex-end", "center"});
    values("align-self", {"auto", "flex-start", "flex-end", "center", "stretch"});
    values("font-weight", {"default", "normal", "unset", "400", "bold", "bolder", "500", "600", "700", "800", "900"});
    values("font-style", {"normal", "italic"});
    values("cursor", {"default", "pointer", "wait", "crosshair", "text", "copy", "grabbing"});
    values("box-sizing", {"initial", "content-box", "border-box"});
    values("transition", {"linear", "ease", "ease-in", "ease-in-out"});
    values("text-transform", {"none", "capitalize", "uppercase", "lowercase"});
    values("object-fit", {"fill", "contain", "cover", "none", "scale-down"});
    values("background-size", {"fill", "contain", "cover", "none", "scale-down"});

    // Function names are kept apart from plain values. They have no index in getKeywordIndex, but
    // getValueKeywordsForProperty offers them for a property without a value list.
    for (auto w : {"none", "matrix", "translate", "translateX", "translateY", "translateZ", "scale", "scaleX", "scaleY",
                   "scaleZ", "rotate", "rotateX", "rotateY", "rotateZ", "skew", "skewX", "skewY"})
        expressionKeywords["transform"].add(w);

    for (auto w : {"rgba", "rgb", "hsl", "linear-gradient", "color-mix"})
        expressionKeywords["color"].add(w);
}

// The static pointer is weak, so the database lives as long as some caller holds the returned
// pointer. After the last one lets go, the next call builds it again.
KeywordDataBase::Ptr KeywordDataBase::getShared()
{
    static juce::SpinLock lock;
    static std::weak_ptr<const KeywordDataBase> instance;

    // Held through construction as well, so two threads that both find the pointer expired cannot
    // each build an instance.
    const juce::SpinLock::ScopedLockType sl(lock);

    if (auto existing = instance.lock())
        return existing;

    auto created = std::make_shared<const KeywordDataBase>();
    instance = created;
    return created;
}

bool KeywordDataBase::contains(KeywordType t, const juce::String& word) const
{
    const auto index = static_cast<int>(t);

    // NumKeywordTypes is a count and has no list of its own, so it is refused here together with
    // anything beyond it.
    if (index < 0 || index >= static_cast<int>(KeywordType::NumKeywordTypes))
        return false;

    return keywords[index].contains(word);
}

// Returns a reference into this database, so a caller has to keep the database alive while using
// it. The empty fallback is static and has no such limit.
const juce::StringArray& KeywordDataBase::getKeywords(KeywordType t) const
{
    static const juce::StringArray none;
    const auto index = static_cast<int>(t);

    if (index < 0 || index >= static_cast<int>(KeywordType::NumKeywordTypes))
        return none;

    return keywords[index];
}

// Searches the lists by ascending type number and returns the first hit. No word is in two of them
// now; if one were added twice, the lower type would win. Plain values are not searched, so "row"
// gives Undefined.
KeywordType KeywordDataBase::getKeywordType(const juce::String& word) const
{
    for (int i = 0; i < static_cast<int>(KeywordType::NumKeywordTypes); i++)
        if (keywords[i].contains(word))
            return static_cast<KeywordType>(i);

    return KeywordType::Undefined;
}

// Picks one list and does not merge them: "flex-wrap" gives its three plain values, "color" has
// none and gives function names such as "rgba", and "width" is a known property with neither, so
// it gives the empty list. The plain values win if a property ever has both.
const juce::StringArray& KeywordDataBase::getValueKeywordsForProperty(const juce::String& propertyName) const
{
    static const juce::StringArray none;

    if (!contains(KeywordType::Property, propertyName))
        return none;

    if (auto it = valueKeywords.find(propertyName); it != valueKeywords.end())
        return it->second;

    if (auto it = expressionKeywords.find(propertyName); it != expressionKeywords.end())
        return it->second;

    return none;
}

juce::String createPropertyReport()
{
    // A local instance is enough: the report is a finished string, and nothing in it refers back
    // to the database.
    const KeywordDataBase db;
    juce::String report;
    auto line = [&report](const juce::String& text) { report << text << "\n"; };

    line("CSS Property report");
    line("-------------------");
    line({});

    for (auto t : {KeywordType::Type, KeywordType::PseudoClass, KeywordType::Expression, KeywordType::Property})
    {
        line("supported " + KeywordDataBase::getKeywordName(t) + " ids:");

        for (auto& w : db.getKeywords(t))
            line("- " + w);
    }

    // Writes one line per property, such as "- flex-wrap: nowrap wrap wrap-reverse". Properties
    // come in the map's sorted order, their words in the order they were added.
    auto writeMap = [&line](const juce::String& title, const std::map<juce::String, juce::StringArray>& map)
    {
        line(title);

        for (auto& [name, words] : map)
        {
            juce::String l = "- " + name + ":";

            for (auto& w : words)
                l << " " << w;

            line(l);
        }
    };

    writeMap("supported property constants: ", db.valueKeywords);
    writeMap("supported property expressions: ", db.expressionKeywords);
    return report;
}

// Gives the value's position in the property's list, starting at 0: "column" for "flex-direction"
// is 2. Inserting or reordering words in the constructor therefore changes the results. An unknown
// property and an unknown value both give -1.
int KeywordDataBase::getKeywordIndex(const juce::String& propertyName, const juce::String& value) const
{
    // Uses find because the method is const and operator[] would insert an empty list for an
    // unknown property.
    auto it = valueKeywords.find(propertyName);

    if (it == valueKeywords.end())
        return -1;

    return it->second.indexOf(value);
}

} // namespace simple_css
} // namespace runa
