#pragma once

#include <juce_core/juce_core.h>

namespace kolt
{

/** The Kolt type layer: the type ids of every value that crosses between
    generated DSP code, nodes and the framework, and the operations on them. */
namespace Types
{

enum class ID : int
{
    Void = 0,
    Event = 7,
    Float = 16,
    Double = 32,
    Integer = 64,
    Block = 128,
    Pointer = 143,
    Dynamic = 255
};

/** "void", "RunaEvent", "float", "double", "int", "block", "pointer", "any";
    "unknown" for any other id. */
juce::String getTypeName(ID id);

/** The first character of the lower-cased name. */
juce::juce_wchar getTypeChar(ID id);

/** The enumerator text, e.g. "Types::ID::Float"; "Types::ID::numIds" for any
    other id. */
juce::String getTypeIdName(ID id);

ID getTypeFromTypeName(const juce::String& name);
ID getTypeFromTypeLetter(const juce::String& letter);
bool isTypeLetter(juce::juce_wchar c);

/** Integer (bools included) 64, double 32, float buffer 128, else 0. */
ID getTypeFromVar(const juce::var& value);

/** The type a literal's text implies. */
ID getTypeFromStringValue(const juce::String& literalText);

/** The name for primitive ids, "auto" for any other. */
juce::String getCppTypeName(ID id);

/** The type letter followed by index + 1, e.g. "f1". */
juce::String getVariableName(ID id, int index);

bool containsTypeTokens(const juce::String& text);
juce::Array<ID> getTypesFromSignature(const juce::String& signature);

int getSizeForType(ID id);
bool isPrimitive(ID id);
bool isNumeric(ID id);
bool isFloatingPoint(ID id);

bool matchesType(ID expected, ID actual);
bool checkTypeMatch(ID a, ID b);
bool canBeConverted(ID a, ID b);
bool isOperationAllowed(ID a, ID b);
ID getDominantType(ID a, ID b);

/** ARGB colour; transparent for ids outside the table. */
juce::uint32 getColourForType(ID id);

/** Two spaces per level. */
juce::String getIndent(int level);

/** Makes any text a valid identifier for generated code. */
juce::String sanitiseIdentifier(const juce::String& text);

/** The code text of a float or double value: "2." for a whole 2, else the
    decimal text without trailing zeros (an exponent keeps its zeros). */
juce::String getFloatingPointText(double value);

/** The code text of a script value for a type, e.g. "2.0f" for a float 2. */
juce::String getCppValueString(const juce::var& value, ID id);

} // namespace Types
} // namespace kolt
