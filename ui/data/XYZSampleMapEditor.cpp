/*
 * Lets the user pick a sample map or SFZ file for an audio buffer and shows the result. The form
 * is fixed at construction: either a drop zone that leads to loadSfzFile, or a list that leads to
 * comboBoxChanged. Both write the wildcard plus the choice into the buffer as its reference text.
 * In the list form, buffer events come back through refreshSelection, which updates the list
 * without starting another load.
 */
#include "ui/data/XYZSampleMapEditor.h"

#include "core/gui/SafeAsyncCall.h"
#include "resources/dialogs/DialogUtilities.h"

namespace runa
{

XYZSampleMapEditor::DropTarget::DropTarget() = default;

void XYZSampleMapEditor::DropTarget::paint(juce::Graphics& g)
{
    WeavenetComboBoxLookAndFeel::drawNodeBackground(g, getLocalBounds().toFloat(), true);

    float alpha = isOver ? 0.8f : 0.6f;

    if (isMouseOver())
        alpha += 0.1f;

    g.setColour(juce::Colours::white.withAlpha(alpha));
    g.setFont(getCurrentBoldFont(14.0f));
    g.drawText(text, getLocalBounds(), juce::Justification::centred, true);
}

void XYZSampleMapEditor::DropTarget::mouseDown(const juce::MouseEvent&)
{
    // the chooser runs after the click has been handled
    SafeAsyncCall::call(*this,
                        [](DropTarget& t)
                        {
                            const auto f = DialogPresenter::getCurrent().chooseFile(
                                DialogPresenter::ChooserKind::LoadFile, "Load SFZ file", "*.sfz");

                            if (f != juce::File())
                                if (auto* e = t.findParentComponentOfClass<XYZSampleMapEditor>())
                                    e->loadSfzFile(f);
                        });
}

// The absolute-path test comes first because juce::File expects a full path. A directory named
// "kit.sfz" is refused, while a file named "Kit.SFZ" is accepted.
bool XYZSampleMapEditor::DropTarget::isInterestedInFileDrag(const juce::StringArray& files)
{
    if (files.size() != 1 || !juce::File::isAbsolutePath(files[0]))
        return false;

    const juce::File f(files[0]);
    return f.existsAsFile() && f.hasFileExtension("sfz");
}

void XYZSampleMapEditor::DropTarget::fileDragEnter(const juce::StringArray&, int, int)
{
    isOver = true;
    repaint();
}

void XYZSampleMapEditor::DropTarget::fileDragExit(const juce::StringArray&)
{
    isOver = false;
    repaint();
}

void XYZSampleMapEditor::DropTarget::filesDropped(const juce::StringArray& files, int, int)
{
    // A drop ends the drag without a fileDragExit, so the highlight is cleared here, even for
    // files refused below.
    isOver = false;
    repaint();

    if (!isInterestedInFileDrag(files))
        return;

    if (auto* e = findParentComponentOfClass<XYZSampleMapEditor>())
        e->loadSfzFile(juce::File(files[0]));
}

//==============================================================================
XYZSampleMapEditor::XYZSampleMapEditor(bool acceptsSfzFiles, const juce::String& w, const juce::StringArray& loadedMaps)
    : sfzDrops(acceptsSfzFiles), wildcard(w)
{
    addAndMakeVisible(display);

    if (sfzDrops)
    {
        addAndMakeVisible(dropTarget);
        return;
    }

    mapSelector.setLookAndFeel(&comboLaf);
    // Item ids start at 1 because juce::ComboBox reserves 0 for no selection.
    mapSelector.addItemList(loadedMaps, 1);
    mapSelector.addListener(this);
    mapSelector.setColour(juce::ComboBox::textColourId, juce::Colour(0xffaaaaaa));
    addAndMakeVisible(mapSelector);
}

XYZSampleMapEditor::~XYZSampleMapEditor()
{
    if (auto* b = buffer.get())
        b->getUpdater().removeEventListener(this);

    mapSelector.removeListener(this);
    mapSelector.setLookAndFeel(nullptr);
    masterReference.clear();
}

// Leaves the old buffer before joining the new one, so passing the same buffer again keeps a
// single registration. Null or another data type leaves the editor without a buffer.
void XYZSampleMapEditor::setComplexDataUIBase(ComplexDataUIBase* newData)
{
    display.setComplexDataUIBase(newData);

    if (auto* old = buffer.get())
        old->getUpdater().removeEventListener(this);

    buffer = dynamic_cast<MultiChannelAudioBuffer*>(newData);

    if (auto* b = buffer.get())
        b->getUpdater().addEventListener(this);

    refreshSelection();
}

void XYZSampleMapEditor::onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t, juce::var)
{
    if (t != ComplexDataUIUpdaterBase::EventType::DisplayValue)
        refreshSelection();
}

// With the wildcard "{XYZ::Name}", the reference "{XYZ::Name}Piano" selects "Piano". A reference
// without that prefix, or with nothing after it, leaves the list's text as it was.
void XYZSampleMapEditor::refreshSelection()
{
    auto* b = buffer.get();

    if (b == nullptr || sfzDrops)
        return;

    const auto reference = b->toBase64String();

    if (!reference.startsWith(wildcard))
        return;

    const auto name = reference.fromFirstOccurrenceOf(wildcard, false, false);

    if (name.isEmpty())
        return;

    // The text is set without a notification, since comboBoxChanged would otherwise write the same
    // reference back to the buffer.
    SafeAsyncCall::call(*this,
                        [name](XYZSampleMapEditor& e) { e.mapSelector.setText(name, juce::dontSendNotification); });
}

void XYZSampleMapEditor::comboBoxChanged(juce::ComboBox* box)
{
    if (auto* b = buffer.get(); b != nullptr && box == &mapSelector)
        b->fromBase64String(wildcard + mapSelector.getText());
}

void XYZSampleMapEditor::loadSfzFile(const juce::File& file)
{
    // The counted pointer keeps the buffer alive throughout the load. Undo is switched on for this
    // load alone, and the previous setting is then restored for other callers.
    MultiChannelAudioBuffer::Ptr b(buffer.get());

    if (b == nullptr)
        return;

    const bool wasUsingUndo = b->isLoadWithUndo();
    b->setLoadWithUndo(true);
    b->fromBase64String(wildcard + file.getFullPathName());
    b->setLoadWithUndo(wasUsingUndo);
}

// At 400 by 200 the bottom strip is 28 high, 400 wide for the drop zone or 390 for the list, and
// the display gets 152 of the remaining 172.
void XYZSampleMapEditor::resized()
{
    auto b = getLocalBounds();
    auto bottom = b.removeFromBottom(28);

    if (sfzDrops)
        dropTarget.setBounds(bottom);
    else
        mapSelector.setBounds(bottom.withTrimmedRight(10));

    display.setBounds(b.withTrimmedBottom(10).withTrimmedTop(10));
}

} // namespace runa
