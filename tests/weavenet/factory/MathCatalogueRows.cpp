/*
 * Builds the expected entries of the math family, most of them through a helper for operators that
 * share one Value parameter from 0 to 1. Nodes with another shape, namely map, table, pack and
 * neural, are written out as full rows. The name lists are sorted before they are returned,
 * because they are compared position by position with what the factory reports.
 */
#include "tests/weavenet/factory/CatalogueRows.h"

namespace weavenet
{
namespace test
{

namespace
{

using R = CatalogueRow::Registration;
using W = CatalogueRow::Wrapper;

// The name serves twice, as the row's name and as the id looked up under IsPolyphonic. That entry
// is expected of Mono operators too: rect has no poly variant, yet must be found in the registry.
// The default is not bound to the range, as pi and sin expect 2 although Value ends at 1.
CatalogueRow op(const char* name, R registration, double defaultValue, const char* description)
{
    return {name,
            registration,
            W::Node,
            description,
            {{"Value", 0.0, 1.0, 0.0, 1.0, defaultValue}},
            {{"IsPolyphonic", name}}};
}

} // namespace

CatalogueFamily getMathFamily()
{
    CatalogueFamily f;
    f.id = "math";

    // registration order, then sorted by the factory
    f.monoList = {"add",  "fill1", "tanh",      "fmod",    "mul",   "sub",     "div",   "clip", "clear",
                  "sin",  "pi",    "sig2mod",   "mod2sig", "rect",  "mod_inv", "inv",   "abs",  "square",
                  "sqrt", "pow",   "intensity", "map",     "table", "pack",    "neural"};
    f.polyList = {"add", "tanh", "fmod", "mul", "sub", "div", "clip", "square", "sqrt", "pow", "intensity", "neural"};
    // The sort is case-sensitive and goes by character code, so mod2sig comes before mod_inv
    // because the digit 2 sorts before the underscore. A new name may be added anywhere in the
    // lists above.
    f.monoList.sort(false);
    f.polyList.sort(false);

    // The registration of a row and polyList have to agree: a MonoPoly operator is expected to
    // turn polyphonic in a poly network, which needs a poly creator. An empty parameter list, as
    // for table, pack and neural, demands a node with no parameters at all.
    f.rows = {
        op("abs", R::Mono, 0, "Calculates the absolute signal (folds negative values)."),
        op("add", R::MonoPoly, 0, "Adds a scalar value to the signal"),
        op("clear", R::Mono, 0, "Clears the signal (sets it to zero)."),
        op("clip", R::MonoPoly, 1, "Truncates the signal range (on both ends) using the Value as limit"),
        op("div", R::MonoPoly, 1, "Divides the signal by scalar value != 0.0"),
        op("fill1", R::Mono, 0, "Fills the signal with a constant 1.0"),
        op("fmod", R::MonoPoly, 1, "Calculates the floating point modulo from the signal."),
        op("intensity", R::MonoPoly, 0, "Applies the RUNA intensity formula to the input signal"),
        op("inv", R::Mono, 0, "Inverts the phase of a signal"),
        op("mod2sig", R::Mono, 0, "Converts a 0...1 signal to a -1...1 signal."),
        op("mod_inv", R::Mono, 0, "Inverts a modulation signal from 0-1 to 1-0"),
        op("mul", R::MonoPoly, 1, "Multiplies the signal with a scalar value"),
        op("pi", R::Mono, 2, "Multiplies the signal with PI (3.13)"),
        op("pow", R::MonoPoly, 1, "Calculates the pow function of the signal with the Value as exponent."),
        op("rect", R::Mono, 0, "Rectifies a normalised signal to 0 or 1"),
        op("sig2mod", R::Mono, 0, "Converts a -1...1 signal to a 0...1 signal."),
        op("sin", R::Mono, 2, "Applies the sin function on the signal."),
        op("sqrt", R::MonoPoly, 1, "Applies the sqrt function on the signal."),
        op("square", R::MonoPoly, 1, "Multiplies the signal with itself."),
        op("sub", R::MonoPoly, 0, "Subtracts a scalar value from the signal"),
        op("tanh", R::MonoPoly, 1, "Applies the tanh function on the signal."),
        {"map",
         R::Mono,
         W::Node,
         "A math operator that maps a signal from one range to another",
         {{"InputStart", 0, 1, 0, 1, 0},
          {"InputEnd", 0, 1, 0, 1, 1},
          {"OutputStart", 0, 1, 0, 1, 0},
          {"OutputEnd", 0, 1, 0, 1, 1}}},
        {"table", R::Mono, W::Node, "Processes the signal with the table as LUT function", {}},
        {"pack", R::Mono, W::Node, "Processes the signal with the slider pack as LUT function", {}},
        {"neural",
         R::MonoPoly,
         W::OwnClass,
         "Runs a per-sample inference on the first channel of the signal using a neural network",
         {},
         {{"IsPolyphonic", "neural"}, {"IsFixRuntimeTarget", "neural"}},
         {{"Model", ""}}},
    };

    return f;
}

} // namespace test
} // namespace weavenet
