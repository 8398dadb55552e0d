#include "ui/data/XYZSampleMapEditor.h"

#include "core/gui/SafeAsyncCall.h"
#include "ui/data/MultiChannelAudioBufferDisplay.h"

namespace runa
{

XYZSampleMapEditor::XYZSampleMapEditor(bool acceptsSfzFiles) : sfzDrops(acceptsSfzFiles)
{
    setOpaque(true);
}

XYZSampleMapEditor::~XYZSampleMapEditor()
{
    if (auto* b = buffer.get())
        b->removeListener(this);

    masterReference.clear();
}

void XYZSampleMapEditor::setComplexDataUIBase(ComplexDataUIBase* newData)
{
    auto* b = dynamic_cast<MultiChannelAudioBuffer*>(newData);

    if (b == buffer.get())
        return;

    if (auto* old = buffer.get())
        old->removeListener(this);

    buffer = b;

    if (b != nullptr)
        b->addListener(this);

    repaintAsync();
}

bool XYZSampleMapEditor::isInterestedInFileDrag(const juce::StringArray& files)
{
    if (!sfzDrops || files.size() != 1 || !juce::File::isAbsolutePath(files[0]))
        return false;

    const juce::File f(files[0]);
    return f.existsAsFile() && f.hasFileExtension("sfz");
}

void XYZSampleMapEditor::filesDropped(const juce::StringArray& files, int, int)
{
    MultiChannelAudioBuffer::Ptr b(buffer.get());

    if (b == nullptr || !isInterestedInFileDrag(files))
        return;

    const bool wasUsingUndo = b->isLoadWithUndo();
    b->setLoadWithUndo(true);
    b->fromBase64String("{XYZ::SFZ}" + files[0]);
    b->setLoadWithUndo(wasUsingUndo);
}

juce::Rectangle<float> XYZSampleMapEditor::getItemBounds(int itemIndex) const
{
    auto* b = buffer.get();

    if (b == nullptr || !juce::isPositiveAndBelow(itemIndex, b->getXYZItems().size()))
        return {};

    const auto& item = b->getXYZItems().getReference(itemIndex);
    const float kw = static_cast<float>(getWidth()) / 128.0f;
    const float vh = static_cast<float>(getHeight()) / 128.0f;

    // the ranges are half-open; a range of one key still gets a box
    const auto clampRange = [](juce::Range<int> r)
    {
        const int lo = juce::jlimit(0, 127, r.getStart());
        const int hi = juce::jlimit(lo + 1, 128, r.getEnd());
        return juce::Range<int>(lo, hi);
    };

    const auto keys = clampRange(item.keyRange);
    const auto velos = clampRange(item.veloRange);

    return {static_cast<float>(keys.getStart()) * kw, static_cast<float>(128 - velos.getEnd()) * vh,
            static_cast<float>(keys.getLength()) * kw, static_cast<float>(velos.getLength()) * vh};
}

juce::String XYZSampleMapEditor::getTextToShow() const
{
    auto* b = buffer.get();

    if (b == nullptr || b->getXYZItems().isEmpty())
        return sfzDrops ? "Drop SFZ file here" : "No samplemap loaded";

    return MultiChannelAudioBufferDisplay::getFileNameToShow(b->toBase64String());
}

void XYZSampleMapEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff333333));

    if (auto* b = buffer.get())
        for (int i = 0; i < b->getXYZItems().size(); ++i)
        {
            const auto r = getItemBounds(i).reduced(0.5f);
            g.setColour(juce::Colours::white.withAlpha(0.15f));
            g.fillRect(r);
            g.setColour(juce::Colours::white.withAlpha(0.5f));
            g.drawRect(r, 1.0f);
        }

    g.setColour(juce::Colours::white.withAlpha(0.7f));
    g.setFont(juce::Font(14.0f, juce::Font::bold));
    g.drawText(getTextToShow(), getLocalBounds().reduced(6), juce::Justification::topLeft);
}

void XYZSampleMapEditor::repaintAsync()
{
    SafeAsyncCall::call(*this, [](XYZSampleMapEditor& e) { e.repaint(); });
}

} // namespace runa
