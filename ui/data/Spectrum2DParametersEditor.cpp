/*
 * Lays out one labelled combo box per spectrogram setting above a colour legend, all working on
 * one shared Parameters object. Each box carries its setting's identifier as its name, which links
 * a user's choice back to the setting. Except for the resampling quality, which travels as item
 * text, an item's ID is the setting's value plus one, so filling, showing and storing must agree
 * on that offset. A change is written to the settings at once and the legend is then redrawn from
 * them.
 */
#include "ui/data/Spectrum2DParametersEditor.h"

#include "core/util/StoredNumber.h"
#include "resources/dialogs/DialogUtilities.h"
#include "ui/data/FFTTools.h"
#include "ui/laf/GlobalRunaLookAndFeel.h"
#include "ui/laf/PopupLookAndFeel.h"

#include <limits>

namespace runa
{

namespace
{

const juce::Identifier resamplingId("ResamplingQuality");

// JUCE reserves item ID 0 for "nothing selected", so a value is stored as value + 1: 60 dB gets ID
// 61 and comes back as 60. An identifier without a branch here leaves the box empty.
void addItems(juce::ComboBox& box, const juce::Identifier& id)
{
    using Item = std::pair<const char*, int>;
    std::vector<Item> items;

    if (id == juce::Identifier("FFTSize"))
    {
        // The value is the power of two, not the size: order 7 shows 128 with ID 8, order 13 shows
        // 8192 with ID 14.
        for (int order = 7; order <= 13; ++order)
            box.addItem(juce::String(1 << order), order + 1);
        return;
    }

    if (id == juce::Identifier("WindowType"))
    {
        // The ID follows the window type's own number, not its place in the list, so the list may
        // be reordered freely.
        for (auto type : FFTTools::getAvailableWindowTypes())
            box.addItem(FFTTools::getWindowTypeName(type), type + 1);
        return;
    }

    if (id == juce::Identifier("ColourScheme"))
    {
        const auto names = Spectrum2D::LookupTable::getColourSchemeNames();

        for (int i = 0; i < names.size(); ++i)
            box.addItem(names[i], i + 1);
        return;
    }

    if (id == juce::Identifier("Oversampling"))
        items = {{"1x", 1}, {"2x", 2}, {"4x", 4}, {"8x", 8}};
    else if (id == juce::Identifier("DynamicRange"))
        items = {{"60dB", 60}, {"80dB", 80}, {"100dB", 100}, {"110dB", 110}, {"120dB", 120}, {"130dB", 130}};
    else if (id == juce::Identifier("Gamma"))
        items = {{"12%", 12}, {"25%", 25},   {"33%", 33},   {"50%", 50},  {"66%", 66},
                 {"75%", 75}, {"100%", 100}, {"125%", 125}, {"150%", 150}};
    else if (id == resamplingId)
        items = {{"Low", 0}, {"Mid", 1}, {"High", 2}};
    else if (id == juce::Identifier("GainFactor"))
        items = {{"Auto", 1000}, {"0dB", 0}, {"+6dB", 6}, {"+12dB", 12}, {"+18dB", 18}};

    for (const auto& i : items)
        box.addItem(i.first, i.second + 1);
}

} // namespace

Spectrum2D::Parameters::Editor::Editor(Parameters::Ptr p) : parameters(p), laf(new GlobalRunaLookAndFeel())
{
    setName("Spectrogram Properties");

    for (const auto& id : getRowIds())
    {
        auto box = std::make_unique<juce::ComboBox>(id.toString());
        addItems(*box, id);
        box->setLookAndFeel(laf.get());
        box->setColour(ControlColourIds::background, juce::Colour(0x00000000));
        box->setColour(ControlColourIds::fillTop, juce::Colour(0x66333333));
        box->setColour(ControlColourIds::fillBottom, juce::Colour(0xfb111111));
        box->setColour(ControlColourIds::outline, juce::Colours::white.withAlpha(0.3f));
        box->setColour(ControlColourIds::text, juce::Colours::white);
        // Needs the items in place, since it selects among them. The listener is added afterwards,
        // so building the editor writes nothing back to the settings.
        showCurrentValue(*box);
        addAndMakeVisible(*box);
        box->addListener(this);

        auto label = std::make_unique<juce::Label>(id.toString(), id.toString());
        label->setColour(juce::Label::textColourId, juce::Colours::white);
        label->setFont(getCurrentRegularFont(13.0f));
        label->setEditable(false);
        addAndMakeVisible(*label);

        boxes.push_back(std::move(box));
        labels.push_back(std::move(label));
    }

    // Eight rows of 32 plus the legend's 60 give a height of 316. This comes last because
    // setSize() calls resized(), which places the finished boxes and labels.
    setSize(450, static_cast<int>(boxes.size()) * rowHeight + legendHeight);
}

Spectrum2D::Parameters::Editor::~Editor()
{
    // The boxes don't own the look and feel, so they let go of it before it is destroyed.
    for (auto& b : boxes)
    {
        b->removeListener(this);
        b->setLookAndFeel(nullptr);
    }

    boxes.clear();
    labels.clear();
}

const juce::Array<juce::Identifier>& Spectrum2D::Parameters::Editor::getRowIds()
{
    static const juce::Array<juce::Identifier> ids{"FFTSize",      "Oversampling", "WindowType",        "DynamicRange",
                                                   "ColourScheme", "Gamma",        "ResamplingQuality", "GainFactor"};
    return ids;
}

juce::ComboBox* Spectrum2D::Parameters::Editor::getComboBox(const juce::Identifier& id) const
{
    for (const auto& b : boxes)
        if (b->getName() == id.toString())
            return b.get();

    return nullptr;
}

// Selects the item for the stored value without notifying, so showing a value never stores it
// again. Capping the number at the largest int minus one keeps the + 1 from overflowing.
void Spectrum2D::Parameters::Editor::showCurrentValue(juce::ComboBox& box) const
{
    const juce::Identifier id(box.getName());
    const auto value = parameters->get(id);

    if (id == resamplingId)
    {
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText(i) == value.toString())
                box.setSelectedItemIndex(i, juce::dontSendNotification);

        return;
    }

    // A value without an entry leaves the box unselected.
    box.setSelectedId(juce::jmin(StoredNumber::toInt(value), std::numeric_limits<int>::max() - 1) + 1,
                      juce::dontSendNotification);
}

// Reverses the mapping of addItems(): "+6dB" has ID 7 and is stored as 6.
void Spectrum2D::Parameters::Editor::comboBoxChanged(juce::ComboBox* box)
{
    const juce::Identifier id(box->getName());

    if (id == resamplingId)
        parameters->set(id, box->getText(), juce::sendNotificationSync);
    else
        parameters->set(id, box->getSelectedId() - 1, juce::sendNotificationSync);

    // The legend depends on the dynamic range and the colour scheme, which may just have changed.
    repaint();
}

void Spectrum2D::Parameters::Editor::resized()
{
    auto b = getLocalBounds();
    b.removeFromLeft(12);

    // Relies on boxes and labels having been filled in pairs, so one index serves both.
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        auto row = b.removeFromTop(rowHeight);
        labels[i]->setBounds(row.removeFromLeft(128));
        boxes[i]->setBounds(row);
    }
}

void Spectrum2D::Parameters::Editor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff222222));

    // Of the 60 pixels, 36 remain inside the margins: 13 for the text, 8 for the tick marks and 15
    // for the colours.
    auto legend = getLocalBounds().removeFromBottom(legendHeight).reduced(12);
    auto textRow = legend.removeFromTop(13);
    auto gap = legend.removeFromTop(8);
    const auto width = legend.getWidth();

    g.setColour(juce::Colours::white.withAlpha(0.8f));
    g.setFont(getCurrentRegularFont(12.0f));

    const auto range = StoredNumber::toInt(parameters->get("DynamicRange"));

    // Below 10 dB the labels would need a width of width / 0: none are drawn.
    if (range >= 10 && width > 0)
    {
        // One label per 10 dB: at 110 dB and a width of 426, eleven labels of 38 pixels run from
        // -110dB to -10dB.
        const auto labelWidth = width / (range / 10);
        auto labels = textRow;

        for (int n = range; n > 0 && labelWidth > 0; n -= 10)
        {
            const auto box = labels.removeFromLeft(labelWidth);
            g.drawVerticalLine(box.getX(), static_cast<float>(gap.getY()), static_cast<float>(gap.getBottom()));
            g.drawText("-" + juce::String(n) + "dB", box, juce::Justification::centredLeft, true);
        }
    }

    // Strips are 3 pixels wide at a step of 2, so neighbours overlap and leave no gaps.
    for (int x = 0; x < width; x += 2)
    {
        g.setColour(parameters->lut->getColour(static_cast<float>(x) / static_cast<float>(width)).withAlpha(1.0f));
        g.fillRect(legend.getX() + x, legend.getY(), 3, legend.getHeight());
    }
}

} // namespace runa
