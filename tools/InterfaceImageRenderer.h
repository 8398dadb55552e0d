#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace runa
{

/** Draws the product interface's images: the knob and switch film strips (frames stacked from top to bottom,
    the first frame at the minimum), the window background with its group frames and the meter parts.

    Everything is drawn with the toolkit's software renderer from fixed numbers (the background's texture from
    a fixed seed), so every run gives the same pixels and the same PNG bytes.
*/
class InterfaceImageRenderer
{
public:
    static constexpr int numKnobFrames = 128;
    static constexpr int largeKnobSize = 72;
    static constexpr int smallKnobSize = 48;
    static constexpr int switchWidth = 56;
    static constexpr int switchHeight = 28;
    static constexpr int windowWidth = 1280;
    static constexpr int windowHeight = 760;
    static constexpr int meterWidth = 12;
    static constexpr int meterHeight = 120;

    /** The height of the band at the top of each group frame that holds its caption. */
    static constexpr int captionBandHeight = 28;

    struct NamedImage
    {
        juce::String fileName;
        juce::Image image;
    };

    /** A group of controls on the background: the header bar or a framed group. */
    struct Group
    {
        const char* name;
        juce::Rectangle<int> area;
    };

    /** The header bar and the five framed groups, in window pixels. */
    static const std::vector<Group>& getGroups();

    /** Every image under its file name, in a fixed order. */
    static std::vector<NamedImage> renderAll();

    static juce::Image renderKnobStrip(int frameSize);
    static juce::Image renderSwitchStrip();
    static juce::Image renderBackground();
    static juce::Image renderMeterBack();
    static juce::Image renderMeterFill();

    /** The image as PNG bytes; empty when it could not be encoded. */
    static juce::MemoryBlock encodePng(const juce::Image& image);

    InterfaceImageRenderer() = delete;
};

} // namespace runa
