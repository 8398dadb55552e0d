#pragma once

#include "ui/data/Spectrum2D.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace runa
{

class GlobalRunaLookAndFeel;

/** Edits a spectrogram's settings: a labelled combo box per setting and a
    legend of the dynamic range over the colour scheme. */
class Spectrum2D::Parameters::Editor : public juce::Component, public juce::ComboBox::Listener
{
public:
    static constexpr int rowHeight = 32;
    static constexpr int legendHeight = 60;

    explicit Editor(Parameters::Ptr p);
    ~Editor() override;

    /** The rows in order; each combo box is named after its setting. */
    static const juce::Array<juce::Identifier>& getRowIds();

    juce::ComboBox* getComboBox(const juce::Identifier& id) const;

    void comboBoxChanged(juce::ComboBox* box) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void showCurrentValue(juce::ComboBox& box) const;

    Parameters::Ptr parameters;
    std::unique_ptr<GlobalRunaLookAndFeel> laf;
    std::vector<std::unique_ptr<juce::ComboBox>> boxes;
    std::vector<std::unique_ptr<juce::Label>> labels;

    JUCE_DECLARE_NON_COPYABLE(Editor)
};

} // namespace runa
