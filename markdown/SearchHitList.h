#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace runa
{

/** Rectangles merged as juce::RectangleList::add merges them, giving the
    same rectangles in the same order. The list's own add compares each new
    rectangle with every one it holds, so a search with many hits cost the
    square of their number; here the rectangles near a new one are found
    through a grid. */
class SearchHitList
{
public:
    void add(juce::Rectangle<float> rect);

    juce::RectangleList<float> toRectangleList() const;

private:
    struct CellRange
    {
        std::int64_t x0, y0, x1, y1;
    };

    static bool getCellRange(juce::Rectangle<float> r, CellRange& range);
    void append(juce::Rectangle<float> r);

    /** The live rectangles that may meet r, in the order they were added. */
    std::vector<int> getCandidates(juce::Rectangle<float> r);

    std::vector<juce::Rectangle<float>> rects;
    std::vector<bool> alive;
    int numAlive = 0;
    std::unordered_map<std::uint64_t, std::vector<int>> cells;
    std::vector<int> beyondGrid;
    std::vector<int> seen;
    int visit = 0;
};

} // namespace runa
