/*
 * Checks the list of filter sources kept by FilterDataObject: who gets in, who is refused, and
 * what stays valid as sources leave. Sources are identified by their address and register through
 * static functions that take any complex data object and refuse the wrong kind. The updater's last
 * display value doubles as a signal, carrying the index of the newest source. The last test
 * relinks a real filter node while display values are being delivered, where the lock of the
 * object and the lock of the bus meet.
 */
#include "ui/data/FilterDataObject.h"
#include "ui/data/SliderPackData.h"

#include "tests/ui/data/UpdateBusRace.h"
#include "weavenet/templates/FilterT.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace runa
{
namespace
{

// Adds nothing to the base class, so it provides no coefficients of its own and the object reports
// defaults for it.
struct Source : public FilterDataObject::Broadcaster
{
};

TEST(FilterDataObject, SourcesRegisterOnceAndLeaveByMovingTheLastOne)
{
    FilterDataObject::Ptr fd = new FilterDataObject();
    // Held by pointer so that the registered addresses stay the same when the vector grows.
    std::vector<std::unique_ptr<Source>> sources;

    for (int i = 0; i < 3; ++i)
    {
        sources.push_back(std::make_unique<Source>());
        ASSERT_TRUE(FilterDataObject::addBroadcaster(sources.back().get(), fd.get()));
        // The value is the index of the source just added: 0, 1, 2.
        EXPECT_FLOAT_EQ(fd->getUpdater().getLastDisplayValue(), static_cast<float>(i));
    }

    // A second registration is refused and must not take another slot.
    EXPECT_FALSE(FilterDataObject::addBroadcaster(sources[0].get(), fd.get()));
    EXPECT_EQ(fd->getNumCoefficients(), 3);

    // a fresh source has default (zero) coefficients
    const auto c = fd->getCoefficientsForBroadcaster(sources[1].get());
    EXPECT_EQ(c.numStages, 0);
    EXPECT_EQ(c.customFunction, nullptr);

    for (auto v : c.obj.coefficients)
        EXPECT_EQ(v, 0.0f);

    // Neither a source that never registered nor a null pointer can be removed, and the count
    // stays as it was.
    Source stranger;
    EXPECT_FALSE(FilterDataObject::removeBroadcaster(&stranger, fd.get()));
    EXPECT_FALSE(FilterDataObject::removeBroadcaster(nullptr, fd.get()));

    // Removing the first of three is the hard case, since the last entry has to move into the gap
    // without being lost.
    ASSERT_TRUE(FilterDataObject::removeBroadcaster(sources[0].get(), fd.get()));
    EXPECT_EQ(fd->getNumCoefficients(), 2);
    EXPECT_FALSE(FilterDataObject::removeBroadcaster(sources[0].get(), fd.get()));

    // the remaining two are still registered; the removed one can come back
    EXPECT_FALSE(FilterDataObject::addBroadcaster(sources[2].get(), fd.get()));
    EXPECT_FALSE(FilterDataObject::addBroadcaster(sources[1].get(), fd.get()));
    ASSERT_TRUE(FilterDataObject::addBroadcaster(sources[0].get(), fd.get()));
    EXPECT_EQ(fd->getNumCoefficients(), 3);
}

TEST(FilterDataObject, OtherKindsOfDataAreRefused)
{
    SliderPackData::Ptr pack = new SliderPackData();
    Source s;

    EXPECT_FALSE(FilterDataObject::addBroadcaster(&s, pack.get()));
    EXPECT_FALSE(FilterDataObject::addBroadcaster(&s, nullptr));
    EXPECT_FALSE(FilterDataObject::removeBroadcaster(&s, pack.get()));
}

// Adding returns true even for the two sources past the limit, so a true result does not prove
// that a source is registered. The count and the display value both stop at the limit: MaxSources
// entries, the last with index MaxSources - 1.
TEST(FilterDataObject, TheSourceBeyondTheLimitIsNotCounted)
{
    FilterDataObject::Ptr fd = new FilterDataObject();
    std::vector<std::unique_ptr<Source>> sources;

    for (int i = 0; i < FilterDataObject::MaxSources + 2; ++i)
    {
        sources.push_back(std::make_unique<Source>());
        EXPECT_TRUE(FilterDataObject::addBroadcaster(sources.back().get(), fd.get())) << i;
    }

    EXPECT_EQ(fd->getNumCoefficients(), FilterDataObject::MaxSources);
    EXPECT_FLOAT_EQ(fd->getUpdater().getLastDisplayValue(), static_cast<float>(FilterDataObject::MaxSources - 1));

    // the uncounted ones are not registered: they can neither be removed nor read
    EXPECT_FALSE(FilterDataObject::removeBroadcaster(sources.back().get(), fd.get()));
    EXPECT_TRUE(FilterDataObject::removeBroadcaster(sources.front().get(), fd.get()));
    EXPECT_EQ(fd->getNumCoefficients(), FilterDataObject::MaxSources - 1);
}

TEST(FilterDataObject, ReadsOutsideTheCountGiveDefaults)
{
    FilterDataObject::Ptr fd = new FilterDataObject();
    Source s;
    FilterDataObject::addBroadcaster(&s, fd.get());

    // With one source only index 0 is in range, so these are one below, one above and far above.
    for (int index : {-1, 1, 300})
        EXPECT_EQ(fd->getCoefficients(index).numStages, 0) << index;

    // -1 is the rate until one has been set.
    EXPECT_DOUBLE_EQ(fd->getSampleRate(), -1.0);
    fd->setSampleRate(48000.0);
    EXPECT_DOUBLE_EQ(fd->getSampleRate(), 48000.0);

    // The object has no state to save: restoring accepts any text, and saving gives an empty one.
    EXPECT_TRUE(fd->fromBase64String("anything"));
    EXPECT_EQ(fd->toBase64String(), "");
}

// A filter node is handed its data the way a hardcoded module does it: under
// the object's write lock, moving its bus listener (which locks the bus).
// Display values delivered meanwhile refresh the cache without waiting for
// that lock, and a later one finds the node.
TEST(FilterDataObject, NodeRelinkedWhileDisplayValuesAreDelivered)
{
    FilterDataObject::Ptr fd = new FilterDataObject();
    weavenet::data::filterT node;
    int context = 0;
    // The context is set before linking, and the final check looks for this very pointer.
    node.context = &context;

    // Takes the two locks in the order data, then bus. A delivery that held the bus and waited for
    // the data lock would deadlock with this.
    auto link = [&]
    {
        ReadWriteSpinLock::ScopedWriteLock sl(fd->getDataLock());
        node.setExternalData(kolt::ExternalData(fd.get(), 0), 0);
    };

    const auto numDeliveries = test::runWhileTheBusDelivers(
        2000, [&](int) { link(); },
        [&] { fd->getUpdater().sendDisplayValueMessage(0.0f, juce::sendNotificationSync, true); });

    // Guards against a run in which nothing overlapped, which would pass without testing anything.
    EXPECT_GT(numDeliveries, 0);
    // After 2000 relinks the node is still listed once, neither lost nor repeated.
    ASSERT_EQ(fd->getNumCoefficients(), 1);

    fd->getUpdater().sendDisplayValueMessage(0.0f, juce::sendNotificationSync, true);
    EXPECT_EQ(fd->getCoefficientsForBroadcaster(&node).customObject, &context);
}

} // namespace
} // namespace runa
