/*
 * Checks that a thrown error carries its code and two numbers, can be caught as either type, and
 * starts out as ok when default-built.
 */
#include "weavenet/core/Error.h"

#include <gtest/gtest.h>

namespace weavenet
{
namespace
{

TEST(Error, ThrownRecordCanBeCaughtAsItsBase)
{
    try
    {
        Error::throwError(Error::IllegalPolyphony);
        FAIL() << "throwError returned";
    }
    catch (ErrorC& e)
    {
        EXPECT_EQ(e.error, 15);
        EXPECT_EQ(e.expected, 0);
        EXPECT_EQ(e.actual, 0);
    }

    EXPECT_THROW(Error::throwError(Error::ChannelMismatch, 2, 1), Error);

    try
    {
        Error::throwError(Error::ChannelMismatch, 2, 1);
    }
    catch (const Error& e)
    {
        EXPECT_FALSE(e.isOk());
        EXPECT_EQ(e.expected, 2);
        EXPECT_EQ(e.actual, 1);
    }

    EXPECT_TRUE(Error().isOk());
    // Three fields of 4 bytes make 12; a further field would stop the build here.
    static_assert(sizeof(ErrorC) == 12, "three 32-bit fields");
    EXPECT_EQ(Error::NoGlobalRoutingManager, 26);
}

} // namespace
} // namespace weavenet
