#pragma once

#include "core/data/ComplexDataUIBase.h"
#include "core/threads/ReadWriteSpinLock.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace runa
{

/** An editable curve in the unit square, rendered into a lookup table that
    audio code reads without locking.

    Each point after the first carries a curve value that bends the segment
    leading to it (0.5 is straight). Edits refill the lookup data and tell
    the update bus; the point list has its own lock, separate from the data
    lock of the base.
*/
class Table : public ComplexDataUIBase
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Table>;
    using ValueTextConverter = std::function<juce::String(float)>;

    /** x, y and curve; the 12-byte record of the text state. */
    struct CurvePoint
    {
        float x = 0.0f;
        float y = 0.0f;
        float curve = 0.5f;
    };

    /** Maps display values to displayValueChanged() and index events to
        pointsChanged() (-1 means the whole table). */
    class Listener : public ComplexDataUIUpdaterBase::EventListener
    {
    public:
        void onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t, juce::var v) override;

        virtual void displayValueChanged(float newPosition) {}
        virtual void pointsChanged(int pointIndex) = 0;
    };

    /** Holds back refills and events for its lifetime; on destruction posts
        an index event -1, refills and restores the previous state. */
    class ScopedUpdateSuspender
    {
    public:
        explicit ScopedUpdateSuspender(Table& t);
        ~ScopedUpdateSuspender();

    private:
        Table& table;
        const bool wasSuppressed;

        JUCE_DECLARE_NON_COPYABLE(ScopedUpdateSuspender)
    };

    Table();
    ~Table() override;

    /** Restores the text state; false (nothing changed) for a broken text. */
    bool fromBase64String(const juce::String& b64) override;
    juce::String toBase64String() const override { return exportData(); }

    virtual int getTableSize() const = 0;
    virtual const float* readData() const = 0;

    /** The points in the memory-block text form, or the empty string for the
        default two-point table. */
    virtual juce::String exportData() const;

    /** An empty text resets the table. A text that is not a valid state, holds
        no complete point or holds a value no curve can be drawn from leaves
        the table unchanged and answers false. */
    virtual bool restoreData(const juce::String& savedString);

    /** Sorts the points by x and renders the curve into the lookup data. */
    virtual void fillLookUpTable();

    virtual float* writeData() = 0;

    //==========================================================================
    /** Clamps to 0..1; keeps the x of the first and the last point. */
    void setTablePoint(int index, float x, float y, float curve);

    /** Appends the point unchecked. */
    void addTablePoint(float x, float y, float curve = 0.5f);

    void reset();

    /** Takes the first numPoints points (all for a negative or too large
        count) and always sends an index event -1. */
    void replacePoints(const juce::Array<CurvePoint>& newPoints, int numPoints = -1, bool refill = true);

    int getNumPoints() const;

    /** The caller keeps the index inside the list. */
    CurvePoint getPoint(int index) const;

    juce::Array<CurvePoint> copyPoints() const;

    /** [[x, y, curve], ...] in list order. */
    juce::var pointsToScriptArray() const;

    /** The drawing path in component coordinates (y downwards), always
        spanning the unit square. */
    void buildCurvePath(juce::Path& path, bool closePath, bool addStartAndEnd) const;

    /** Renders the curve into numValues values without sorting the points. */
    void renderInto(float* data, int numValues) const;

    void setEdgeValues(float startValue, float endValue);

    void setXTextConverter(const ValueTextConverter& f) { xConverter = f; }
    void setYTextConverter(const ValueTextConverter& f) { yConverter = f; }
    ValueTextConverter getYTextConverter() const { return yConverter; }

    juce::String formatX(float value) const;
    juce::String formatY(float value) const;

    /** The value as a whole percentage (ties to even), e.g. "50%". */
    static juce::String getDefaultTextValue(float value);

    void addListener(Listener* l) { getUpdater().addEventListener(l); }
    void removeListener(Listener* l) { getUpdater().removeEventListener(l); }

    /** For the audio thread: a ruler position for the editors. */
    void postDisplayValue(float position) noexcept { getUpdater().sendDisplayValueIfIdle(position); }

    void postGraphChange();

    /** The text state of a script array of points (no empty-text shortcut). */
    static juce::String base64FromPointArray(const juce::var& pointArray);

    /** A script array of points, undefined for a text without points. */
    static juce::var pointArrayFromBase64(const juce::String& b64);

    /** Stored points whose coordinates lie further out than this are refused:
        their curves cannot be flattened in a sensible time. */
    static constexpr float MaxStoredMagnitude = 1000.0f;

private:
    static bool decodePoints(const juce::String& b64, juce::Array<CurvePoint>& points);

    bool updatesSuppressed = false;
    float startY = -1.0f;
    float endY = -1.0f;
    juce::Array<CurvePoint> points;
    mutable ReadWriteSpinLock pointLock;
    ValueTextConverter xConverter;
    ValueTextConverter yConverter;

    JUCE_DECLARE_WEAK_REFERENCEABLE(Table)
    JUCE_DECLARE_NON_COPYABLE(Table)
};

/** The table used everywhere: 512 lookup values held in the object. */
class SampleLookupTable : public Table
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SampleLookupTable>;

    static constexpr int TableSize = 512;

    SampleLookupTable();
    ~SampleLookupTable() override;

    int getTableSize() const override { return TableSize; }
    const float* readData() const override { return data; }
    float* writeData() override { return data; }

    /** The curve at a position 0..1 with linear interpolation. Unless n is
        dontSendNotification the position is first sent as display value. */
    float getInterpolatedValue(double position, juce::NotificationType n);

private:
    float data[TableSize] = {};

    JUCE_DECLARE_WEAK_REFERENCEABLE(SampleLookupTable)
    JUCE_DECLARE_NON_COPYABLE(SampleLookupTable)
};

/** A new shared data object by kind: 0 table, 1 slider pack, 2 audio file,
    3 filter data, 4 display buffer; null for any other value. */
ComplexDataUIBase* createComplexDataObject(int dataType);

} // namespace runa
