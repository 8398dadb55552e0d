/*
 * Draws a box that takes MIDI files from the desktop, pool items from inside the application or a
 * file picked by right click, and passes them to the player as pool references. The player answers
 * through sequenceLoaded or sequencesCleared, and both end in setSequence, which decides the text,
 * cursor and drag state. A press with another button writes the current track to a temporary file
 * and starts an external drag with it. Painting asks the script look-and-feel first and falls back
 * to the built-in drawing.
 */
#include "ui/display_panels/MidiFileDragAndDropper.h"

#include "core/objects/DelayedFunctionCaller.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "resources/files/FrontendHandler.h"
#include "scripting/graphics/ScriptedLookAndFeelLaf.h"
#include "ui/display_panels/MidiOverlayFactory.h"

namespace runa
{

void MidiFileDragAndDropper::LookAndFeelMethods::drawMidiDropper(juce::Graphics& g, juce::Rectangle<float> area,
                                                                 const juce::String& text, MidiFileDragAndDropper& d)
{
    g.setColour(d.findColour(MidiOverlayFactory::backgroundColour));
    g.fillRect(area);

    if (d.isHovered())
    {
        g.setColour(d.findColour(MidiOverlayFactory::itemColour3));
        g.drawRect(area, 3.0f);
    }

    g.setFont(d.getFont());
    g.setColour(d.findColour(MidiOverlayFactory::textColour));
    g.drawText(text, area, juce::Justification::centred, true);
}

MidiFileDragAndDropper::MidiFileDragAndDropper(MidiPlayer* player) : MidiPlayerBaseType(player)
{
    setColour(MidiOverlayFactory::backgroundColour, juce::Colour(0x11000000));
    setColour(MidiOverlayFactory::itemColour3, juce::Colour(0xffffffff));
    setColour(MidiOverlayFactory::textColour, juce::Colour(0xffffffff));

    if (auto* p = getPlayer())
        setSequence(p->getCurrentSequence());
}

MidiFileDragAndDropper::~MidiFileDragAndDropper() = default;

// The one place that changes the sequence, so its name and the mouse cursor stay in step with it.
// Null is the empty state: an invalid name and the normal cursor, with nothing to drag out.
void MidiFileDragAndDropper::setSequence(RunaMidiSequence::Ptr s)
{
    currentSequence = s;
    currentSequenceName = s != nullptr ? s->getId() : juce::Identifier();
    setMouseCursor(s != nullptr ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void MidiFileDragAndDropper::sequenceLoaded(RunaMidiSequence::Ptr sequence)
{
    setSequence(sequence);
}

void MidiFileDragAndDropper::sequencesCleared()
{
    setSequence(nullptr);
}

juce::String MidiFileDragAndDropper::getText() const
{
    return currentSequence != nullptr ? "Drop MIDI file or Drag to external target" : "Drop MIDI file here";
}

// The built-in drawing runs when there is no player, no script look-and-feel, no drawMidiDropper
// function in it, or when the script call returns false.
void MidiFileDragAndDropper::paint(juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    const auto text = getText();

    if (auto* p = getPlayer())
    {
        ScriptingObjects::ScriptedLookAndFeel::Laf laf(p->getMainController());

        if (auto* sl = laf.getScriptedLookAndFeel(); sl != nullptr && laf.functionDefined("drawMidiDropper"))
        {
            // The object is reference counted; the var made from it for the script call takes
            // ownership, so it needs no delete.
            auto* o = new juce::DynamicObject();
            o->setProperty("area", juce::Array<juce::var>{area.getX(), area.getY(), area.getWidth(), area.getHeight()});
            o->setProperty("hover", hover);
            o->setProperty("active", currentSequence != nullptr);
            o->setProperty("externalDrag", externalDrag);
            // Colours go out as 64-bit integers because an opaque ARGB value does not fit a signed
            // 32-bit one: 0xffffffff would turn into -1 instead of 4294967295.
            o->setProperty("bgColour",
                           static_cast<juce::int64>(findColour(MidiOverlayFactory::backgroundColour).getARGB()));
            o->setProperty("itemColour",
                           static_cast<juce::int64>(findColour(MidiOverlayFactory::itemColour3).getARGB()));
            o->setProperty("textColour",
                           static_cast<juce::int64>(findColour(MidiOverlayFactory::textColour).getARGB()));
            o->setProperty("text", text);

            if (sl->callWithGraphics(g, "drawMidiDropper", juce::var(o), this))
                return;
        }
    }

    defaultLaf.drawMidiDropper(g, area, text, *this);
}

void MidiFileDragAndDropper::setHover(bool shouldHover)
{
    hover = shouldHover;
    repaint();
}

// Only the part after the last dot counts: "loop.MID" and "a.b.midi" pass, while "song.mid.txt"
// and a plain "mid" without a dot do not.
bool MidiFileDragAndDropper::isMidiFileName(const juce::String& path)
{
    // exactly the MIDI-file pool's extensions, in any case
    if (!path.contains("."))
        return false;

    const auto extension = path.fromLastOccurrenceOf(".", false, false);
    return extension.equalsIgnoreCase("mid") || extension.equalsIgnoreCase("midi");
}

// Exactly one file is accepted, since the player is given a single reference; a drag of two MIDI
// files is refused as a whole.
bool MidiFileDragAndDropper::isInterestedInFileDrag(const juce::StringArray& files)
{
    return files.size() == 1 && isMidiFileName(files[0]);
}

void MidiFileDragAndDropper::load(const juce::String& path)
{
    if (auto* p = getPlayer())
        p->loadMidiFile(PoolReference(p->getMainController(), path, FileHandlerBase::MidiFiles));
}

// The files are checked again before loading, and the hover frame is cleared whether or not
// anything was loaded.
void MidiFileDragAndDropper::filesDropped(const juce::StringArray& files, int, int)
{
    if (isInterestedInFileDrag(files))
        load(files[0]);

    setHover(false);
}

// The drag description is read as a pool reference, so drags that carry something else, or a pool
// item of another type such as an image, are turned down.
bool MidiFileDragAndDropper::isInterestedInDragSource(const SourceDetails& details)
{
    const PoolReference r(details.description);
    return r.isValid() && r.getFileType() == FileHandlerBase::MidiFiles;
}

void MidiFileDragAndDropper::itemDropped(const SourceDetails& details)
{
    const PoolReference r(details.description);

    if (auto* p = getPlayer(); p != nullptr && r.isValid() && r.getFileType() == FileHandlerBase::MidiFiles)
        p->loadMidiFile(r);

    setHover(false);
}

juce::File MidiFileDragAndDropper::writeCurrentTrackToTempFile() const
{
    auto* p = getPlayer();

    if (currentSequence == nullptr || p == nullptr)
        return {};

    // The track is cut out of a clone, because keepOnlyCurrentTrack would otherwise strip the
    // other tracks from the sequence the player is using.
    auto copy = currentSequence->clone();
    // The player's track attribute counts from 1 and the sequence's index from 0: track 3 becomes
    // index 2, and 0 or 1 both become index 0.
    copy->setCurrentTrackIndex(juce::jmax(0, static_cast<int>(p->getAttribute(MidiPlayer::CurrentTrack)) - 1));
    copy->keepOnlyCurrentTrack();
    return copy->writeToTempFile();
}

void MidiFileDragAndDropper::mouseDown(const juce::MouseEvent& e)
{
    auto* p = getPlayer();

    if (p == nullptr)
        return;

    // This branch comes before the sequence check, so an empty box can still open the chooser. The
    // chooser is kept in a member because it has to outlive this method while its dialog is open.
    if (e.mods.isRightButtonDown())
    {
        const auto start =
            p->getMainController()->getSampleManager().getProjectHandler().getSubDirectory(FileHandlerBase::MidiFiles);
        // asynchronous: the box may be gone when the chooser closes
        chooser = std::make_unique<juce::FileChooser>("Open MIDI File", start, "*.mid", true);
        juce::Component::SafePointer<MidiFileDragAndDropper> safe(this);
        chooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                             [safe](const juce::FileChooser& fc)
                             {
                                 // Cancelling the dialog yields an empty file, which must not
                                 // reach the player.
                                 if (safe != nullptr && fc.getResult() != juce::File())
                                     safe->load(fc.getResult().getFullPathName());
                             });
        return;
    }

    if (currentSequence == nullptr)
        return;

    // The file is written at the press, before any movement, because the external drag needs a
    // path that already exists. An empty or failed result ends here without a drag.
    const auto file = writeCurrentTrackToTempFile();

    if (!file.existsAsFile())
        return;

    // Set for the length of the drag so that a script can draw this state; the completion callback
    // resets it.
    externalDrag = true;
    repaint();

    juce::Component::SafePointer<MidiFileDragAndDropper> safeThis(this);
    performExternalDragDropOfFiles({file.getFullPathName()}, false, this,
                                   [safeThis, file]()
                                   {
                                       // The box may have been deleted while the drag was running,
                                       // so its state is only touched through the safe pointer.
                                       if (auto* d = safeThis.getComponent())
                                       {
                                           d->externalDrag = false;
                                           d->repaint();
                                       }

                                       // The receiving application may still be reading the file
                                       // when the drag ends, so it is deleted two seconds later.
                                       // The lambda holds its own copy of the file and works
                                       // without the box.
                                       new DelayedFunctionCaller([file]() { file.deleteFile(); }, 2000);
                                   });
}

} // namespace runa
