/*
 * Merges rectangles as they arrive while looking only at those that may touch the new one. add
 * asks getCandidates for nearby ids, drops or shrinks what the new rectangle covers, and hands the
 * uncovered remains to append. append files each id under the grid cells it spans, or in
 * beyondGrid when getCellRange refuses it. Ids are indices into rects and are not reused: a
 * dropped rectangle is just marked dead, so walking the ids upwards gives the order of adding.
 */
#include "markdown/SearchHitList.h"

#include <algorithm>
#include <cmath>

namespace runa
{

namespace search_hit_list_cpp
{

constexpr float cellSize = 64.0f;

// a rectangle over more cells than this (or far out) is compared with every new one instead
constexpr std::int64_t maxCellsPerRectangle = 4096;
constexpr double maxCellIndex = 1 << 30;

std::uint64_t cellKey(std::int64_t x, std::int64_t y)
{
    // Going through 32 bits lets negative cells pack as well: x = -1, y = 2 gives
    // 0xFFFFFFFF00000002. The limit on cell indices keeps two cells from sharing a key.
    return ((std::uint64_t)(std::uint32_t)x << 32) | (std::uint32_t)y;
}

} // namespace search_hit_list_cpp

bool SearchHitList::getCellRange(juce::Rectangle<float> r, CellRange& range)
{
    using namespace search_hit_list_cpp;

    const double bounds[] = {std::floor(r.getX() / cellSize), std::floor(r.getY() / cellSize),
                             std::floor(r.getRight() / cellSize), std::floor(r.getBottom() / cellSize)};

    for (const auto b : bounds)
        if (!std::isfinite(b) || std::abs(b) > maxCellIndex)
            return false;

    // Both ends are inclusive: x from 10 to 130 spans cells 0 to 2. With indices within 2^30 the
    // product below stays under 2^63.
    range = {(std::int64_t)bounds[0], (std::int64_t)bounds[1], (std::int64_t)bounds[2], (std::int64_t)bounds[3]};
    return (range.x1 - range.x0 + 1) * (range.y1 - range.y0 + 1) <= maxCellsPerRectangle;
}

void SearchHitList::append(juce::Rectangle<float> r)
{
    const auto id = (int)rects.size();
    rects.push_back(r);
    alive.push_back(true);
    seen.push_back(0);
    ++numAlive;

    CellRange range;

    if (!getCellRange(r, range))
    {
        beyondGrid.push_back(id);
        return;
    }

    for (auto y = range.y0; y <= range.y1; ++y)
        for (auto x = range.x0; x <= range.x1; ++x)
            cells[search_hit_list_cpp::cellKey(x, y)].push_back(id);
}

std::vector<int> SearchHitList::getCandidates(juce::Rectangle<float> r)
{
    std::vector<int> found;
    ++visit;

    const auto take = [&](int id)
    {
        if (alive[(size_t)id] && seen[(size_t)id] != visit)
        {
            // A rectangle is listed in every cell it spans; the stamp of this visit lets it in
            // once.
            seen[(size_t)id] = visit;
            found.push_back(id);
        }
    };

    CellRange range;

    if (getCellRange(r, range))
    {
        for (auto y = range.y0; y <= range.y1; ++y)
            for (auto x = range.x0; x <= range.x1; ++x)
                if (const auto it = cells.find(search_hit_list_cpp::cellKey(x, y)); it != cells.end())
                    for (const auto id : it->second)
                        take(id);

        for (const auto id : beyondGrid)
            take(id);
    }
    else
    {
        for (int id = 0; id < (int)rects.size(); ++id)
            take(id);
    }

    // Cells yield ids in grid order, but add must treat them in the order of adding.
    std::sort(found.begin(), found.end());
    return found;
}

void SearchHitList::add(juce::Rectangle<float> rect)
{
    if (rect.isEmpty())
        return;

    if (numAlive == 0)
    {
        append(rect);
        return;
    }

    // as the list does: rectangles inside the new one go, those it covers
    // on one side shrink, and what is left of the others is cut out of it
    const auto candidates = getCandidates(rect);
    bool anyOverlaps = false;

    for (const auto id : candidates)
    {
        // Shrinking in place leaves the cell entries as they are; they still cover the smaller
        // rectangle. With ours 0 to 10 wide and an equally high new one from 5 to 20, ours becomes
        // 0 to 5.
        auto& ours = rects[(size_t)id];

        if (!rect.intersects(ours))
            continue;

        if (rect.contains(ours))
        {
            alive[(size_t)id] = false;
            --numAlive;
        }
        else if (!ours.reduceIfPartlyContainedIn(rect))
            anyOverlaps = true;
    }

    if (!anyOverlaps || numAlive == 0)
    {
        append(rect);
        return;
    }

    juce::RectangleList<float> pieces(rect);

    for (const auto id : candidates)
    {
        if (alive[(size_t)id] && rect.intersects(rects[(size_t)id]))
        {
            // If nothing is left, the live rectangles already cover the new one and nothing is
            // added.
            pieces.subtract(rects[(size_t)id]);

            if (pieces.isEmpty())
                return;
        }
    }

    for (const auto& piece : pieces)
        append(piece);
}

juce::RectangleList<float> SearchHitList::toRectangleList() const
{
    juce::RectangleList<float> list;
    list.ensureStorageAllocated(numAlive);

    for (size_t i = 0; i < rects.size(); ++i)
        if (alive[i])
            list.addWithoutMerging(rects[i]);

    return list;
}

} // namespace runa
