/*
 * Maps normalised positions to values and back, and carries ranges between property trees, dynamic
 * objects and display text. Readers and writers get their property names from getRangeIds() and
 * index them by place: start, end, step, skew. fromVar() copies its object into a tree and leaves
 * the rest to fromValueTree(), while fromScriptValue() looks up names of its own. Both conversions
 * consult the stored identity flag first, so a range whose bounds, skew or inversion change needs
 * checkIfIdentity() again.
 */
#include "weavenet/hosting/ParameterRange.h"

#include <juce_data_structures/juce_data_structures.h>

#include <charconv>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace runa
{

namespace
{
// Snaps toward zero onto the grid of interval steps anchored at 0. A value
// that lies on a step within rounding error (0.5 on a 0.01 grid, where fmod
// would leave almost a whole step) stays on that step.
double snapRangeValueToInterval(double v, double interval) noexcept
{
    // Counted in steps, 0.557 on a 0.01 grid is 55.7, which is not close to a whole step, so fmod
    // cuts it to 0.55; -0.557 gives -0.55. The interval must not be 0, which both conversions
    // check before calling.
    const auto steps = v / interval;
    const auto nearest = std::round(steps);

    // The tolerance grows with the step count because the rounding error of the division does too:
    // near step 50 it is 5e-8 of a step.
    if (std::abs(steps - nearest) < 1.0e-9 * juce::jmax(1.0, std::abs(nearest)))
        return nearest * interval;

    return v - std::fmod(v, interval);
}
} // namespace

ParameterRange::ParameterRange(double rangeStart, double rangeEnd, double stepInterval, double skewFactor) noexcept
    : start(rangeStart), end(rangeEnd), interval(stepInterval), skew(skewFactor)
{
}

double ParameterRange::convertFrom0to1(double position, bool applyInversion) const noexcept
{
    if (identity)
        return position;

    // Inversion comes before the mapping here and after it in convertTo0to1(), so that the two
    // cancel on a round trip.
    if (applyInversion && inverted)
        position = 1.0 - position;

    // This is position to the power 1 / skew: on 0..100 with skew 0.5, position 0.5 becomes 0.25
    // and gives 25. Position 0 has a logarithm of minus infinity, which exp turns into 0, so a
    // positive skew still yields start.
    if (skew != 1.0)
        return start + (end - start) * std::exp(std::log(position) / skew);

    auto v = start + (end - start) * position;

    if (interval != 0.0)
        v = snapRangeValueToInterval(v, interval);

    return v;
}

double ParameterRange::convertTo0to1(double value, bool applyInversion) const noexcept
{
    if (identity)
        return value;

    double p;

    // Undoes the power in convertFrom0to1(): 25 on 0..100 with skew 0.5 is 0.25, whose square root
    // is 0.5. The value must not lie below start, as a negative base with a fractional exponent
    // gives NaN.
    if (skew != 1.0)
        p = std::pow((value - start) / (end - start), skew);
    else if (interval != 0.0)
        p = (snapRangeValueToInterval(value, interval) - start) / (end - start);
    else
        p = (value - start) / (end - start);

    if (applyInversion && inverted)
        p = 1.0 - p;

    return p;
}

void ParameterRange::checkIfIdentity() noexcept
{
    identity = start == 0.0 && end == 1.0 && skew == 1.0 && !inverted;
}

double ParameterRange::skewForCentre(double rangeStart, double rangeEnd, double centre) noexcept
{
    // Solves ratio ^ skew = 0.5 for the skew: centre 25 on 0..100 has the ratio 0.25 and gives
    // 0.5. The centre must lie strictly between the bounds.
    return std::log(0.5) / std::log((centre - rangeStart) / (rangeEnd - rangeStart));
}

bool ParameterRange::operator==(const ParameterRange& other) const noexcept
{
    // The identity and symmetricSkew flags and the three functions are left out, so ranges that
    // differ only there compare equal.
    return start == other.start && end == other.end && skew == other.skew && interval == other.interval &&
           inverted == other.inverted;
}

bool ParameterRange::equalsWithTolerance(const ParameterRange& other, double tolerance) const noexcept
{
    // Needed for a tolerance of 0, which the strict comparison at the end would refuse even for
    // identical ranges.
    if (*this == other)
        return true;

    if (inverted != other.inverted)
        return false;

    const auto largest =
        juce::jmax(std::abs(start - other.start), std::abs(juce::jmax(start, end) - juce::jmax(other.start, other.end)),
                   std::abs(interval - other.interval), std::abs(skew - other.skew));

    return std::abs(tolerance) > largest;
}

juce::String ParameterRange::toDisplayString() const
{
    int decimals;

    // The negative logarithm counts the decimals of a step: 0.01 gives 2, while 5 gives a negative
    // count that is raised to 0. A continuous range goes by its span instead: 0..1 prints two
    // decimals, 0..100 one.
    if (interval != 0.0)
    {
        // Steps above 1 (and broken ones) show no decimals; a double has no
        // more than 15 worth showing.
        const auto wanted = -std::log10(interval);
        decimals = std::isfinite(wanted) ? static_cast<int>(juce::jlimit(0.0, 15.0, wanted)) : 0;
    }
    else
        decimals = (juce::jmax(end, start) - start) > 2.0 ? 1 : 2;

    // The bounds trade places to match the middle, which is converted with inversion applied. That
    // middle is the value at position 0.5, not the mean of the bounds: 25 on 0..100 with skew 0.5.
    const auto low = inverted ? end : start;
    const auto high = inverted ? start : end;
    const auto middle = identity ? 0.5 : convertFrom0to1(0.5, true);

    // Fixed notation for any magnitude, also with 0 decimals; as printf
    // writes it in the "C" locale, without a stream made for each number.
    auto write = [decimals](double v)
    {
        // The largest double has 309 digits before the point; with a sign, the point and 15
        // decimals that makes 326 characters, so any finite value fits.
        char text[512];

        if (const auto r = std::to_chars(text, text + sizeof(text), v, std::chars_format::fixed, decimals);
            r.ec == std::errc())
            return juce::String(text, static_cast<size_t>(r.ptr - text));

        std::ostringstream o;
        o.imbue(std::locale::classic());
        o << std::fixed << std::setprecision(decimals) << v;
        return juce::String(o.str());
    };

    return "[" + write(low) + " - " + write(middle) + " - " + write(high) + "]";
}

juce::Array<juce::Identifier> ParameterRange::getRangeIds(int idSet, bool appendValueId)
{
    // made once: a name made from text is looked up in the toolkit's pool,
    // and every range read from a tree asks for these
    static const juce::Array<juce::Identifier> sets[] = {
        {"MinValue", "MaxValue", "StepSize", "SkewFactor"},
        {"min", "max", "stepSize", "middlePosition"},
        {"Start", "End", "Interval", "Skew"},
        {"FullStart", "FullEnd", "Interval", "Skew"},
    };
    static const juce::Identifier valueId("Value");

    juce::Array<juce::Identifier> ids;

    // The set number indexes the table, so its rows must follow the order of IdSet, and a new set
    // needs an enum entry, a row and a case. Listing the cases keeps an unknown number from
    // reading outside the table.
    switch (idSet)
    {
    case NodeParameters:
    case ScriptComponents:
    case StartEnd:
    case FullStartEnd:
        ids = sets[idSet];
        break;
    default:
        return ids;
    }

    if (appendValueId)
        ids.add(valueId);

    return ids;
}

bool ParameterRange::isRangeId(const juce::Identifier& id)
{
    return getRangeIds(NodeParameters).contains(id);
}

ParameterRange ParameterRange::fromValueTree(const juce::ValueTree& tree, int idSet)
{
    ParameterRange r;

    const auto ids = getRangeIds(idSet);

    // An unknown set gives the default range 0..1; the indexing below relies on four ids being
    // there.
    if (ids.isEmpty())
        return r;

    r.start = static_cast<double>(tree.getProperty(ids[0], 0.0));
    r.end = static_cast<double>(tree.getProperty(ids[1], 1.0));

    // Separates equal bounds, since the conversions and the skew ratio divide by end - start: 5..5
    // becomes 5..5.01. It runs before the swap, so equal bounds do not read as inverted.
    if (r.start == r.end)
        r.end += 0.01;

    // Node parameters express inversion through the order of their bounds: MinValue 10 with
    // MaxValue 2 becomes start 2, end 10, inverted.
    if (idSet != NodeParameters)
        r.inverted = static_cast<bool>(tree.getProperty("Inverted", false));
    else if (r.end < r.start)
    {
        std::swap(r.start, r.end);
        r.inverted = true;
    }

    if (tree.hasProperty(ids[2]))
        r.interval = juce::jlimit(0.0, 1.0, static_cast<double>(tree[ids[2]]));

    if (tree.hasProperty(ids[3]))
    {
        const auto stored = static_cast<double>(tree[ids[3]]);

        // The fourth property of this set is a value, not an exponent: 25 on 0..100 turns into a
        // skew of 0.5.
        if (idSet == ScriptComponents)
        {
            // A middle position on a bound would give a skew of 0 or infinity.
            r.symmetricSkew = false;
            const auto centre = juce::jmin(juce::jmax(stored, r.start), r.end);
            const auto ratio = (centre - r.start) / (r.end - r.start);
            // At a ratio of 1 the formula divides by a logarithm of 0 and gives minus infinity,
            // which the limits would turn into 0.001 instead of 100.
            r.skew = ratio >= 1.0 ? 100.0 : juce::jlimit(0.001, 100.0, skewForCentre(r.start, r.end, centre));
        }
        else
            r.skew = juce::jlimit(0.001, 100.0, stored);
    }

    return r;
}

ParameterRange ParameterRange::fromVar(const juce::var& object, int idSet)
{
    juce::ValueTree copy("Range");

    if (auto* o = object.getDynamicObject())
    {
        // Copies only what the object has: a void value stored for a missing property would keep
        // fromValueTree() from using its default.
        for (const auto& id : getRangeIds(idSet))
            if (o->hasProperty(id))
                copy.setProperty(id, o->getProperty(id), nullptr);
    }

    return fromValueTree(copy, idSet);
}

namespace
{
// The fourth stored value of a set: script components keep the value at the
// middle position, so that reading it back gives the same skew.
double getStoredSkewValue(const ParameterRange& range, int idSet)
{
    if (idSet != ParameterRange::ScriptComponents)
        return range.skew;

    // Snapping would shift the middle: 0..1 in steps of 0.4 would store 0.4 instead of 0.5, and a
    // linear range would read back with a skew of about 0.76.
    auto unsnapped = range;
    unsnapped.interval = 0.0;
    unsnapped.identity = false;
    return unsnapped.convertFrom0to1(0.5, false);
}
} // namespace

void ParameterRange::storeToValueTree(juce::ValueTree& tree, const ParameterRange& range, juce::UndoManager* um,
                                      int idSet)
{
    const auto ids = getRangeIds(idSet);

    if (ids.isEmpty())
        return;

    // Mirrors the swap in fromValueTree(): an inverted 2..10 is written as MinValue 10 and
    // MaxValue 2.
    const bool swapBounds = idSet == NodeParameters && range.inverted;

    tree.setProperty(ids[0], swapBounds ? range.end : range.start, um);
    tree.setProperty(ids[1], swapBounds ? range.start : range.end, um);

    if (idSet != NodeParameters)
        tree.setProperty("Inverted", range.inverted, um);

    tree.setProperty(ids[2], range.interval, um);
    tree.setProperty(ids[3], getStoredSkewValue(range, idSet), um);
}

void ParameterRange::storeToVar(juce::var& object, const ParameterRange& range, int idSet)
{
    const auto ids = getRangeIds(idSet);

    // Tested before an object is made, so an unknown set leaves the caller's value as it was.
    if (ids.isEmpty())
        return;

    auto* o = object.getDynamicObject();

    // An object already there is changed in place and keeps its other properties; anything else
    // the value held is replaced.
    if (o == nullptr)
    {
        object = juce::var(new juce::DynamicObject());
        o = object.getDynamicObject();
    }

    const bool swapBounds = idSet == NodeParameters && range.inverted;

    o->setProperty(ids[0], swapBounds ? range.end : range.start);
    o->setProperty(ids[1], swapBounds ? range.start : range.end);

    if (idSet != NodeParameters)
        o->setProperty("Inverted", range.inverted);

    o->setProperty(ids[2], range.interval);
    o->setProperty(ids[3], getStoredSkewValue(range, idSet));
}

void ParameterRange::removeRangeProperties(juce::ValueTree& tree, juce::UndoManager* um, int idSet)
{
    for (const auto& id : getRangeIds(idSet))
        tree.removeProperty(id, um);

    tree.removeProperty("Enabled", um);
}

bool ParameterRange::isInverted(const juce::ValueTree& tree, int idSet)
{
    if (!tree.isValid())
        return false;

    // Uses the same defaults and strict comparison as fromValueTree(), so equal bounds are not
    // inverted here either.
    if (idSet == NodeParameters)
        return static_cast<double>(tree.getProperty("MaxValue", 1.0)) <
               static_cast<double>(tree.getProperty("MinValue", 0.0));

    return static_cast<bool>(tree.getProperty("Inverted", false));
}

ParameterRange ParameterRange::fromScriptValue(const juce::var& value)
{
    ParameterRange r;

    auto* o = value.getDynamicObject();

    if (o == nullptr)
        return r;

    auto has = [o](const char* name) { return o->hasProperty(juce::Identifier(name)); };

    auto read = [o](const char* name, double defaultValue)
    { return static_cast<double>(o->getProperties().getWithDefault(juce::Identifier(name), defaultValue)); };

    r.inverted = static_cast<bool>(o->getProperties().getWithDefault(juce::Identifier("Inverted"), false));

    // One telltale name picks the naming scheme, tested in this order, and the first match wins.
    // Missing companions take defaults, and the numbers are used as given, without the limits of
    // fromValueTree().
    if (has("MaxValue"))
    {
        r.start = read("MinValue", 0.0);
        r.end = read("MaxValue", 1.0);
        r.interval = read("StepSize", 0.0);
        r.skew = read("SkewFactor", 1.0);
    }
    else if (has("max"))
    {
        r.start = read("min", 0.0);
        r.end = read("max", 1.0);
        r.interval = read("stepSize", 0.0);

        // Without a middle position the skew stays 1, so the range is linear.
        if (has("middlePosition"))
        {
            r.symmetricSkew = false;
            r.skew = skewForCentre(r.start, r.end, read("middlePosition", 0.0));
        }
    }
    else if (has("Start"))
    {
        r.start = read("Start", 0.0);
        r.end = read("End", 1.0);
        r.interval = read("StepSize", 0.0);
        r.skew = read("Skew", 1.0);
    }

    return r;
}

} // namespace runa
