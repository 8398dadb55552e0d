#pragma once

#include "css/StyleSheet.h"

namespace runa
{
namespace simple_css
{

/** Writes the background drawing of a sheet as plain JUCE graphics code. */
struct CodeGenerator
{
    explicit CodeGenerator(const StyleSheet::Ptr& sheet);

    juce::String toString() const { return generatedCode; }

    juce::String generatedCode;
    StyleSheet::Ptr sheet;
};

} // namespace simple_css
} // namespace runa
