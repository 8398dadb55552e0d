/*
 * Keeps a curve as a list of points and renders it into a table of floats that can be read with
 * interpolation. An edit changes the points under pointLock; fillLookUpTable() then sorts them,
 * draws them as a path and samples that path at even steps. Listeners learn of edits through index
 * messages, where -1 stands for the whole curve. While a ScopedUpdateSuspender lives, restoring,
 * resetting, setting and adding points skip both the rendering and the message, and its destructor
 * makes up for them once. Points are also converted to and from encoded strings and script arrays.
 */
#include "ui/data/Table.h"

#include "core/util/MemoryBlockText.h"
#include "core/util/StoredNumber.h"
#include "ui/data/FilterDataObject.h"
#include "ui/data/MultiChannelAudioBuffer.h"
#include "ui/data/SimpleRingBuffer.h"
#include "ui/data/SliderPackData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace runa
{

namespace table_helpers
{

constexpr size_t PointRecordSize = 3 * sizeof(float);

// The first point's curve isn't compared because a curve value shapes the segment that ends at its
// point, and no segment ends at the first one.
bool isDefaultPair(const juce::Array<Table::CurvePoint>& p)
{
    return p.size() == 2 && p[0].x == 0.0f && p[0].y == 0.0f && p[1].x == 1.0f && p[1].y == 1.0f && p[1].curve == 0.5f;
}

void addDefaultPoints(juce::Array<Table::CurvePoint>& p)
{
    p.clearQuick();
    p.add({0.0f, 0.0f, 0.5f});
    p.add({1.0f, 1.0f, 0.5f});
}

juce::String encodePoints(const juce::Array<Table::CurvePoint>& p)
{
    juce::MemoryOutputStream out;

    for (const auto& cp : p)
    {
        out.writeFloat(cp.x);
        out.writeFloat(cp.y);
        out.writeFloat(cp.curve);
    }

    return MemoryBlockText::encode(out.getData(), out.getDataSize());
}

// A missing element counts as 0, so a short entry [0.5, 1] becomes the point (0.5, 1, 0).
float elementAsFloat(const juce::var& a, int index)
{
    return index < a.size() ? static_cast<float>(a[index]) : 0.0f;
}

} // namespace table_helpers

//==============================================================================
void Table::Listener::onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t, juce::var v)
{
    if (t == ComplexDataUIUpdaterBase::EventType::DisplayValue)
        displayValueChanged(static_cast<float>(v));
    else if (t == ComplexDataUIUpdaterBase::EventType::IndexChange)
        pointsChanged(StoredNumber::toInt(v));
}

// Remembers the earlier state so that suspenders can be nested: an inner one leaves updates
// suppressed for the outer one.
Table::ScopedUpdateSuspender::ScopedUpdateSuspender(Table& t) : table(t), wasSuppressed(t.updatesSuppressed)
{
    table.updatesSuppressed = true;
}

Table::ScopedUpdateSuspender::~ScopedUpdateSuspender()
{
    table.postGraphChange();
    table.fillLookUpTable();
    table.updatesSuppressed = wasSuppressed;
}

//==============================================================================
Table::Table() : xConverter(&Table::getDefaultTextValue), yConverter(&Table::getDefaultTextValue)
{
    points.ensureStorageAllocated(8);
    table_helpers::addDefaultPoints(points);
}

Table::~Table()
{
    masterReference.clear();
}

bool Table::fromBase64String(const juce::String& b64)
{
    return restoreData(b64);
}

// The default curve is saved as an empty string, which restoreData() turns back into the default
// points.
juce::String Table::exportData() const
{
    const auto p = copyPoints();

    if (table_helpers::isDefaultPair(p))
        return {};

    return table_helpers::encodePoints(p);
}

// Leaves result untouched unless the whole string decodes; a single non-finite or too large number
// rejects all of it.
bool Table::decodePoints(const juce::String& b64, juce::Array<CurvePoint>& result)
{
    juce::MemoryBlock mb;

    if (!MemoryBlockText::decode(b64, mb))
        return false;

    // A record is three floats, 12 bytes; the integer division drops an incomplete one at the end,
    // so 30 bytes give two points.
    const auto numPoints = static_cast<int>(mb.getSize() / table_helpers::PointRecordSize);

    if (numPoints == 0)
        return false;

    // The stream reads mb in place without copying it, so mb has to outlive it.
    juce::MemoryInputStream in(mb, false);
    juce::Array<CurvePoint> decoded;
    decoded.ensureStorageAllocated(numPoints);

    for (int i = 0; i < numPoints; ++i)
    {
        CurvePoint cp;
        cp.x = in.readFloat();
        cp.y = in.readFloat();
        cp.curve = in.readFloat();

        for (auto v : {cp.x, cp.y, cp.curve})
        {
            if (!std::isfinite(v) || std::abs(v) > MaxStoredMagnitude)
                return false;
        }

        decoded.add(cp);
    }

    result.swapWith(decoded);
    return true;
}

bool Table::restoreData(const juce::String& savedString)
{
    if (savedString.isEmpty())
    {
        reset();
        return true;
    }

    juce::Array<CurvePoint> decoded;

    if (!decodePoints(savedString, decoded))
        return false;

    {
        // The new points are decoded beforehand and only swapped in here, which keeps the lock
        // short and the old curve intact if decoding fails.
        ReadWriteSpinLock::ScopedWriteLock sl(pointLock);
        points.swapWith(decoded);
    }

    if (!updatesSuppressed)
    {
        fillLookUpTable();
        postGraphChange();
    }

    return true;
}

// Renders regardless of updatesSuppressed; callers check the flag where it matters. The curve goes
// into a scratch buffer first, so the table keeps its old values until the final copy.
void Table::fillLookUpTable()
{
    const auto n = getTableSize();

    if (n <= 0)
        return;

    std::vector<float> scratch(static_cast<size_t>(n), 0.0f);

    {
        // The write lock covers only the sort and is released before renderInto(), which takes the
        // read lock itself. A stable sort keeps points with equal x in their order, so a vertical
        // step keeps its direction.
        ReadWriteSpinLock::ScopedWriteLock sl(pointLock);

        if (points.size() >= 2)
            std::stable_sort(points.begin(), points.end(),
                             [](const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; });
    }

    renderInto(scratch.data(), n);
    std::memcpy(writeData(), scratch.data(), sizeof(float) * static_cast<size_t>(n));
}

void Table::renderInto(float* data, int numValues) const
{
    if (data == nullptr || numValues <= 0)
        return;

    juce::Path path;
    buildCurvePath(path, false, false);

    juce::PathFlatteningIterator it(path, juce::AffineTransform(), 0.001f);

    bool hasPiece = false;
    bool exhausted = false;
    // The last value falls exactly on x = 1: five values sample 0, 0.25, 0.5, 0.75 and 1. The
    // minimum of 1 avoids dividing by zero for a single value.
    const auto lastIndex = static_cast<float>(juce::jmax(1, numValues - 1));

    for (int i = 0; i < numValues; ++i)
    {
        const auto x = static_cast<float>(i) / lastIndex;

        // The right end is excluded, so a vertical piece contains no x and is skipped. With a step
        // from 0 to 1 at x = 0.5, the sample at 0.5 reads 1.
        auto pieceContainsX = [&]() { return it.x1 <= x && x < juce::jmax(it.x1, it.x2); };

        // The iterator is never rewound: x only grows and the points are sorted, so one pass over
        // the pieces serves all samples.
        while (!exhausted && !(hasPiece && pieceContainsX()))
        {
            if (it.next())
                hasPiece = true;
            else
                exhausted = true;
        }

        if (exhausted)
        {
            // Past the last piece, y1 holds the end of the curve. The sample at x = 1 gets its
            // value here, since the last piece excludes its right end.
            data[i] = 1.0f - it.y1;
        }
        else
        {
            // Path y runs downwards, so 1 - y gives the value: on the default curve x = 0.25 meets
            // the line at y = 0.75 and yields 0.25.
            juce::Line<float> piece(it.x1, it.y1, it.x2, it.y2);
            juce::Line<float> vertical(x, -0.1f, x, 1.1f);
            data[i] = 1.0f - piece.getIntersection(vertical).y;
        }
    }
}

void Table::buildCurvePath(juce::Path& path, bool closePath, bool addStartAndEnd) const
{
    path.clear();
    // These empty sub-paths draw nothing but stretch the path's bounds to the unit square, so that
    // even a flat curve scales like any other.
    path.startNewSubPath(0.0f, 0.0f);
    path.startNewSubPath(1.0f, 1.0f);
    path.startNewSubPath(0.0f, 1.0f);
    path.startNewSubPath(1.0f, 0.0f);

    {
        ReadWriteSpinLock::ScopedReadLock sl(pointLock);

        if (points.isEmpty())
            return;

        const auto y0 = points.getReference(0).y;

        if (addStartAndEnd)
        {
            path.startNewSubPath(0.0f, 1.0f - juce::jmax(startY, 0.0f));
            path.lineTo(0.0f, 1.0f - y0);
        }
        else
        {
            // The curve starts at x = 0 whatever the first point's x is, so the samples from 0
            // onwards are covered.
            path.startNewSubPath(0.0f, 1.0f - y0);
        }

        for (int i = 1; i < points.size(); ++i)
        {
            const auto& p = points.getReference(i - 1);
            const auto& cp = points.getReference(i);
            const auto c = cp.curve;

            if (c == 0.5f)
            {
                path.lineTo(cp.x, 1.0f - cp.y);
            }
            else
            {
                // The control point slides along the diagonal across the segment. From (0, 0) to
                // (1, 1), a curve of 0.25 puts it at x 0.75 and value 0.25, so the line sags;
                // above 0.5 it bulges upwards, and 0.5 itself would be straight.
                const auto controlX = c * p.x + (1.0f - c) * cp.x;
                const auto controlY = (1.0f - c) * (1.0f - p.y) + c * (1.0f - cp.y);
                path.quadraticTo(controlX, controlY, cp.x, 1.0f - cp.y);
            }
        }
    }

    if (addStartAndEnd)
        path.lineTo(1.0f, 1.0f - juce::jmax(endY, 0.0f));

    if (closePath)
        path.closeSubPath();
}

//==============================================================================
void Table::setTablePoint(int index, float x, float y, float curve)
{
    x = juce::jlimit(0.0f, 1.0f, x);
    y = juce::jlimit(0.0f, 1.0f, y);
    curve = juce::jlimit(0.0f, 1.0f, curve);

    {
        ReadWriteSpinLock::ScopedWriteLock sl(pointLock);

        if (juce::isPositiveAndBelow(index, points.size()))
        {
            auto& p = points.getReference(index);
            p.y = y;
            p.curve = curve;

            // The first and last points keep their x, so the curve goes on spanning the same
            // range.
            if (index != 0 && index != points.size() - 1)
                p.x = x;
        }
    }

    if (!updatesSuppressed)
    {
        // The table is rendered before the synchronous message, so listeners already find the new
        // values in it.
        fillLookUpTable();
        getUpdater().sendIndexChangeMessage(juce::sendNotificationSync, index);
    }
}

void Table::addTablePoint(float x, float y, float curve)
{
    int newIndex = 0;

    {
        ReadWriteSpinLock::ScopedWriteLock sl(pointLock);
        // Appended whatever its x is; the sort in fillLookUpTable() moves it into place.
        points.add({x, y, curve});
        newIndex = points.size() - 1;
    }

    if (!updatesSuppressed)
    {
        getUpdater().sendIndexChangeMessage(juce::sendNotificationAsync, newIndex);
        fillLookUpTable();
    }
}

void Table::reset()
{
    {
        ReadWriteSpinLock::ScopedWriteLock sl(pointLock);
        table_helpers::addDefaultPoints(points);
    }

    if (!updatesSuppressed)
    {
        postGraphChange();
        fillLookUpTable();
    }
}

// A negative or too large numPoints means all of newPoints. With refill false the table keeps the
// old curve until someone renders it; the message goes out either way, even while updates are
// suppressed.
void Table::replacePoints(const juce::Array<CurvePoint>& newPoints, int numPoints, bool refill)
{
    if (numPoints < 0 || numPoints > newPoints.size())
        numPoints = newPoints.size();

    {
        ReadWriteSpinLock::ScopedWriteLock sl(pointLock);
        points.clearQuick();
        points.addArray(newPoints, 0, numPoints);
    }

    if (refill)
        fillLookUpTable();

    getUpdater().sendIndexChangeMessage(juce::sendNotificationSync, -1);
}

int Table::getNumPoints() const
{
    ReadWriteSpinLock::ScopedReadLock sl(pointLock);
    return points.size();
}

Table::CurvePoint Table::getPoint(int index) const
{
    ReadWriteSpinLock::ScopedReadLock sl(pointLock);
    // JUCE's array returns a default-constructed point for an index out of range.
    return points[index];
}

juce::Array<Table::CurvePoint> Table::copyPoints() const
{
    ReadWriteSpinLock::ScopedReadLock sl(pointLock);
    return points;
}

juce::var Table::pointsToScriptArray() const
{
    juce::Array<juce::var> result;

    ReadWriteSpinLock::ScopedReadLock sl(pointLock);

    for (const auto& p : points)
        result.add(juce::Array<juce::var>{p.x, p.y, p.curve});

    return result;
}

void Table::setEdgeValues(float startValue, float endValue)
{
    startY = startValue;
    endY = endValue;
    fillLookUpTable();
}

juce::String Table::formatX(float value) const
{
    return xConverter ? xConverter(value) : juce::String(value, 2);
}

juce::String Table::formatY(float value) const
{
    return yConverter ? yConverter(value) : juce::String(value, 2);
}

juce::String Table::getDefaultTextValue(float value)
{
    // Rounds to the nearest whole percent, with ties going to the even number by default: 0.256
    // gives "26%" and 0.125 gives "12%".
    return juce::String(static_cast<int>(std::nearbyint(value * 100.0f))) + "%";
}

void Table::postGraphChange()
{
    getUpdater().sendIndexChangeMessage(juce::sendNotificationAsync, -1);
}

// Skips elements that aren't arrays. Unlike exportData(), it writes the default curve out in full.
juce::String Table::base64FromPointArray(const juce::var& pointArray)
{
    juce::Array<CurvePoint> p;

    if (auto* a = pointArray.getArray())
    {
        for (const auto& element : *a)
        {
            if (element.isArray())
            {
                p.add({table_helpers::elementAsFloat(element, 0), table_helpers::elementAsFloat(element, 1),
                       table_helpers::elementAsFloat(element, 2)});
            }
        }
    }

    return table_helpers::encodePoints(p);
}

juce::var Table::pointArrayFromBase64(const juce::String& b64)
{
    juce::Array<CurvePoint> p;

    if (!decodePoints(b64, p))
        return juce::var::undefined();

    juce::Array<juce::var> result;

    for (const auto& cp : p)
        result.add(juce::Array<juce::var>{cp.x, cp.y, cp.curve});

    return result;
}

//==============================================================================
SampleLookupTable::SampleLookupTable()
{
    // The base constructor sets the default points but renders nothing, so the table gets its
    // first values here.
    fillLookUpTable();
}

SampleLookupTable::~SampleLookupTable()
{
    masterReference.clear();
}

float SampleLookupTable::getInterpolatedValue(double position, juce::NotificationType n)
{
    // Reports the position that was read, not the resulting value, and does so before any
    // limiting.
    if (n != juce::dontSendNotification)
        getUpdater().sendDisplayValueMessage(static_cast<float>(position), n, false);

    const auto p = position * static_cast<double>(TableSize);

    // Written as a negation so that NaN also ends here and never reaches the conversion to an
    // index.
    if (!(p > 0.0))
        return data[0];

    // Keeps i + 1 inside the table. Below this limit, p = 10.25 blends 0.75 of entry 10 with 0.25
    // of entry 11.
    if (p >= static_cast<double>(TableSize - 1))
        return data[TableSize - 1];

    const auto i = static_cast<int>(p);
    const auto f = static_cast<float>(p - static_cast<double>(i));
    return (1.0f - f) * data[i] + f * data[i + 1];
}

//==============================================================================
ComplexDataUIBase* createComplexDataObject(int dataType)
{
    switch (dataType)
    {
    case 0:
        return new SampleLookupTable();
    case 1:
        return new SliderPackData();
    case 2:
        return new MultiChannelAudioBuffer();
    case 3:
        return new FilterDataObject();
    case 4:
        return new SimpleRingBuffer();
    default:
        return nullptr;
    }
}

} // namespace runa
