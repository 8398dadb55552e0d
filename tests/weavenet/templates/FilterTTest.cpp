/*
 * Tests how a node built on filterT registers with a filter data object, hands out coefficient
 * records and announces changes. FilterNode connects the two; the tests then read the data
 * object's list of broadcasters, its cached record or its updater's last display value to see what
 * the node did. Linking comes first wherever the data object is meant to know the node, and the
 * order of linking decides the node's index there.
 */
#include "weavenet/templates/FilterT.h"

#include "ui/data/Table.h"

#include <gtest/gtest.h>

#include <memory>

namespace weavenet
{
namespace data
{
namespace
{

// The tests compare only the address of this function; the values it returns are not checked.
double halfMagnitude(void*, bool magnitude, double)
{
    return magnitude ? 0.5 : 0.0;
}

struct FilterNode : public filterT
{
    void link(runa::ComplexDataUIBase* obj) { setExternalData(kolt::ExternalData(obj, 0), 0); }
};

/** Counts the events a filter data object's displays hear. */
struct DisplayRecorder : public runa::ComplexDataUIUpdaterBase::EventListener
{
    void onComplexDataEvent(runa::ComplexDataUIUpdaterBase::EventType, juce::var v) override
    {
        ++numEvents;
        lastValue = v;
    }

    int numEvents = 0;
    juce::var lastValue;
};

TEST(FilterT, LinkingMovesTheRegistration)
{
    runa::FilterDataObject::Ptr first = new runa::FilterDataObject();
    runa::FilterDataObject::Ptr second = new runa::FilterDataObject();
    runa::Table::Ptr table = new runa::SampleLookupTable();
    FilterNode node;

    node.link(first.get());
    EXPECT_EQ(first->getNumCoefficients(), 1);
    EXPECT_EQ(first->getBroadcaster(0), &node);

    node.link(second.get());
    EXPECT_EQ(first->getNumCoefficients(), 0);
    EXPECT_EQ(second->getNumCoefficients(), 1);

    // A table is no filter data, yet linking it must still take the node off the filter it leaves.
    node.link(table.get());
    EXPECT_EQ(second->getNumCoefficients(), 0);
    EXPECT_EQ(node.externalData.obj, table.get());

    node.link(first.get());
    {
        FilterNode other;
        other.link(first.get());
        EXPECT_EQ(first->getNumCoefficients(), 2);
    }

    // The destructor of other has run by now, so its entry is gone and index 0 still belongs to
    // the node that lives on.
    EXPECT_EQ(first->getNumCoefficients(), 1);
    EXPECT_EQ(first->getBroadcaster(0), &node);
}

TEST(FilterT, CoefficientRecordCarriesTheMagnitudeFunction)
{
    FilterNode node;
    int context = 0;
    node.context = &context;
    node.magnitudeFunction = halfMagnitude;

    const auto a = node.getApproximateCoefficients();
    const auto b = node.getApproximateCoefficients();

    EXPECT_GE(a.obj.coefficients[0], 0.0f);
    EXPECT_LT(a.obj.coefficients[0], 1.0f);

    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(a.obj.coefficients[i], 0.0f) << i;

    // a fresh first coefficient every time, so displays always see a change
    EXPECT_NE(a.obj.coefficients[0], b.obj.coefficients[0]);
    EXPECT_EQ(a.customObject, &context);
    EXPECT_EQ(a.customFunction, &halfMagnitude);
}

TEST(FilterT, DisplayValueEventsRefreshTheCachedCoefficients)
{
    runa::FilterDataObject::Ptr fd = new runa::FilterDataObject();
    FilterNode node;
    int context = 0;
    node.context = &context;
    node.magnitudeFunction = halfMagnitude;
    node.link(fd.get());

    // Linking alone leaves the cached record without a function. The synchronous event below is
    // what fills it, so the cache can be read on the next line.
    EXPECT_EQ(fd->getCoefficients(0).customFunction, nullptr);

    fd->getUpdater().sendDisplayValueMessage(0.0f, juce::sendNotificationSync, true);
    const auto c = fd->getCoefficientsForBroadcaster(&node);
    EXPECT_EQ(c.customFunction, &halfMagnitude);
    EXPECT_EQ(c.customObject, &context);
}

TEST(FilterT, CoefficientUpdatesAnnounceTheNodesPosition)
{
    runa::FilterDataObject::Ptr fd = new runa::FilterDataObject();
    FilterNode first, second;
    first.link(fd.get());
    second.link(fd.get());

    DisplayRecorder display;
    fd->getUpdater().addEventListener(&display);

    // second was linked after first, so it has index 1 and sends 1.0, while first sends 0.0.
    second.sendCoefficientUpdateMessage();
    EXPECT_FLOAT_EQ(fd->getUpdater().getLastDisplayValue(), 1.0f);

    first.sendCoefficientUpdateMessage();
    EXPECT_FLOAT_EQ(fd->getUpdater().getLastDisplayValue(), 0.0f);

    // sent asynchronously: nobody has heard it yet
    EXPECT_EQ(display.numEvents, 0);

    // a node without filter data sends nothing
    FilterNode unlinked;
    // The last value was 0.0 already, so this check shows only that no other value arrived.
    unlinked.sendCoefficientUpdateMessage();
    EXPECT_FLOAT_EQ(fd->getUpdater().getLastDisplayValue(), 0.0f);

    // display is declared after fd and so is destroyed before it; it has to be unregistered while
    // it still exists.
    fd->getUpdater().removeEventListener(&display);
}

} // namespace
} // namespace data
} // namespace weavenet
