/*
 * Checks which converter a table module uses to turn a y value into text. A converter is
 * registered together with a module, and a single entry serves all tables, while several entries
 * leave the default percent text in force. A converter registered for the table module itself
 * takes the place of that default and is not counted as an entry.
 */
#include "tests/modules/data/TestDataModules.h"

#include <gtest/gtest.h>

#include <memory>

namespace runa
{
namespace
{

using namespace data_test;

struct TextConverters : public ::testing::Test
{
    juce::String yText(int tableIndex, float v) { return tables.getTable(tableIndex)->formatY(v); }

    MainController mc;
    TableModule tables{&mc, "tables", 2};
};

Table::ValueTextConverter suffix(const juce::String& s)
{
    // Captures s by value because the returned converter outlives the argument.
    return [s](float v) { return juce::String(v, 1) + s; };
}

TEST_F(TextConverters, OneRegisteredConverterAppliesToEveryTable)
{
    EXPECT_EQ(yText(0, 0.5f), "50%");

    PlainModule user(&mc, "user");
    tables.registerTextConverter(suffix(" Hz"), &user);
    EXPECT_EQ(yText(0, 0.5f), "0.5 Hz");
    EXPECT_EQ(yText(1, 0.5f), "0.5 Hz");

    // registering again replaces the module's entry
    tables.registerTextConverter(suffix(" dB"), &user);
    EXPECT_EQ(tables.getNumTextConverters(), 1);
    EXPECT_EQ(yText(0, 0.5f), "0.5 dB");
}

TEST_F(TextConverters, TwoConvertersFallBackToTheDefaultUntilOneGoes)
{
    auto first = std::make_unique<PlainModule>(&mc, "first");
    PlainModule second(&mc, "second");

    tables.registerTextConverter(suffix(" first"), first.get());
    tables.registerTextConverter(suffix(" second"), &second);
    EXPECT_EQ(yText(0, 0.5f), "50%");

    first.reset();

    // until the entry is pruned the default stays in force
    EXPECT_EQ(yText(0, 0.5f), "50%");
    // Pruning drops the entry of the destroyed module; with one entry left, that converter applies
    // again.
    tables.pruneTextConverters();
    EXPECT_EQ(tables.getNumTextConverters(), 1);
    EXPECT_EQ(yText(0, 0.5f), "0.5 second");
}

TEST_F(TextConverters, TheTableModuleItselfReplacesTheDefault)
{
    tables.registerTextConverter(suffix(" own"), &tables);
    EXPECT_EQ(tables.getNumTextConverters(), 0);
    EXPECT_EQ(yText(0, 0.5f), "0.5 own");

    // Two entries fall back to the default, which is now the table module's own converter, so
    // neither " a" nor " b" appears.
    PlainModule a(&mc, "a"), b(&mc, "b");
    tables.registerTextConverter(suffix(" a"), &a);
    tables.registerTextConverter(suffix(" b"), &b);
    EXPECT_EQ(yText(1, 0.5f), "0.5 own");
}

TEST_F(TextConverters, AConverterOfADeadModuleFormatsWithTheDefault)
{
    auto user = std::make_unique<PlainModule>(&mc, "user");
    tables.registerTextConverter(suffix(" Hz"), user.get());
    // The entry is still registered without a prune call, so formatting itself has to notice that
    // the module is gone: 0.25 gives "25%".
    user.reset();

    EXPECT_EQ(yText(0, 0.25f), "25%");
}

} // namespace
} // namespace runa
