/*
 * Shows a shared audio buffer as a waveform with an adjustable sample range, loop markers and file
 * name, and loads audio by file chooser, drop or double click. Gestures go into the buffer as
 * undoable loads or as range changes; what is displayed is read back from the buffer in its
 * listener callbacks. The thumbnail holds the whole audio, so range and loop are positions in
 * that, not in the ranged copy. A second editor places a strip of mode buttons above whichever
 * editor the buffer creates for the selected XYZ provider.
 */
#include "ui/data/MultiChannelAudioBufferDisplay.h"

#include "modules/sampler/RunaLosslessAudioFormat.h"

namespace runa
{

namespace
{

juce::Font hintFont()
{
    return juce::Font("Lato", 14.0f, juce::Font::bold);
}

// two arrows chasing each other
juce::Path createLoopIcon()
{
    juce::Path p;
    p.addArrow({{2.0f, 3.0f}, {16.0f, 3.0f}}, 1.5f, 5.0f, 4.0f);
    p.addArrow({{18.0f, 7.0f}, {4.0f, 7.0f}}, 1.5f, 5.0f, 4.0f);
    return p;
}

} // namespace

MultiChannelAudioBufferDisplay::MultiChannelAudioBufferDisplay()
{
    setColour(0, juce::Colour(0xff555555));
    auto* laf = new BufferLookAndFeel();
    getThumbnail().setLookAndFeel(laf);
    // The qualified call skips this class's override, which is why the thumbnail is given the same
    // object separately above.
    ComplexDataUIBase::EditorBase::setSpecialLookAndFeel(laf, true);
    setOpaque(true);

    addArea(0)->setAreaEnabled(true);
    addAreaListener(this);
    loopIcon = createLoopIcon();
}

MultiChannelAudioBufferDisplay::~MultiChannelAudioBufferDisplay()
{
    if (buffer != nullptr)
        buffer->removeListener(this);

    // Both components must let go of the look and feel before it is deleted, since JUCE components
    // hold it by plain pointer.
    getThumbnail().setLookAndFeel(nullptr);
    setLookAndFeel(nullptr);
    // Weak references made through this class read null from here on, before the members are torn
    // down.
    masterReference.clear();
}

void MultiChannelAudioBufferDisplay::setComplexDataUIBase(ComplexDataUIBase* newData)
{
    // Data of another type, and null, is ignored, so the display keeps the buffer it had.
    if (auto* b = dynamic_cast<MultiChannelAudioBuffer*>(newData))
        setAudioFile(b);
}

void MultiChannelAudioBufferDisplay::setSpecialLookAndFeel(juce::LookAndFeel* l, bool shouldOwn)
{
    getThumbnail().setLookAndFeel(l);
    ComplexDataUIBase::EditorBase::setSpecialLookAndFeel(l, shouldOwn);
}

void MultiChannelAudioBufferDisplay::setAudioFile(MultiChannelAudioBuffer* newBuffer)
{
    if (buffer.get() == newBuffer)
        return;

    if (buffer != nullptr)
        buffer->removeListener(this);

    buffer = newBuffer;
    // Reads the new buffer's state directly, because audio loaded before the listener is attached
    // sends no further event. With a null buffer this empties the thumbnail.
    bufferWasLoaded();

    if (buffer != nullptr)
        buffer->addListener(this);
}

void MultiChannelAudioBufferDisplay::setShowFileName(bool shouldShow)
{
    showFileName = shouldShow;
    repaint();
}

void MultiChannelAudioBufferDisplay::setShowLoop(bool shouldShow)
{
    if (showLoop == shouldShow)
        return;

    showLoop = shouldShow;
    repaintAsync();
}

void MultiChannelAudioBufferDisplay::repaintAsync()
{
    // The display may be deleted before the message loop reaches the callback; the safe pointer is
    // then null and nothing is painted.
    juce::Component::SafePointer<MultiChannelAudioBufferDisplay> safe(this);
    juce::MessageManager::callAsync(
        [safe]
        {
            if (safe != nullptr)
                safe->repaint();
        });
}

// Decides by path and extension alone and never opens the file, so a file accepted here can still
// fail to load. The text may be any drag description, hence the test for an absolute path before a
// juce::File is made from it.
bool MultiChannelAudioBufferDisplay::isAudioFile(const juce::String& text)
{
    if (!juce::File::isAbsolutePath(text))
        return false;

    const juce::File f(text);

    if (!f.existsAsFile())
        return false;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    formats.registerFormat(new RunaLosslessAudioFormat(), false);
    return formats.findFormatForFileExtension(f.getFileExtension()) != nullptr;
}

// Strips a leading wildcard and the folders: "{XYZ::a}loops\kick.wav" gives "kick.wav". A text
// without slash or brace is returned whole, while "{INTERNAL}" leaves an empty name because
// nothing follows the brace.
juce::String MultiChannelAudioBufferDisplay::getFileNameToShow(const juce::String& reference)
{
    auto s = reference.replaceCharacter('\\', '/');

    if (s.containsChar('}'))
        s = s.fromLastOccurrenceOf("}", false, false);

    return s.fromLastOccurrenceOf("/", false, false);
}

// Copies the buffer's range into area 0, the reverse direction of rangeChanged(). A null buffer
// gives an empty range.
void MultiChannelAudioBufferDisplay::updateRanges(SampleArea* areaToSkip)
{
    if (auto* a = getSampleArea(0))
    {
        a->setSampleRange(buffer != nullptr ? buffer->getCurrentRange() : juce::Range<int>());
        a->repaint();
    }

    refreshSampleAreaBounds(areaToSkip);
}

double MultiChannelAudioBufferDisplay::getSampleRate() const
{
    return buffer != nullptr ? buffer->getSampleRate() : 0.0;
}

void MultiChannelAudioBufferDisplay::loadWithUndo(const juce::String& reference)
{
    if (buffer == nullptr)
        return;

    // A counted reference keeps the buffer alive through the load and its callbacks, so the undo
    // flag is restored on the same object it was set on.
    MultiChannelAudioBuffer::Ptr b(buffer.get());
    const bool wasUsingUndo = b->isLoadWithUndo();
    b->setLoadWithUndo(true);
    b->fromBase64String(reference);
    b->setLoadWithUndo(wasUsingUndo);
}

void MultiChannelAudioBufferDisplay::mouseDown(const juce::MouseEvent& e)
{
    if (buffer == nullptr || buffer->getProvider() == nullptr)
        return;

    const bool wantsChooser =
        e.mods.isRightButtonDown() || e.mods.isCtrlDown() || (e.mods.isLeftButtonDown() && loadWithLeftClick);

    if (!wantsChooser)
        return;

    auto provider = buffer->getProvider();
    auto folder = provider->getRootDirectory();
    // The chooser opens beside the file in use when that file exists on disk, else in the
    // provider's root directory.
    const auto current = provider->parseFileReference(buffer->toBase64String());

    if (current.existsAsFile())
        folder = current.getParentDirectory();

    // The chooser is a member because it has to outlive this call: launchAsync() returns at once
    // and the callback runs later. A cancelled dialog yields an empty file, which the callback
    // ignores.
    chooser = std::make_unique<juce::FileChooser>("Load File", folder,
                                                  "*.wav;*.aif;*.aiff;*.WAV;*.AIFF;*.rlac;*.flac;*.RLAC;*.FLAC");

    juce::Component::SafePointer<MultiChannelAudioBufferDisplay> safe(this);
    chooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                         [safe](const juce::FileChooser& fc)
                         {
                             if (safe != nullptr && fc.getResult() != juce::File())
                                 safe->loadWithUndo(fc.getResult().getFullPathName());
                         });
}

void MultiChannelAudioBufferDisplay::mouseDoubleClick(const juce::MouseEvent&)
{
    // Loads an empty reference as an undo step, so the previous audio can be brought back.
    loadWithUndo({});
}

bool MultiChannelAudioBufferDisplay::isInterestedInFileDrag(const juce::StringArray& files)
{
    return files.size() == 1 && isAudioFile(files[0]);
}

void MultiChannelAudioBufferDisplay::filesDropped(const juce::StringArray& files, int, int)
{
    if (!files.isEmpty())
        loadWithUndo(files[0]);
}

bool MultiChannelAudioBufferDisplay::isInterestedInDragSource(const SourceDetails& details)
{
    return isAudioFile(details.description.toString());
}

void MultiChannelAudioBufferDisplay::itemDragEnter(const SourceDetails& details)
{
    dragOver = isInterestedInDragSource(details);
    repaint();
}

void MultiChannelAudioBufferDisplay::itemDragExit(const SourceDetails&)
{
    dragOver = false;
    repaint();
}

void MultiChannelAudioBufferDisplay::itemDropped(const SourceDetails& details)
{
    // JUCE sends no itemDragExit() after a drop, so the highlight flag has to be reset here too.
    dragOver = false;
    loadWithUndo(details.description.toString());
}

// Tells whether a loop is worth drawing. With a range of 0 to 1000, a loop of 200 to 600 is a
// strict part; 0 to 1000 is not, since it equals the range, and neither is 1000 to 1200, which
// starts at the range's end. getLoopRange() answers the used range when no loop is set, so that
// case gives false as well.
bool MultiChannelAudioBufferDisplay::isStrictPartOf(juce::Range<int> loop, juce::Range<int> range) noexcept
{
    if (loop.isEmpty() || loop.getStart() >= range.getEnd())
        return false;

    const auto start = juce::jmax(loop.getStart(), range.getStart());
    const auto end = juce::jmax(start, juce::jmin(loop.getEnd(), range.getEnd()));
    return juce::Range<int>(start, end) != range;
}

void MultiChannelAudioBufferDisplay::refreshFromBuffer()
{
    auto& th = getThumbnail();

    if (buffer == nullptr)
    {
        th.setBuffer(juce::var(), juce::var());
        updateRanges(nullptr);
        return;
    }

    // The views cover the whole audio, not the used range, which area 0 marks inside it. For mono
    // audio the second view is undefined. The views keep their samples alive, so the thumbnail may
    // go on drawing old audio until the next refresh.
    th.setBuffer(buffer->getSampleRate() > 0.0 ? buffer->getSampleRate() : 0.0, buffer->getChannelBuffer(0, true),
                 buffer->getChannelBuffer(1, true));

    setShowLoop(isStrictPartOf(buffer->getLoopRange(), buffer->getCurrentRange()));
    updateRanges(nullptr);
}

void MultiChannelAudioBufferDisplay::bufferWasLoaded()
{
    // Loading is synchronous and may run on any thread, but the thumbnail and areas belong to the
    // message thread. Calls from elsewhere are therefore posted, and read the buffer's state at
    // the time they run.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        refreshFromBuffer();
        return;
    }

    juce::Component::SafePointer<MultiChannelAudioBufferDisplay> safe(this);
    juce::MessageManager::callAsync(
        [safe]
        {
            if (safe != nullptr)
                safe->refreshFromBuffer();
        });
}

void MultiChannelAudioBufferDisplay::bufferWasModified()
{
    updateRanges(nullptr);
}

void MultiChannelAudioBufferDisplay::playbackIndexChanged(int sampleIndex)
{
    if (buffer == nullptr)
        return;

    // The index counts from the start of the used range, so index 250 in a range of 1000 samples
    // gives 0.25. An empty range gives 0 instead of a division by zero.
    const int length = buffer->getCurrentRange().getLength();
    const double pos = length > 0 ? (double)sampleIndex / (double)length : 0.0;

    if (pos != getPlaybackPosition())
        setPlaybackPosition(pos);
}

void MultiChannelAudioBufferDisplay::rangeChanged(AudioDisplayComponent*, int)
{
    // The buffer clamps the range and copies the samples anew, so its range can differ from the
    // one the area asked for.
    if (buffer != nullptr)
        if (auto* a = getSampleArea(0))
            buffer->setRange(a->getSampleRange());
}

void MultiChannelAudioBufferDisplay::paint(juce::Graphics& g)
{
    bgColour = findColour(0);
    // setOpaque(true) promises JUCE that every pixel is covered, so colour 0 has to stay fully
    // opaque, as the default is.
    g.fillAll(bgColour);

    if (dragOver)
    {
        g.setColour(juce::Colours::white.withAlpha(0.2f));
        g.drawRect(getLocalBounds(), 2);
    }
}

void MultiChannelAudioBufferDisplay::paintOverChildren(juce::Graphics& g)
{
    auto& th = getThumbnail();
    auto* laf = dynamic_cast<RunaAudioThumbnail::LookAndFeelMethods*>(&th.getLookAndFeel());

    if (laf == nullptr)
        return;

    const int w = getWidth(), h = getHeight();
    const int textWidth = hintFont().getStringWidth(hintText);

    // The hint box is 20 pixels wider than its text; the hint is left out when that box plus a 10
    // pixel margin would not fit.
    if (textWidth + 30 < w && (buffer == nullptr || buffer->getCurrentRange().isEmpty()))
        laf->drawThumbnailText(
            g, th, hintText,
            juce::Rectangle<int>((w - textWidth - 20) / 2, (h - 20) / 2, textWidth + 20, 20).toFloat());

    // grid and play ruler
    AudioDisplayComponent::paintOverChildren(g);

    auto reference = buffer != nullptr ? buffer->toBase64String() : juce::String();

    // The text "-1" counts as no reference and shows no file name.
    if (reference == "-1")
        reference = {};

    if (showFileName && reference.isNotEmpty())
    {
        const auto name = getFileNameToShow(reference);
        const int nameWidth = hintFont().getStringWidth(name) + 20;
        laf->drawThumbnailText(g, th, name, juce::Rectangle<int>(w - nameWidth - 5, 5, nameWidth, 20).toFloat());
    }

    if (showLoop && buffer != nullptr && !buffer->isEmpty())
    {
        const auto loop = buffer->getLoopRange();
        // Loop positions are scaled against the total length because the waveform spans the whole
        // audio: at width 500 with 1000 samples, a loop of 200 to 600 is drawn at x 100 and 300.
        // The isEmpty() test above keeps the divisor from being zero.
        const float scale = (float)w / (float)buffer->getTotalRange().getLength();
        loopStartX = (float)loop.getStart() * scale;
        loopEndX = (float)std::max(loop.getStart(), loop.getEnd()) * scale;
        loopStartX = std::min(loopStartX, loopEndX);

        g.setColour(juce::Colours::white.withAlpha(0.6f));
        g.drawVerticalLine((int)loopStartX, 0.0f, (float)h);
        g.drawVerticalLine((int)loopEndX, 0.0f, (float)h);

        juce::Path start, end;
        start.addTriangle(loopStartX + 1.0f, 0.0f, loopStartX + 11.0f, 0.0f, loopStartX + 1.0f, 10.0f);
        end.addTriangle(loopEndX, 0.0f, loopEndX - 10.0f, 0.0f, loopEndX, 10.0f);
        g.fillPath(start);
        g.fillPath(end);

        // Transforms a copy, so the member keeps its original shape and scaling does not add up
        // over repeated paints.
        auto icon = loopIcon;
        icon.applyTransform(icon.getTransformToScaleToFit({loopStartX + 6.0f, 4.0f, 20.0f, 10.0f}, true));
        g.fillPath(icon);
    }
}

// XYZ editor -----------------------------------------------------------------------------------------------

void XYZMultiChannelAudioBufferEditor::setComplexDataUIBase(ComplexDataUIBase* newData)
{
    if (auto* b = dynamic_cast<MultiChannelAudioBuffer*>(newData))
    {
        buffer = b;
        rebuildButtons();
        rebuildEditor();
    }
}

void XYZMultiChannelAudioBufferEditor::addButton(const juce::Identifier& name, const juce::Identifier& currentId)
{
    auto* b = buttons.add(new juce::TextButton(name.toString()));
    b->setButtonText(name.toString());
    b->setClickingTogglesState(true);
    b->setRadioGroupId(radioGroup);
    b->setToggleState(name.toString() == "Single Sample" && currentId.isNull(), juce::dontSendNotification);
    addAndMakeVisible(b);
    b->addListener(this);

    if (laf != nullptr)
        b->setLookAndFeel(laf);
}

void XYZMultiChannelAudioBufferEditor::rebuildButtons()
{
    buttons.clear();

    if (buffer == nullptr)
        return;

    const auto current = buffer->getCurrentXYZId();
    addButton("Single Sample", current);

    for (const auto& id : buffer->getAvailableXYZProviders())
        addButton(id, current);
}

void XYZMultiChannelAudioBufferEditor::buttonClicked(juce::Button* b)
{
    if (buffer == nullptr)
        return;

    // The "Single Sample" name selects no provider. The call only switches the provider and loads
    // nothing, so just the editor is rebuilt; the buttons stay, including the one whose callback
    // is running.
    buffer->setXYZProvider(juce::Identifier(b->getName()));
    rebuildEditor();
}

void XYZMultiChannelAudioBufferEditor::rebuildEditor()
{
    if (buffer == nullptr)
        return;

    // The caller owns the new editor. If it is not a Component, the unique pointer deletes it and
    // the previous editor stays in place.
    std::unique_ptr<ComplexDataUIBase::EditorBase> e(buffer->createEditor());

    if (auto* c = dynamic_cast<juce::Component*>(e.get()))
    {
        e->setComplexDataUIBase(buffer.get());
        // Ownership passes to currentEditor through the Component pointer; without the release
        // both pointers would delete the same object. The reset then destroys the previous editor.
        e.release();
        currentEditor.reset(c);
        addAndMakeVisible(c);
    }

    resized();
}

void XYZMultiChannelAudioBufferEditor::resized()
{
    auto area = getLocalBounds();
    auto strip = area.removeFromTop(std::min(24, getHeight()));

    if (!buttons.isEmpty())
    {
        // Integer division leaves spare pixels at the right: width 350 with 3 buttons gives 116
        // each and 2 unused.
        const int each = getWidth() / buttons.size();

        for (auto* b : buttons)
            b->setBounds(strip.removeFromLeft(std::min(strip.getWidth(), each)));
    }

    if (currentEditor != nullptr)
        currentEditor->setBounds(area);
}

} // namespace runa
