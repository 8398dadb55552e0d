#pragma once

#include "ui/data/TableEditor.h"

namespace runa
{

/** The table-editor look of envelopes laid over a waveform: no background,
    no ruler, round handles in the line colour and a dark value label. */
class EnvelopeLaf : public TableEditor::RunaTableLookAndFeel
{
public:
    void paintEditorBackground(juce::Graphics&, TableEditor&, juce::Rectangle<float>, double) override {}
    void paintHandle(juce::Graphics& g, TableEditor& te, juce::Rectangle<float> handleArea, bool isEdge, bool isHovered,
                     bool isDragged) override;
    void paintRuler(juce::Graphics&, TableEditor&, juce::Rectangle<float>, float, double) override {}
    void paintValueLabel(juce::Graphics& g, TableEditor& te, const juce::Font& f, const juce::String& text,
                         juce::Rectangle<float> labelArea) override;
};

} // namespace runa
