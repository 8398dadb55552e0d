/*
 * Checks FlexLayout::perform against juce::FlexBox::performLayout, which serves as the reference:
 * a box is copied, each layout runs on its own copy, and the resulting bounds must agree. One test
 * does this over a grid of settings with items from a seeded generator, another on a line built to
 * need many rounds of sharing out space. The remaining tests concern size: how the cost grows with
 * the item count, and a FlexboxComponent holding 50000 children. Boxes refer to components they do
 * not own, so the arrays holding those components have to outlive the layouts.
 */
#include "css/FlexLayout.h"
#include "css/ComponentSelectors.h"
#include "css/FlexboxComponent.h"
#include "tests/CostGrowth.h"
#include "tests/css/StyledRoot.h"

#include <gtest/gtest.h>

#include <cmath>

namespace runa::simple_css
{
namespace
{

using Box = juce::FlexBox;
using Item = juce::FlexItem;

// a size that is left unassigned, automatic or given, as style sheets give them
float pickSize(juce::Random& r, float range)
{
    // A quarter of the draws leave the size unassigned, a quarter give an explicit zero and the
    // remaining half fall between 0 and range.
    switch (r.nextInt(4))
    {
    case 0:
        return static_cast<float>(Item::notAssigned);
    case 1:
        return 0.0f;
    default:
        return r.nextFloat() * range;
    }
}

float pickMargin(juce::Random& r)
{
    return r.nextInt(6) == 0 ? static_cast<float>(Item::autoValue) : r.nextFloat() * 12.0f;
}

Item randomItem(juce::Random& r, juce::Component& c)
{
    // The draws come from one shared sequence, so adding, removing or moving one changes the cases
    // that follow.
    Item item(c);
    item.width = pickSize(r, 160.0f);
    item.height = pickSize(r, 90.0f);
    item.minWidth = r.nextBool() ? 0.0f : r.nextFloat() * 60.0f;
    item.minHeight = r.nextBool() ? 0.0f : r.nextFloat() * 40.0f;
    // Maximum and minimum are drawn independently, so a maximum of 10 can meet a minimum of 50,
    // and both layouts must settle that conflict alike.
    item.maxWidth = r.nextBool() ? static_cast<float>(Item::notAssigned) : r.nextFloat() * 200.0f;
    item.maxHeight = r.nextBool() ? static_cast<float>(Item::notAssigned) : r.nextFloat() * 100.0f;
    item.flexGrow = r.nextInt(3) == 0 ? 0.0f : r.nextFloat() * 3.0f;
    item.flexShrink = r.nextInt(3) == 0 ? 0.0f : r.nextFloat() * 2.0f;
    item.flexBasis = r.nextInt(3) == 0 ? r.nextFloat() * 120.0f : 0.0f;
    // About a third of the items get an order from -1 to 2 and the rest get 0, so negative orders
    // and ties both occur.
    item.order = r.nextInt(3) == 0 ? r.nextInt(4) - 1 : 0;
    // The cast takes 0 to 4 and relies on AlignSelf having five values counted from zero.
    item.alignSelf = static_cast<Item::AlignSelf>(r.nextInt(5));
    item.margin = Item::Margin(pickMargin(r), pickMargin(r), pickMargin(r), pickMargin(r));
    return item;
}

TEST(FlexLayout, PlacesItemsAsTheToolkitDoes)
{
    const Box::Direction directions[] = {Box::Direction::row, Box::Direction::rowReverse, Box::Direction::column,
                                         Box::Direction::columnReverse};
    const Box::Wrap wraps[] = {Box::Wrap::noWrap, Box::Wrap::wrap, Box::Wrap::wrapReverse};
    const Box::JustifyContent justifications[] = {Box::JustifyContent::flexStart, Box::JustifyContent::flexEnd,
                                                  Box::JustifyContent::center, Box::JustifyContent::spaceBetween,
                                                  Box::JustifyContent::spaceAround};
    const Box::AlignItems alignments[] = {Box::AlignItems::stretch, Box::AlignItems::flexStart,
                                          Box::AlignItems::flexEnd, Box::AlignItems::center};
    const Box::AlignContent contents[] = {Box::AlignContent::stretch,      Box::AlignContent::flexStart,
                                          Box::AlignContent::flexEnd,      Box::AlignContent::center,
                                          Box::AlignContent::spaceBetween, Box::AlignContent::spaceAround};

    juce::Random r(17);
    juce::OwnedArray<juce::Component> components;

    for (int i = 0; i < 40; ++i)
        components.add(new juce::Component());

    int compared = 0;

    for (auto direction : directions)
        for (auto wrap : wraps)
            for (auto justify : justifications)
                for (auto align : alignments)
                    for (auto content : contents)
                    {
                        Box box(direction, wrap, content, align, justify);
                        // The bound of nextInt is exclusive, so the added one lets all 40
                        // components be used; an empty box can come up too.
                        const auto count = r.nextInt(components.size() + 1);

                        for (int i = 0; i < count; ++i)
                            box.items.add(randomItem(r, *components[i]));

                        const juce::Rectangle<float> area(r.nextFloat() * 20.0f, r.nextFloat() * 20.0f,
                                                          r.nextFloat() * 400.0f, r.nextFloat() * 300.0f);
                        // Both boxes refer to the same components. The copy is made before either
                        // layout, and the bounds set by the toolkit are saved before perform
                        // overwrites them; read any later, they would compare the new result with
                        // itself.
                        auto theirs = box;
                        theirs.performLayout(area);
                        std::vector<juce::Rectangle<int>> theirBounds;

                        for (int i = 0; i < count; ++i)
                            theirBounds.push_back(components[i]->getBounds());

                        FlexLayout::perform(box, area);

                        for (int i = 0; i < count; ++i)
                        {
                            const auto& a = box.items.getReference(i).currentBounds;
                            const auto& b = theirs.items.getReference(i).currentBounds;
                            // A NaN coordinate is unequal even to itself, so equal printed text
                            // also counts as a match.
                            ASSERT_TRUE(a == b || (a.toString() == b.toString()))
                                << "case " << compared << " item " << i << ": " << a.toString() << " against "
                                << b.toString();
                            ASSERT_EQ(components[i]->getBounds(), theirBounds[static_cast<size_t>(i)])
                                << "case " << compared << " item " << i;
                        }

                        ++compared;
                    }

    EXPECT_EQ(compared, 4 * 3 * 5 * 4 * 6);
}

// a box whose items each need a line of their own
Box manyItems(int count, Box::Wrap wrap, Box::AlignContent content, juce::OwnedArray<juce::Component>& keep)
{
    Box box(Box::Direction::row, wrap, content, Box::AlignItems::stretch, Box::JustifyContent::flexStart);

    for (int i = 0; i < count; ++i)
    {
        Item item(*keep.add(new juce::Component()));
        // At 300 px an item fills the whole width of the area used below, so n wrapping items make
        // n lines. Without wrapping they share one line whatever their width.
        item.width = wrap == Box::Wrap::noWrap ? 1.0f : 300.0f;
        item.height = 10.0f;
        item.flexGrow = 1.0f;
        box.items.add(item);
    }

    return box;
}

TEST(FlexLayout, CostGrowsWithTheItemCount)
{
    struct Case
    {
        const char* name;
        Box::Wrap wrap;
        Box::AlignContent content;
    };

    const Case cases[] = {
        {"one line", Box::Wrap::noWrap, Box::AlignContent::stretch},
        {"a line per item from the start", Box::Wrap::wrap, Box::AlignContent::flexStart},
        {"a line per item from the end", Box::Wrap::wrap, Box::AlignContent::flexEnd},
    };

    for (const auto& c : cases)
    {
        const auto growth = runa::test::costGrowthAtFourTimes(
            [&](int n)
            {
                // Declared before the box, so the components are destroyed after it.
                juce::OwnedArray<juce::Component> keep;
                auto box = manyItems(n, c.wrap, c.content, keep);
                FlexLayout::perform(box, {0.0f, 0.0f, 300.0f, 200.0f});
            },
            5000);

        EXPECT_LT(growth, runa::test::linearGrowthBound) << c.name;
    }
}

TEST(FlexLayout, ALineWhoseItemsReachTheirMaximumsInManyRoundsIsPlacedAsTheToolkitPlacesIt)
{
    // each item takes most of what the ones after it share, so one reaches its maximum a round
    juce::OwnedArray<juce::Component> keep;
    Box box;
    // 1.5 is the limit of 1 + 1/3 + 1/9 and so on. The first item's portion is 1000 * 1 / 1.5 =
    // 667, over its maximum of 500. In that round the second would get 222, under its maximum of
    // 250; only when the first is fixed does its portion rise to 500 * (1/3) / 0.5 = 333 and reach
    // the limit.
    double share = 1000.0, weights = 1.5;

    for (int i = 0; i < 120; ++i)
    {
        Item item(*keep.add(new juce::Component()));
        item.width = 0.0f;
        item.height = 10.0f;
        item.flexGrow = static_cast<float>(std::pow(3.0, -i));
        item.maxWidth = static_cast<float>(0.75 * item.flexGrow * share / weights);
        share -= item.maxWidth;
        weights -= item.flexGrow;
        box.items.add(item);
    }

    auto theirs = box;
    theirs.performLayout(juce::Rectangle<float>(0.0f, 0.0f, 1000.0f, 20.0f));
    FlexLayout::perform(box, {0.0f, 0.0f, 1000.0f, 20.0f});

    for (int i = 0; i < box.items.size(); ++i)
        EXPECT_EQ(box.items.getReference(i).currentBounds, theirs.items.getReference(i).currentBounds) << i;
}

// A component container of more children than the toolkit's table can hold
// (its count squared passes the int range at 46,341).
struct ManyChildren : public test::StyledRoot
{
    explicit ManyChildren(int count)
        : StyledRoot(".box { display: flex; flex-direction: column; gap: 2px; } .item { height: 4px; flex-shrink: 0; }")
    {
        addAndMakeVisible(box);

        for (int i = 0; i < count; i++)
        {
            auto* c = children.add(new juce::Component());
            writeSelectorsToProperties(*c, {".item"});
            box.addFlexItem(*c);
        }

        // Children, selectors and size are in place before the sheet arrives, so setting it lays
        // out the complete container.
        setSize(300, 200);
        box.setBounds(getLocalBounds());
        box.setCSS(css);
    }

    FlexboxComponent box{Selector(".box")};
    juce::OwnedArray<juce::Component> children;
};

TEST(FlexLayout, AContainerOfMoreChildrenThanTheToolkitTablesIsLaidOut)
{
    ManyChildren many(50000);
    // Each child takes its 4 px and the 2 px gap, so the last one starts at 299994. Shrinking is
    // off in the sheet, or the column would be squeezed towards its 200 px height.
    EXPECT_EQ(many.children.getLast()->getY(), 49999 * 6);
    EXPECT_EQ(many.children.getLast()->getHeight(), 4);
}

} // namespace
} // namespace runa::simple_css
