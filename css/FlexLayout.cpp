/*
 * Lays out the items of a juce::FlexBox inside a rectangle and moves the components attached to
 * them. For each box that has items, perform builds one Calculation, whose run method sizes the
 * items, breaks them into lines, shares out free space, aligns along both axes and writes
 * currentBounds. The steps pass their results on through the sorted item states and the line
 * records, so they depend on the order in run. Bounds come out relative to the box; perform then
 * adds the origin, sets the component bounds and descends into nested boxes.
 */
#include "css/FlexLayout.h"

#include <algorithm>
#include <vector>

namespace runa
{
namespace simple_css
{

namespace
{

// The toolkit's layout steps, kept in its order of operations so that the
// positions come out the same to the bit; lines are runs of the sorted items
// instead of rows of a table as wide as the item count.
class Calculation
{
public:
    using Coord = double;

    enum class Axis
    {
        main,
        cross
    };

    // containerLineLength is worked out by a member function that reads isRowDirection and the
    // parent sizes, so those members must stay declared before it: members are initialised in
    // declaration order, not in the order written here.
    Calculation(juce::FlexBox& fb, Coord w, Coord h)
        : owner(fb), parentWidth(w), parentHeight(h), numItems(owner.items.size()),
          isRowDirection(fb.flexDirection == juce::FlexBox::Direction::row ||
                         fb.flexDirection == juce::FlexBox::Direction::rowReverse),
          containerLineLength(getContainerSize(Axis::main))
    {
    }

    // The order is fixed by what each step reads. Line breaking needs the preferred sizes, cross
    // alignment needs the final line cross sizes, and justification needs the main sizes and the
    // auto margins. The last step fills in the cross position and the size, then mirrors the
    // finished bounds for reversed directions.
    void run()
    {
        createStates();
        initialiseItems();
        resolveFlexibleLengths();
        resolveAutoMarginsOnMainAxis();
        calculateCrossSizesByLine();
        calculateCrossSizeOfAllItems();
        alignLinesPerAlignContent();
        resolveAutoMarginsOnCrossAxis();
        alignItemsInCrossAxisInLinesPerAlignSelf();
        alignItemsByJustifyContent();
        layoutAllItems();
    }

private:
    // Working values for one item. The source item's sizes and margins stay as they were, so later
    // steps can still ask whether a margin was auto after its locked value has been filled in. The
    // pointer goes into owner.items, so that array must not grow or shrink during a run.
    struct ItemWithState
    {
        explicit ItemWithState(juce::FlexItem& source) noexcept : item(&source) {}

        juce::FlexItem* item;
        Coord lockedWidth = 0, lockedHeight = 0;
        Coord lockedMarginLeft = 0, lockedMarginRight = 0, lockedMarginTop = 0, lockedMarginBottom = 0;
        Coord preferredWidth = 0, preferredHeight = 0;
        // Set once an item has hit its minimum or maximum while flexing. It then keeps that size,
        // and its length is taken out of the space shared by the others.
        bool locked = false;

        // Auto margins start as 0, so they take no room when lines are broken; the two auto margin
        // steps give them their share later.
        void resetItemLockedSize() noexcept
        {
            lockedWidth = preferredWidth;
            lockedHeight = preferredHeight;
            lockedMarginLeft = getValueOrZeroIfAuto(item->margin.left);
            lockedMarginRight = getValueOrZeroIfAuto(item->margin.right);
            lockedMarginTop = getValueOrZeroIfAuto(item->margin.top);
            lockedMarginBottom = getValueOrZeroIfAuto(item->margin.bottom);
        }
    };

    // A line covers numItems entries of itemStates from index start. lineY is the offset along the
    // cross axis, so in the column directions it is really an x position.
    struct Line
    {
        int start = 0;
        int numItems = 0;
        Coord crossSize = 0, lineY = 0, totalLength = 0;
    };

    juce::FlexBox& owner;
    const Coord parentWidth, parentHeight;
    const int numItems;
    const bool isRowDirection;
    const Coord containerLineLength;

    Coord containerCrossLength = 0;
    std::vector<ItemWithState> itemStates;
    std::vector<Line> lines;

    int numberOfRows() const { return static_cast<int>(lines.size()); }
    // The column counts from the start of its line: in a line with start 3, column 1 is
    // itemStates[4]. It must stay below that line's numItems, or the result belongs to the next
    // line or lies past the end.
    ItemWithState& getItem(int column, int row) { return itemStates[static_cast<size_t>(lines[row].start + column)]; }

    // The markers are floats, and a float widens to double without change, so comparing them
    // exactly works.
    static bool isAuto(Coord value) noexcept { return value == juce::FlexItem::autoValue; }
    static bool isAssigned(Coord value) noexcept { return value != juce::FlexItem::notAssigned; }
    static Coord getValueOrZeroIfAuto(Coord value) noexcept { return isAuto(value) ? Coord() : value; }

    bool isSingleLine() const { return owner.flexWrap == juce::FlexBox::Wrap::noWrap; }

    // In the row directions the main axis is x and the cross axis is y; in the column directions
    // they change places. It returns a reference, so the accessors built on it can also stand on
    // the left of an assignment.
    template <typename Value>
    Value& pickForAxis(Axis axis, Value& x, Value& y) const
    {
        return (isRowDirection ? axis == Axis::main : axis == Axis::cross) ? x : y;
    }

    auto& getStartMargin(Axis axis, ItemWithState& item) const
    {
        return pickForAxis(axis, item.item->margin.left, item.item->margin.top);
    }

    auto& getEndMargin(Axis axis, ItemWithState& item) const
    {
        return pickForAxis(axis, item.item->margin.right, item.item->margin.bottom);
    }

    // The locked margins are plain lengths, while getStartMargin and getEndMargin read the item's
    // own values, which may still be the auto marker. Test for auto on the item's margins and do
    // sums on the locked ones, unless auto has been ruled out first.
    auto& getStartLockedMargin(Axis axis, ItemWithState& item) const
    {
        return pickForAxis(axis, item.lockedMarginLeft, item.lockedMarginTop);
    }

    auto& getEndLockedMargin(Axis axis, ItemWithState& item) const
    {
        return pickForAxis(axis, item.lockedMarginRight, item.lockedMarginBottom);
    }

    auto& getLockedSize(Axis axis, ItemWithState& item) const
    {
        return pickForAxis(axis, item.lockedWidth, item.lockedHeight);
    }

    auto& getPreferredSize(Axis axis, ItemWithState& item) const
    {
        return pickForAxis(axis, item.preferredWidth, item.preferredHeight);
    }

    Coord getContainerSize(Axis axis) const
    {
        const Coord w = parentWidth, h = parentHeight;
        return (isRowDirection ? axis == Axis::main : axis == Axis::cross) ? w : h;
    }

    auto& getItemSize(Axis axis, ItemWithState& item) const
    {
        return pickForAxis(axis, item.item->width, item.item->height);
    }

    auto& getMinSize(Axis axis, ItemWithState& item) const
    {
        return pickForAxis(axis, item.item->minWidth, item.item->minHeight);
    }

    auto& getMaxSize(Axis axis, ItemWithState& item) const
    {
        return pickForAxis(axis, item.item->maxWidth, item.item->maxHeight);
    }

    // The sort has to be stable so that items with equal order values keep the sequence they were
    // added in. Only the states are sorted; owner.items keeps its own order.
    void createStates()
    {
        itemStates.reserve(static_cast<size_t>(numItems));

        for (auto& item : owner.items)
            itemStates.emplace_back(item);

        std::stable_sort(itemStates.begin(), itemStates.end(),
                         [](const ItemWithState& i1, const ItemWithState& i2)
                         { return i1.item->order < i2.item->order; });

        for (auto& item : itemStates)
            for (auto axis : {Axis::main, Axis::cross})
                getPreferredSize(axis, item) = computePreferredSize(axis, item);
    }

    // Breaks the items into lines. In a container 100 long, three items of length 40 leave 60,
    // then 20; the third does not fit in 20 and opens a second line with start 2. One line is
    // pushed before anything else, so lines[0] exists in both modes.
    void initialiseItems()
    {
        lines.push_back({});

        if (isSingleLine())
        {
            lines[0].numItems = numItems;

            for (auto& item : itemStates)
                item.resetItemLockedSize();

            return;
        }

        auto currentLength = containerLineLength;
        int column = 0, row = 0;
        bool firstRow = true;
        int index = 0;

        for (auto& item : itemStates)
        {
            item.resetItemLockedSize();
            const auto flexitemLength = getItemMainSize(item);

            if (flexitemLength > currentLength)
            {
                if (!firstRow)
                    row++;

                column = 0;
                currentLength = containerLineLength;

                if (row >= numberOfRows())
                    lines.push_back({index, 0, 0, 0, 0});
            }

            currentLength -= flexitemLength;
            ++column;
            lines[static_cast<size_t>(row)].numItems = juce::jmax(lines[static_cast<size_t>(row)].numItems, column);
            firstRow = false;
            ++index;
        }
    }

    // Shares out free space in rounds until no further item hits a limit. Take a length of 300 and
    // three items of preferred size 0 that grow by 1, the first with a maximum of 50. Round one
    // offers 100 each and locks the first at 50; round two shares the remaining 250, so the other
    // two get 125.
    void resolveFlexibleLengths()
    {
        for (int row = 0; row < numberOfRows(); ++row)
        {
            resetRowItems(row);
            bool settled = false;

            // A round that does not settle locks at least one more item, so the rounds needed are
            // bounded by the item count. The cap holds down the work for boxes with very many
            // items.
            for (int maxLoops = juce::jmin(numItems, FlexLayout::MaxLockRounds); --maxLoops >= 0;)
            {
                resetUnlockedRowItems(row);

                if (layoutRowItems(row))
                {
                    settled = true;
                    break;
                }
            }

            // the toolkit goes on for as many rounds as the line has items
            if (!settled && numItems > FlexLayout::MaxLockRounds)
                clampUnsettledItems(row);
        }
    }

    // Holds the sizes of the last round to the items' limits without sharing out space again, so
    // the line may end up shorter or longer than the container. The maximum is tested first, and
    // an item cut to it is not then raised to its minimum.
    void clampUnsettledItems(int row)
    {
        for (int column = 0; column < lines[static_cast<size_t>(row)].numItems; ++column)
        {
            auto& item = getItem(column, row);
            auto& size = getLockedSize(Axis::main, item);
            const Coord maximum = getMaxSize(Axis::main, item);
            const Coord minimum = getMinSize(Axis::main, item);

            if (isAssigned(maximum) && maximum < size)
                size = maximum;
            else if (minimum > size)
                size = minimum;
        }
    }

    // Splits the space left on a line evenly among its auto margins, before justifyContent sees
    // it. An item of 100 in a container of 300 with both margins auto gets 200 / 2 = 100 on each
    // side. If nothing is left, the auto margins stay 0.
    void resolveAutoMarginsOnMainAxis()
    {
        for (int row = 0; row < numberOfRows(); ++row)
        {
            // Counts the auto margins on the line, two for an item with both; growth factors play
            // no part here.
            Coord allFlexGrow = 0;
            const auto numColumns = lines[static_cast<size_t>(row)].numItems;
            const auto remainingLength = containerLineLength - lines[static_cast<size_t>(row)].totalLength;

            for (int column = 0; column < numColumns; ++column)
            {
                auto& item = getItem(column, row);

                if (isAuto(getStartMargin(Axis::main, item)))
                    ++allFlexGrow;

                if (isAuto(getEndMargin(Axis::main, item)))
                    ++allFlexGrow;
            }

            // with no auto margin the toolkit's share is a division by zero that sets nothing
            if (allFlexGrow == 0)
                continue;

            const auto changeUnitWidth = remainingLength / allFlexGrow;

            if (changeUnitWidth > 0)
            {
                for (int column = 0; column < numColumns; ++column)
                {
                    auto& item = getItem(column, row);

                    if (isAuto(getStartMargin(Axis::main, item)))
                        getStartLockedMargin(Axis::main, item) = changeUnitWidth;

                    if (isAuto(getEndMargin(Axis::main, item)))
                        getEndLockedMargin(Axis::main, item) = changeUnitWidth;
                }
            }
        }
    }

    // Without wrapping, the one line is as deep as the container, whatever its items measure. With
    // wrapping, a line is as deep as its deepest item, margins included.
    void calculateCrossSizesByLine()
    {
        if (isSingleLine())
        {
            lines[0].crossSize = getContainerSize(Axis::cross);
            return;
        }

        for (int row = 0; row < numberOfRows(); ++row)
        {
            Coord maxSize = 0;
            const auto numColumns = lines[static_cast<size_t>(row)].numItems;

            for (int column = 0; column < numColumns; ++column)
                maxSize = juce::jmax(maxSize, getItemCrossSize(getItem(column, row)));

            lines[static_cast<size_t>(row)].crossSize = maxSize;
        }
    }

    // Works on width and height directly, so it needs no axis mapping. It runs after the line
    // depths were measured, and those are not measured again.
    void calculateCrossSizeOfAllItems()
    {
        for (auto& item : itemStates)
        {
            if (isAssigned(item.item->maxHeight) && item.lockedHeight > item.item->maxHeight)
                item.lockedHeight = item.item->maxHeight;

            if (isAssigned(item.item->maxWidth) && item.lockedWidth > item.item->maxWidth)
                item.lockedWidth = item.item->maxWidth;
        }
    }

    // Places the lines along the cross axis. With a depth of 100 and lines of 20 and 30, flexStart
    // gives offsets 0 and 20, flexEnd 50 and 70, center 25 and 45, spaceBetween 0 and 70, and
    // spaceAround 12.5 and 57.5. Stretch deepens the lines to 45 and 55 and puts them at 0 and 45.
    void alignLinesPerAlignContent()
    {
        using AlignContent = juce::FlexBox::AlignContent;
        // Stored in a member because reverseWrap needs it later; this step therefore has to run
        // before layoutAllItems.
        containerCrossLength = getContainerSize(Axis::cross);
        const auto rows = numberOfRows();
        auto& l = lines;

        if (owner.alignContent == AlignContent::flexStart)
        {
            for (int row = 0; row < rows; ++row)
                l[row].lineY = row == 0 ? 0 : l[row - 1].lineY + l[row - 1].crossSize;
        }
        else if (owner.alignContent == AlignContent::flexEnd)
        {
            for (int row = 0; row < rows; ++row)
                l[row].lineY = containerCrossLength - sumFrom(row, rows);
        }
        else
        {
            Coord totalHeight = 0;

            for (int row = 0; row < rows; ++row)
                totalHeight += l[row].crossSize;

            if (owner.alignContent == AlignContent::stretch)
            {
                // Never negative, so lines that are too deep for the container overflow it instead
                // of being squeezed. The center case below has no such floor and overflows equally
                // at both ends.
                const auto difference = juce::jmax(Coord(), (containerCrossLength - totalHeight) / rows);

                for (int row = 0; row < rows; ++row)
                {
                    // The depth has to grow before the next pass, which places its line after this
                    // one's new depth.
                    l[row].crossSize += difference;
                    l[row].lineY = row == 0 ? 0 : l[row - 1].lineY + l[row - 1].crossSize;
                }
            }
            else if (owner.alignContent == AlignContent::center)
            {
                const auto additionalength = (containerCrossLength - totalHeight) / 2;

                for (int row = 0; row < rows; ++row)
                    l[row].lineY = row == 0 ? additionalength : l[row - 1].lineY + l[row - 1].crossSize;
            }
            else if (owner.alignContent == AlignContent::spaceBetween)
            {
                const auto additionalength =
                    rows <= 1
                        ? Coord()
                        : juce::jmax(Coord(), (containerCrossLength - totalHeight) / static_cast<Coord>(rows - 1));
                l[0].lineY = 0;

                // lineY is still 0 here, so adding to it is the same as setting it.
                for (int row = 1; row < rows; ++row)
                    l[row].lineY += additionalength + l[row - 1].lineY + l[row - 1].crossSize;
            }
            else if (owner.alignContent == AlignContent::spaceAround)
            {
                const auto additionalength = rows <= 1
                                                 ? Coord()
                                                 : juce::jmax(Coord(), (containerCrossLength - totalHeight) /
                                                                           static_cast<Coord>(2 + (2 * (rows - 1))));

                l[0].lineY = additionalength;

                for (int row = 1; row < rows; ++row)
                    l[row].lineY += (2 * additionalength) + l[row - 1].lineY + l[row - 1].crossSize;
            }
        }
    }

    // The toolkit's sum of the cross sizes from a line to the last, added in its
    // order; lines past a few hundred are summed once from the end instead.
    Coord sumFrom(int row, int rows)
    {
        // Floating point sums can differ in their last bits with the order of adding, so short
        // runs are added front to back. Doing that for every line costs time that grows with the
        // square of the line count, hence the limit.
        if (rows - row <= 256)
        {
            Coord sum = 0;

            for (int r = row; r < rows; ++r)
                sum += lines[static_cast<size_t>(r)].crossSize;

            return sum;
        }

        if (suffixSums.empty())
        {
            // Entry r holds the sum from line r to the end: depths 10, 20 and 30 give 60, 50, 30
            // and 0. The extra 0 at the end lets the last line read r + 1 without a special case.
            suffixSums.assign(static_cast<size_t>(rows) + 1, 0.0);

            for (int r = rows - 1; r >= 0; --r)
                suffixSums[static_cast<size_t>(r)] =
                    suffixSums[static_cast<size_t>(r) + 1] + lines[static_cast<size_t>(r)].crossSize;
        }

        return suffixSums[static_cast<size_t>(row)];
    }

    // Empty until sumFrom first needs it, then used as it is for the rest of the run, so the line
    // depths must not change between those calls.
    std::vector<Coord> suffixSums;

    // Auto margins take up the spare depth of the line. For an item of 40 in a line of 100, two
    // auto margins give a start margin of 30, which centres it; an auto start margin with an end
    // margin of 10 gives 50, which pushes it to the end. If only the end margin is auto, the start
    // margin stays.
    void resolveAutoMarginsOnCrossAxis()
    {
        for (int row = 0; row < numberOfRows(); ++row)
        {
            const auto numColumns = lines[static_cast<size_t>(row)].numItems;
            const auto crossSizeForLine = lines[static_cast<size_t>(row)].crossSize;

            for (int column = 0; column < numColumns; ++column)
            {
                auto& item = getItem(column, row);

                getStartLockedMargin(Axis::cross, item) = [&]
                {
                    if (isAuto(getStartMargin(Axis::cross, item)) && isAuto(getEndMargin(Axis::cross, item)))
                        return (crossSizeForLine - getLockedSize(Axis::cross, item)) / 2;

                    if (isAuto(getStartMargin(Axis::cross, item)))
                        return crossSizeForLine - getLockedSize(Axis::cross, item) - getEndMargin(Axis::cross, item);

                    return getStartLockedMargin(Axis::cross, item);
                }();
            }
        }
    }

    void alignItemsInCrossAxisInLinesPerAlignSelf()
    {
        using AlignItems = juce::FlexBox::AlignItems;
        using AlignSelf = juce::FlexItem::AlignSelf;

        for (int row = 0; row < numberOfRows(); ++row)
        {
            const auto numColumns = lines[static_cast<size_t>(row)].numItems;
            const auto lineSize = lines[static_cast<size_t>(row)].crossSize;

            for (int column = 0; column < numColumns; ++column)
            {
                auto& item = getItem(column, row);

                // Such an item was placed by resolveAutoMarginsOnCrossAxis, so neither alignment
                // nor stretching applies to it. The skip also keeps the auto marker out of the
                // sums below, which use the item's margins as lengths.
                if (isAuto(getStartMargin(Axis::cross, item)) || isAuto(getEndMargin(Axis::cross, item)))
                    continue;

                const auto alignment = [&]
                {
                    switch (item.item->alignSelf)
                    {
                    case AlignSelf::stretch:
                        return AlignItems::stretch;
                    case AlignSelf::flexStart:
                        return AlignItems::flexStart;
                    case AlignSelf::flexEnd:
                        return AlignItems::flexEnd;
                    case AlignSelf::center:
                        return AlignItems::center;
                    case AlignSelf::autoAlign:
                        break;
                    }

                    // An item that does not choose its own alignment takes the one set on the box.
                    return owner.alignItems;
                }();

                getStartLockedMargin(Axis::cross, item) = [&]
                {
                    switch (alignment)
                    {
                    case AlignItems::flexStart:
                        // The item's margin is a float, and a lambda without a declared return
                        // type needs the same type from each return, hence the cast.
                        return static_cast<Coord>(getStartMargin(Axis::cross, item));
                    case AlignItems::flexEnd:
                        return lineSize - getLockedSize(Axis::cross, item) - getEndMargin(Axis::cross, item);
                    case AlignItems::center:
                        // Centres the item with its margins: a size of 40 with margins of 10 and 0
                        // in a line of 100 gives 10 + 50 / 2 = 35.
                        return getStartMargin(Axis::cross, item) +
                               (lineSize - getLockedSize(Axis::cross, item) - getStartMargin(Axis::cross, item) -
                                getEndMargin(Axis::cross, item)) /
                                   2;
                    case AlignItems::stretch:
                        return static_cast<Coord>(getStartMargin(Axis::cross, item));
                    }

                    return 0.0;
                }();

                if (alignment == AlignItems::stretch)
                {
                    // Only an item without a cross size of its own is stretched: margins of 10 and
                    // 10 in a line of 100 make it 80. The minimum is applied after the maximum, so
                    // it wins if the two conflict.
                    auto newSize = isAssigned(getItemSize(Axis::cross, item))
                                       ? computePreferredSize(Axis::cross, item)
                                       : lineSize - getStartMargin(Axis::cross, item) - getEndMargin(Axis::cross, item);

                    if (isAssigned(getMaxSize(Axis::cross, item)))
                        newSize = juce::jmin(newSize, static_cast<Coord>(getMaxSize(Axis::cross, item)));

                    if (isAssigned(getMinSize(Axis::cross, item)))
                        newSize = juce::jmax(newSize, static_cast<Coord>(getMinSize(Axis::cross, item)));

                    getLockedSize(Axis::cross, item) = newSize;
                }
            }
        }
    }

    // Places the items along the main axis. For three items of 50 in a container of 300,
    // spaceBetween adds 150 / 2 = 75 after each, giving positions 0, 125 and 250; spaceAround adds
    // 150 / 6 = 25 on both sides, giving 25, 125 and 225.
    void alignItemsByJustifyContent()
    {
        using JustifyContent = juce::FlexBox::JustifyContent;
        Coord additionalMarginRight = 0, additionalMarginLeft = 0;

        // The margins and sizes have changed since the flexing rounds, so the line totals are
        // built afresh before free space is worked out from them.
        recalculateTotalItemLengthPerLineArray();

        for (int row = 0; row < numberOfRows(); ++row)
        {
            const auto& line = lines[static_cast<size_t>(row)];
            const auto numColumns = line.numItems;
            Coord x = 0;

            if (owner.justifyContent == JustifyContent::flexEnd)
            {
                // Negative when the items are longer than the container, so they run out over the
                // start edge; center does the same by half on each side.
                x = containerLineLength - line.totalLength;
            }
            else if (owner.justifyContent == JustifyContent::center)
            {
                x = (containerLineLength - line.totalLength) / 2;
            }
            else if (owner.justifyContent == JustifyContent::spaceBetween)
            {
                additionalMarginRight =
                    juce::jmax(Coord(), (containerLineLength - line.totalLength) / juce::jmax(1, numColumns - 1));
            }
            else if (owner.justifyContent == JustifyContent::spaceAround)
            {
                additionalMarginLeft = additionalMarginRight =
                    juce::jmax(Coord(), (containerLineLength - line.totalLength) / juce::jmax(1, 2 * numColumns));
            }

            for (int column = 0; column < numColumns; ++column)
            {
                auto& item = getItem(column, row);

                // The extra space becomes part of the locked margins, so getItemMainSize counts it
                // when x moves on to the next item.
                getStartLockedMargin(Axis::main, item) += additionalMarginLeft;
                getEndLockedMargin(Axis::main, item) += additionalMarginRight;

                // Only the coordinate on the main axis is final here. The other holds just the
                // margin until layoutAllItems writes it again with the offset of the line.
                item.item->currentBounds.setPosition(isRowDirection ? static_cast<float>(x + item.lockedMarginLeft)
                                                                    : static_cast<float>(item.lockedMarginLeft),
                                                     isRowDirection ? static_cast<float>(item.lockedMarginTop)
                                                                    : static_cast<float>(x + item.lockedMarginTop));

                x += getItemMainSize(item);
            }
        }
    }

    void layoutAllItems()
    {
        for (int row = 0; row < numberOfRows(); ++row)
        {
            const auto lineY = lines[static_cast<size_t>(row)].lineY;
            const auto numColumns = lines[static_cast<size_t>(row)].numItems;

            for (int column = 0; column < numColumns; ++column)
            {
                auto& item = getItem(column, row);

                if (isRowDirection)
                    item.item->currentBounds.setY(static_cast<float>(lineY + item.lockedMarginTop));
                else
                    item.item->currentBounds.setX(static_cast<float>(lineY + item.lockedMarginLeft));

                item.item->currentBounds.setSize(static_cast<float>(item.lockedWidth),
                                                 static_cast<float>(item.lockedHeight));
            }
        }

        // Mirroring reads the right and bottom edges, so it has to wait until positions and sizes
        // are complete.
        reverseLocations();
        reverseWrap();
    }

    void resetRowItems(int row)
    {
        for (int column = 0; column < lines[static_cast<size_t>(row)].numItems; ++column)
            resetItem(getItem(column, row));
    }

    // layoutRowItems adds up the locked sizes, so a size left over from the round before would be
    // taken for the preferred length. Items that hit a limit keep theirs.
    void resetUnlockedRowItems(int row)
    {
        for (int column = 0; column < lines[static_cast<size_t>(row)].numItems; ++column)
        {
            auto& item = getItem(column, row);

            if (!item.locked)
                resetItem(item);
        }
    }

    void resetItem(ItemWithState& item)
    {
        item.locked = false;

        for (auto axis : {Axis::main, Axis::cross})
            getLockedSize(axis, item) = computePreferredSize(axis, item);
    }

    // Runs one round of flexing and returns true when no unlocked item hit a limit. With a
    // container of 300 and two items of 100 that grow by 1 and 3, the spare 100 gives a unit of 25
    // and sizes of 125 and 175. In a container of 150 with shrink factors of 1, the unit is -25
    // and both come to 75.
    bool layoutRowItems(int row)
    {
        const auto numColumns = lines[static_cast<size_t>(row)].numItems;
        auto flexContainerLength = containerLineLength;
        Coord totalItemsLength = 0, totalFlexGrow = 0, totalFlexShrink = 0;

        for (int column = 0; column < numColumns; ++column)
        {
            const auto& item = getItem(column, row);

            if (item.locked)
            {
                flexContainerLength -= getItemMainSize(item);
            }
            else
            {
                totalItemsLength += getItemMainSize(item);
                totalFlexGrow += item.item->flexGrow;
                totalFlexShrink += item.item->flexShrink;
            }
        }

        // Stays 0 when no unlocked item has a matching factor, which leaves those items at their
        // preferred size and avoids dividing by zero.
        Coord changeUnit = 0;
        const auto difference = flexContainerLength - totalItemsLength;
        const bool positiveFlexibility = difference > 0;

        if (positiveFlexibility)
        {
            if (totalFlexGrow != 0.0)
                changeUnit = difference / totalFlexGrow;
        }
        else
        {
            if (totalFlexShrink != 0.0)
                changeUnit = difference / totalFlexShrink;
        }

        bool ok = true;

        for (int column = 0; column < numColumns; ++column)
        {
            auto& item = getItem(column, row);

            if (!item.locked)
                if (!addToItemLength(
                        item, (positiveFlexibility ? item.item->flexGrow : item.item->flexShrink) * changeUnit, row))
                    ok = false;
        }

        return ok;
    }

    void recalculateTotalItemLengthPerLineArray()
    {
        for (int row = 0; row < numberOfRows(); ++row)
        {
            auto& line = lines[static_cast<size_t>(row)];
            line.totalLength = 0;

            for (int column = 0; column < line.numItems; ++column)
                line.totalLength += getItemMainSize(getItem(column, row));
        }
    }

    // Mirrors the finished positions within the container: an item from 0 to 50 in a length of 300
    // moves to 250. containerLineLength is the width in the row directions and the height in the
    // column directions, so it fits both cases.
    void reverseLocations()
    {
        if (owner.flexDirection == juce::FlexBox::Direction::rowReverse)
        {
            for (auto& item : owner.items)
                item.currentBounds.setX(static_cast<float>(containerLineLength - item.currentBounds.getRight()));
        }
        else if (owner.flexDirection == juce::FlexBox::Direction::columnReverse)
        {
            for (auto& item : owner.items)
                item.currentBounds.setY(static_cast<float>(containerLineLength - item.currentBounds.getBottom()));
        }
    }

    // Does the same across the lines, so the first line ends up at the far edge of the cross axis.
    void reverseWrap()
    {
        if (owner.flexWrap != juce::FlexBox::Wrap::wrapReverse)
            return;

        for (auto& item : owner.items)
        {
            if (isRowDirection)
                item.currentBounds.setY(static_cast<float>(containerCrossLength - item.currentBounds.getBottom()));
            else
                item.currentBounds.setX(static_cast<float>(containerCrossLength - item.currentBounds.getRight()));
        }
    }

    Coord getItemMainSize(const ItemWithState& item) const noexcept
    {
        return isRowDirection ? item.lockedWidth + item.lockedMarginLeft + item.lockedMarginRight
                              : item.lockedHeight + item.lockedMarginTop + item.lockedMarginBottom;
    }

    Coord getItemCrossSize(const ItemWithState& item) const noexcept
    {
        return isRowDirection ? item.lockedHeight + item.lockedMarginTop + item.lockedMarginBottom
                              : item.lockedWidth + item.lockedMarginLeft + item.lockedMarginRight;
    }

    // Gives the item its preferred size plus its share, which is negative when shrinking, and
    // returns false if a limit cut in. A preferred size of 100 with a share of -40 and a minimum
    // of 80 is locked at 80, and the false result makes resolveFlexibleLengths run another round.
    bool addToItemLength(ItemWithState& item, const Coord length, int row)
    {
        bool ok = false;
        const auto prefSize = computePreferredSize(Axis::main, item);
        const auto pickForMainAxis = [this](auto& a, auto& b) -> auto&
        {
            return pickForAxis(Axis::main, a, b);
        };

        if (isAssigned(pickForMainAxis(item.item->maxWidth, item.item->maxHeight)) &&
            pickForMainAxis(item.item->maxWidth, item.item->maxHeight) < prefSize + length)
        {
            pickForMainAxis(item.lockedWidth, item.lockedHeight) =
                pickForMainAxis(item.item->maxWidth, item.item->maxHeight);
            item.locked = true;
        }
        else if (isAssigned(prefSize) && pickForMainAxis(item.item->minWidth, item.item->minHeight) > prefSize + length)
        {
            pickForMainAxis(item.lockedWidth, item.lockedHeight) =
                pickForMainAxis(item.item->minWidth, item.item->minHeight);
            item.locked = true;
        }
        else
        {
            ok = true;
            pickForMainAxis(item.lockedWidth, item.lockedHeight) = prefSize + length;
        }

        lines[static_cast<size_t>(row)].totalLength += pickForMainAxis(item.lockedWidth, item.lockedHeight) +
                                                       pickForMainAxis(item.lockedMarginLeft, item.lockedMarginTop) +
                                                       pickForMainAxis(item.lockedMarginRight, item.lockedMarginBottom);

        return ok;
    }

    // Picks the size before flexing: a positive flexBasis on the main axis, else the item's own
    // size, else its minimum. A flexBasis of 0 counts as unset. The result is then held to the
    // limits, so a width of 120 with a maximum of 100 gives 100.
    Coord computePreferredSize(Axis axis, ItemWithState& itemWithState) const
    {
        const auto& item = *itemWithState.item;

        auto preferredSize = (item.flexBasis > 0 && axis == Axis::main)
                                 ? item.flexBasis
                                 : (isAssigned(getItemSize(axis, itemWithState)) ? getItemSize(axis, itemWithState)
                                                                                 : getMinSize(axis, itemWithState));

        const auto minSize = getMinSize(axis, itemWithState);

        if (isAssigned(minSize) && preferredSize < minSize)
            return minSize;

        const auto maxSize = getMaxSize(axis, itemWithState);

        if (isAssigned(maxSize) && maxSize < preferredSize)
            return maxSize;

        return preferredSize;
    }
};

} // namespace

void FlexLayout::perform(juce::FlexBox& box, juce::Rectangle<float> area)
{
    if (box.items.isEmpty())
        return;

    Calculation(box, area.getWidth(), area.getHeight()).run();

    for (auto& item : box.items)
    {
        // The calculation places items as if the box started at 0, 0, so its real origin is added
        // before the components and nested boxes use the bounds.
        item.currentBounds += area.getPosition();

        // The edges are cut to whole pixels rather than the width and height, so two items that
        // meet at 33.3 both use 33 and neither overlap nor leave a gap.
        if (auto* comp = item.associatedComponent)
            comp->setBounds(juce::Rectangle<int>::leftTopRightBottom(
                static_cast<int>(item.currentBounds.getX()), static_cast<int>(item.currentBounds.getY()),
                static_cast<int>(item.currentBounds.getRight()), static_cast<int>(item.currentBounds.getBottom())));

        // The nested box gets the unrounded bounds, so rounding does not build up from level to
        // level. A box must not contain itself at any depth, or this would never end.
        if (auto* nested = item.associatedFlexBox)
            perform(*nested, item.currentBounds);
    }
}

} // namespace simple_css
} // namespace runa
