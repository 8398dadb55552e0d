/*
 * Builds the text of a JUCE drawing function from a sheet's default-state margin and background
 * colour. The constructor does all the work: it asks the sheet for the margin statements, then for
 * the colour, and appends both to generatedCode in drawing order. A null sheet leaves the text
 * empty.
 */
#include "css/CodeGenerator.h"

#include "css/ExpressionParser.h"

namespace runa
{
namespace simple_css
{

juce::String StyleSheet::getCodeGeneratorPixelValueString(const juce::String& areaName, const PropertyKey& key) const
{
    const auto text = getPropertyValueString(key);

    if (!isValueSet(text))
        return {};

    // The property's name decides the axis: margin-top is vertical, margin-left horizontal.
    const auto vertical =
        key.name.contains("top") || key.name.contains("bottom") || key.name == "font-size" || key.name == "height";

    // A value that cannot be parsed is thrown as a juce::Result and becomes empty text, which
    // getCodeGeneratorArea leaves out.
    try
    {
        auto ptr = text.getCharPointer();
        const auto e = ExpressionParser::parse(ptr, ptr.findTerminatingNull());
        return e.toCodeString({!vertical, areaName, 16.0f});
    }
    catch (const juce::Result&)
    {
        return {};
    }
}

juce::StringArray StyleSheet::getCodeGeneratorArea(const juce::String& areaName, const PropertyKey& prefix) const
{
    juce::StringArray statements;
    static const char* const sides[] = {"left", "top", "right", "bottom"};
    static const char* const calls[] = {".removeFromLeft(", ".removeFromTop(", ".removeFromRight(",
                                        ".removeFromBottom("};

    // Each statement shrinks the area, so the order counts: top and bottom are cut from what left
    // has already narrowed.
    for (int i = 0; i < 4; i++)
        if (const auto v = getCodeGeneratorPixelValueString(areaName, prefix.withSuffix(sides[i])); v.isNotEmpty())
            statements.add(areaName + calls[i] + v + ");");

    return statements;
}

juce::String StyleSheet::getCodeGeneratorColour(const juce::String&, PropertyKey key) const
{
    // Accepts both forms: "background" becomes "background-color", while a name that already ends
    // in "color" stays.
    if (!key.name.endsWith("color"))
        key.name << "-color";

    const auto text = getPropertyValueString(key);

    if (!isValueSet(text))
        return {};

    return "Colour(" + text + ")";
}

CodeGenerator::CodeGenerator(const StyleSheet::Ptr& s) : sheet(s)
{
    if (sheet == nullptr)
        return;

    auto& c = generatedCode;
    c << "drawBackground(Graphics& g, Rectangle<float> fullArea, PseudoElementType type=PseudoElementType::None)\n";
    c << "{\n";
    c << "\t\n";

    // The margins come before the fill, so that only the area inside them is painted.
    for (const auto& statement : sheet->getCodeGeneratorArea("fullArea", {"margin", 0}))
        if (statement.isNotEmpty())
            c << "\t" << statement << "\n";

    c << "\t"
      << "g.setColour(" << sheet->getCodeGeneratorColour("fullArea", {"background", 0}) << ");\n";
    c << "\t"
      << "g.fillRect(fullArea);\n";
    c << "};\n";
}

} // namespace simple_css
} // namespace runa
