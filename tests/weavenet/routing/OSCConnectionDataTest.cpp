/*
 * Builds OSCConnectionData from short JSON texts and compares the domain, URLs, ports and
 * parameter ranges it reads with expected values. The texts go through parse, which hands the
 * class the same juce::var tree it would get from a stored connection; the domain test sets its
 * property on a DynamicObject instead. The last test compares whole objects, including parameter
 * lists of unequal length.
 */
#include "weavenet/routing/OSCConnectionData.h"

#include <gtest/gtest.h>

namespace weavenet
{
namespace
{

juce::var parse(const char* json)
{
    return juce::JSON::parse(juce::String(json));
}

TEST(OSCConnectionData, DomainIsNormalisedToOneLeadingAndNoTrailingSlash)
{
    // Just one trailing slash is dropped: "//" keeps its first slash and gives "/", while "/"
    // loses its single slash and ends up empty rather than as "/".
    const std::pair<const char*, const char*> cases[] = {{"osc", "/osc"}, {"/osc/", "/osc"}, {"osc/", "/osc"},
                                                         {"/", ""},       {"/a/b", "/a/b"},  {"//", "/"}};

    for (const auto& [given, expected] : cases)
    {
        auto settings = juce::var(new juce::DynamicObject());
        settings.getDynamicObject()->setProperty("Domain", given);
        EXPECT_EQ(OSCConnectionData(settings).domain, juce::String(expected)) << given;
    }

    // A void var has no properties at all, so this reaches the default domain, which already has
    // its leading slash.
    EXPECT_EQ(OSCConnectionData(juce::var()).domain, "/runa_osc_receiver");
}

TEST(OSCConnectionData, PortsAndUrlsTakeTheirDefaults)
{
    OSCConnectionData defaults(parse("{}"));
    EXPECT_EQ(defaults.sourceURL, "127.0.0.1");
    EXPECT_EQ(defaults.targetURL, "127.0.0.1");
    EXPECT_EQ(defaults.sourcePort, 9000);
    // With no TargetPort the port is -1 and the connection counts as read-only; the case below
    // gives 9001 and expects isReadOnly to be false.
    EXPECT_EQ(defaults.targetPort, -1);
    EXPECT_TRUE(defaults.isReadOnly);
    EXPECT_TRUE(defaults.inputRanges.isEmpty());

    OSCConnectionData sending(parse(R"({"TargetPort": 9001, "SourcePort": 8000, "TargetURL": "10.0.0.2"})"));
    EXPECT_EQ(sending.targetPort, 9001);
    EXPECT_EQ(sending.sourcePort, 8000);
    EXPECT_EQ(sending.targetURL, "10.0.0.2");
    EXPECT_FALSE(sending.isReadOnly);

    // A Parameters value that is a number and not an object gives an empty list instead of an
    // error.
    OSCConnectionData noObject(parse(R"({"Parameters": 12})"));
    EXPECT_TRUE(noObject.inputRanges.isEmpty());
}

TEST(OSCConnectionData, ParameterRangesFollowThePropertyOrder)
{
    OSCConnectionData data(parse(R"({"Parameters": {
        "gain": {"MinValue": -100, "MaxValue": 0},
        "flip": {"MinValue": 10, "MaxValue": 0},
        "flat": {"MinValue": 5, "MaxValue": 5},
        "plain": 3}})"));

    // An assertion, because the loop below reads four entries by index and must not run on a
    // shorter list.
    ASSERT_EQ(data.inputRanges.size(), 4);
    struct Expected
    {
        const char* id;
        double start, end;
        bool inverted;
    };
    // "flip" gives 10 as minimum and 0 as maximum: the bounds are swapped to 0..10 and inverted
    // records the direction. "flat" would have no width, so its end moves up by 0.01 to 5.01.
    // "plain" is a number without bounds and gets 0..1.
    const Expected expected[] = {
        {"gain", -100, 0, false}, {"flip", 0, 10, true}, {"flat", 5, 5.01, false}, {"plain", 0, 1, false}};

    for (int i = 0; i < 4; i++)
    {
        const auto& e = data.inputRanges.getReference(i);
        EXPECT_EQ(e.id, expected[i].id);
        EXPECT_DOUBLE_EQ(e.range.start, expected[i].start) << e.id;
        EXPECT_DOUBLE_EQ(e.range.end, expected[i].end) << e.id;
        EXPECT_EQ(e.range.inverted, expected[i].inverted) << e.id;
    }
}

TEST(OSCConnectionData, EqualityIsExactAndPadsWithTheDefaultEntry)
{
    const char* a = R"({"Parameters": {"a": {"MinValue": 0, "MaxValue": 2}}})";
    // The second entry has the id "b", so it can't match the default entry with its empty id that
    // stands in for a missing one.
    const char* aWithB = R"({"Parameters": {"a": {"MinValue": 0, "MaxValue": 2}, "b": {}}})";

    struct Case
    {
        const char* left;
        const char* right;
        bool equal;
    };
    // Neither host names nor letter case are normalised for the comparison, and the last pair
    // shows that ranges have no tolerance: 2 and 2.0000001 differ.
    const Case cases[] = {{a, a, true},
                          {a, aWithB, false},
                          {R"({"SourceURL": "localhost"})", R"({"SourceURL": "127.0.0.1"})", false},
                          {R"({"Domain": "Osc"})", R"({"Domain": "osc"})", false},
                          {R"({"TargetPort": 1})", R"({"TargetPort": 2})", false},
                          {R"({"Parameters": {"a": {"MinValue": 0, "MaxValue": 2}}})",
                           R"({"Parameters": {"a": {"MinValue": 0, "MaxValue": 2.0000001}}})", false}};

    for (const auto& c : cases)
    {
        OSCConnectionData left(parse(c.left)), right(parse(c.right));
        EXPECT_EQ(left == right, c.equal) << c.left << " vs " << c.right;
        // Compared both ways round, because the shorter list may be on either side of the
        // operator.
        EXPECT_EQ(right == left, c.equal) << c.right << " vs " << c.left;
    }

    OSCConnectionData left(parse(a)), padded(parse(a));
    // An added entry with an empty id and a default range leaves the objects equal, although the
    // lists have one and two entries.
    padded.inputRanges.add({juce::String(), runa::ParameterRange()});
    EXPECT_TRUE(left == padded);
    EXPECT_TRUE(padded == left);
    // Changing nothing but the inverted flag of the extra entry ends the equality, so that flag
    // takes part in the comparison.
    padded.inputRanges.getReference(1).range.inverted = true;
    EXPECT_FALSE(left == padded);
}

} // namespace
} // namespace weavenet
