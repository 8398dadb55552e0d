#include "ui/frontend/ObjectWithDefaultProperties.h"

#include <gtest/gtest.h>

namespace runa
{

TEST(ObjectWithDefaultProperties, BoundValuesAreStoredOnlyWhenTheyDifferFromTheirDefaults)
{
    ObjectWithDefaultProperties o;
    juce::NamedValueSet defaults;
    defaults.set("fontName", "Default");
    defaults.set("fontSize", 14);
    defaults.set("noDefault", juce::var());
    o.setDefaults(defaults);
    EXPECT_TRUE(o.areDefaultsSet());

    juce::Value name("Default"), size(14.0), none;
    o.setValueList({name, size, none});

    // equal values (14 and 14.0 too) are left out; a property without default is always written
    auto data = o.toDynamicObject();
    ASSERT_NE(data.getDynamicObject(), nullptr);
    EXPECT_EQ(data.getDynamicObject()->getProperties().size(), 1);
    EXPECT_TRUE(data.getDynamicObject()->hasProperty("noDefault"));

    size = 18;
    data = o.toDynamicObject();
    EXPECT_EQ((int)data["fontSize"], 18);
    EXPECT_FALSE(data.getDynamicObject()->hasProperty("fontName"));

    // reading: a missing key gives the default, a string gives every default
    o.fromDynamicObject(juce::JSON::parse(R"({"fontName": ""})"));
    EXPECT_EQ(name.toString(), "");
    EXPECT_EQ((int)size.getValue(), 14);

    size = 20;
    o.fromDynamicObject("text");
    EXPECT_EQ(name.toString(), "Default");
    EXPECT_EQ((int)size.getValue(), 14);

    juce::DynamicObject target;
    target.setProperty("stale", 1);
    o.writeDefaultsTo(target);
    EXPECT_FALSE(target.hasProperty("stale"));
    EXPECT_EQ(target.getProperty("fontName").toString(), "Default");

    // an existing entry is never removed by a store of the default
    juce::var existing(new juce::DynamicObject());
    existing.getDynamicObject()->setProperty("fontName", "Other");
    o.storePropertyInObject(existing, 0, "Default", "Default");
    EXPECT_EQ(existing["fontName"].toString(), "Other");
    o.storePropertyInObject(existing, 5, 1);
    EXPECT_EQ(existing.getDynamicObject()->getProperties().size(), 1);
}

} // namespace runa
