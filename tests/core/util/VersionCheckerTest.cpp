/*
 * Checks how two versions are parsed and compared, from texts or from numbers, both as a whole and
 * part by part.
 */
#include "core/util/VersionChecker.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

TEST(VersionChecker, ComparesNumbersNotTexts)
{
    struct Case
    {
        const char* oldVersion;
        const char* newVersion;
        bool update, major, minor, patch, oldValid, newValid;
    };

    // The part flags compare one number each, whatever stands before it: from 2.0.0 to 1.9.9 is no
    // update, yet minor and patch are higher. 10 beats 2 because the pieces are numbers. Four
    // pieces are as invalid as two and also read as 0.0.0, so 1.2.3 is higher in all three parts.
    const Case cases[] = {
        {"1.2.0", "1.10.0", true, false, true, false, true, true},
        {"v1.2.0", "1.2.0", false, false, false, false, true, true},
        {"V1.2.0", "v1.2.0", false, false, false, false, true, true},
        {"1.2", "0.0.1", true, false, false, true, false, true}, // 1.2 reads as 0.0.0
        {"0.0.1", "1.2", false, false, false, false, true, false},
        {"1.9.9", "2.0.0", true, true, false, false, true, true},
        {"2.0.0", "1.9.9", false, false, true, true, true, true},
        {"1.2.3.4", "1.2.3", true, true, true, true, false, true},
        {"1..3", "1.0.3", false, false, false, false, true, true}, // an empty piece reads 0
        {"", "", false, false, false, false, false, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.oldVersion << " -> " << c.newVersion);
        const VersionChecker v(c.oldVersion, c.newVersion);
        EXPECT_EQ(v.isUpdate(), c.update);
        EXPECT_EQ(v.isMajorVersionUpdate(), c.major);
        EXPECT_EQ(v.isMinorVersionUpdate(), c.minor);
        EXPECT_EQ(v.isPatchVersionUpdate(), c.patch);
        EXPECT_EQ(v.oldVersionIsValid(), c.oldValid);
        EXPECT_EQ(v.newVersionIsValid(), c.newValid);
    }
}

TEST(VersionChecker, NumberTriplesAreValid)
{
    // The old version comes first, then the new one: 1.2.0 against 1.2.1.
    const VersionChecker v(1, 2, 0, 1, 2, 1);
    EXPECT_TRUE(v.oldVersionIsValid());
    EXPECT_TRUE(v.newVersionIsValid());
    EXPECT_TRUE(v.isUpdate());
    EXPECT_TRUE(v.isPatchVersionUpdate());
    EXPECT_FALSE(VersionChecker(1, 2, 1, 1, 2, 0).isUpdate());
}

} // namespace
} // namespace runa
