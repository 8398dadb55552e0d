#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace runa
{
class ComplexDataUIBase;
}

namespace kolt
{

/** The kinds of shared data object a node can be given, with their names.

    Loops over all kinds run over the five real ones, Table to DisplayBuffer,
    in this order; numDataTypes also stands for "no data".
*/
struct ExternalData
{
    enum class DataType : int
    {
        Table = 0,
        SliderPack = 1,
        AudioFile = 2,
        Filter = 3,
        DisplayBuffer = 4,
        numDataTypes = 5,
        ConstantLookup = 6
    };

    static constexpr int NumRealDataTypes = 5;

    /** "Table" / "Tables" and so on; empty for numDataTypes and values out of range. */
    static juce::Identifier getDataTypeName(DataType t, bool plural);

    /** "Num" followed by the plural name, e.g. "NumTables". */
    static juce::Identifier getNumIdentifier(DataType t);

    /** The first real kind whose name equals id, else numDataTypes. */
    static DataType getDataTypeForId(const juce::Identifier& id, bool plural);

    /** The kind of a data object by its class; numDataTypes for anything else. */
    static DataType getDataTypeForClass(runa::ComplexDataUIBase* obj);

    /** Calls f with each real kind; an empty f throws std::bad_function_call. */
    static void forEachType(const std::function<void(DataType)>& f);

    /** Whether t is one of the five real kinds. */
    static bool isRealDataType(DataType t) noexcept
    {
        return static_cast<int>(t) >= 0 && static_cast<int>(t) < NumRealDataTypes;
    }
};

} // namespace kolt
