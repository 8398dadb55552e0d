/*
 * Lists the loaded entries of one resource pool, chosen by the template's data type, and draws
 * previews of them for drags and for the properties box. attachToCurrentPool() takes the pool of
 * the current expansion or, failing that, of the project, and listens to it. The table then asks
 * the panel, as its model, for rows, cell texts and reactions to clicks. The properties box
 * describes an entry in Markdown, with an image made by PoolTableHelpers. Pool and expansion
 * handler are held weakly, so their pointers are fetched and tested before use.
 */
#include "ui/floating_tiles/ExternalFileTableBase.h"

#include "core/gui/TextInsertTarget.h"
#include "core/platform/Platform.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "markdown/MarkdownRenderer.h"
#include "resources/dialogs/MessageWithIcon.h"
#include "resources/files/FrontendHandler.h"
#include "resources/pools/PoolCollection.h"
#include "ui/data/RunaAudioThumbnail.h"
#include "ui/floating_tiles/FloatingTile.h"

#include <algorithm>
#include <cmath>

namespace runa
{

namespace externalfiletable_detail
{

// Sizes in pixels. The preview width serves both the drag image and the properties box; the strip
// height is an upper limit that a low panel cuts down.
constexpr int previewWidth = 256;
constexpr int missingSnapshotHeight = 128;
constexpr int placeholderHeight = 150;
constexpr int statisticsStripHeight = 32;

/** The code editor inside the component (or the component itself). */
TextInsertTarget* findTextInsertTarget(juce::Component* c)
{
    if (c == nullptr)
        return nullptr;

    if (auto* t = dynamic_cast<TextInsertTarget*>(c))
        return t;

    // Depth first, in child order: the first match wins, and a component that is itself a target
    // was returned before its children are looked at.
    for (auto* child : c->getChildren())
        if (auto* t = findTextInsertTarget(child))
            return t;

    return nullptr;
}

// The data type picks the pool at compile time. The last branch takes whatever the first three do
// not, so a further data type needs its own branch ahead of it.
template <typename DataType>
SharedPoolBase<DataType>* getPoolOfType(PoolCollection& collection)
{
    if constexpr (std::is_same_v<DataType, juce::AudioSampleBuffer>)
        return &collection.getAudioFilePool();
    else if constexpr (std::is_same_v<DataType, juce::Image>)
        return &collection.getImagePool();
    else if constexpr (std::is_same_v<DataType, juce::ValueTree>)
        return &collection.getSampleMapPool();
    else
        return &collection.getMidiFilePool();
}

juce::Image missingPreview(float width)
{
    return createMissingImagePlaceholder((int)width, placeholderHeight);
}

} // namespace externalfiletable_detail

//==============================================================================
// PoolTableHelpers

juce::Path PoolTableHelpers::Factory::createPath(const juce::String& name)
{
    // Paths are drawn on a grid of about 100 by 100, and the buttons scale them to their own size.
    // An unknown name gives an empty path.
    juce::Path p;

    addId("preview");
    addId("reload");

    if (name == "preview")
    {
        // an eye: the outline of the lid and the pupil
        p.startNewSubPath(0.0f, 50.0f);
        p.quadraticTo(50.0f, 0.0f, 100.0f, 50.0f);
        p.quadraticTo(50.0f, 100.0f, 0.0f, 50.0f);
        p.closeSubPath();
        p.addEllipse(35.0f, 35.0f, 30.0f, 30.0f);
        // With even-odd filling the pupil, which lies inside the lid, becomes a hole instead of
        // melting into the filled shape.
        p.setUsingNonZeroWinding(false);
    }
    else if (name == "reload")
    {
        // a circular arrow
        p.addCentredArc(50.0f, 50.0f, 40.0f, 40.0f, 0.0f, 0.5f, juce::MathConstants<float>::twoPi - 0.3f, true);
        // The inner arc runs backwards from where the outer one ended, so closing the path gives a
        // band 12 thick (radius 28 to 40). The gap left at the top holds the arrow head.
        p.addCentredArc(50.0f, 50.0f, 28.0f, 28.0f, 0.0f, juce::MathConstants<float>::twoPi - 0.3f, 0.5f, false);
        p.closeSubPath();
        p.addTriangle(50.0f, 0.0f, 75.0f, 16.0f, 50.0f, 32.0f);
    }

    return p;
}

juce::Image PoolTableHelpers::getPreviewImage(const PoolEntry<juce::AudioSampleBuffer>* entry, float width)
{
    if (entry == nullptr || entry->data.getNumChannels() == 0 || entry->data.getNumSamples() == 0)
        return externalfiletable_detail::missingPreview(width);

    return RunaAudioThumbnail::createImage(entry->data, (int)width);
}

juce::Image PoolTableHelpers::getPreviewImage(const PoolEntry<juce::Image>* entry, float width)
{
    // A valid image has a height above 0, so the division for the aspect ratio is sound after this
    // check, and a target width of 0 never reaches the scaling.
    if (entry == nullptr || !entry->data.isValid() || (int)width <= 0)
        return externalfiletable_detail::missingPreview(width);

    const auto& img = entry->data;
    const int w = (int)width;
    const int W = img.getWidth();
    const int H = img.getHeight();
    const double aspect = (double)W / (double)H;

    // An image wider than the preview is shrunk to its width: 1024 by 512 at width 256 has an
    // aspect of 2 and becomes 256 by 128. The minimum of 1 keeps a very flat image from getting a
    // height of 0.
    if (w < W)
        return img.rescaled(w, std::max(1, (int)((double)w / aspect)), juce::Graphics::mediumResamplingQuality);

    // A very tall image that is no wider than the preview is cut to its top instead of scaled: 100
    // by 3200 gives the upper 100 by 200.
    if (H >= 1600)
        return img.getClippedImage({0, 0, W, 2 * W});

    // What is left is limited to a height of 500 and never enlarged: 200 by 1000 becomes 100 by
    // 500.
    const int newHeight = std::min(H, 500);
    const int newWidth = std::max(1, (int)((double)newHeight * aspect));

    if (newHeight == H && newWidth == W)
        return img;

    return img.rescaled(newWidth, newHeight, juce::Graphics::mediumResamplingQuality);
}

juce::Image PoolTableHelpers::getPreviewImage(const PoolEntry<juce::ValueTree>* entry, float width)
{
    const int w = (int)width;

    if (entry == nullptr || !entry->data.isValid() || w <= 0)
        return externalfiletable_detail::missingPreview(width);

    // One pixel row per velocity step, while the 128 keys are spread over the width.
    constexpr int h = 128;
    juce::Image img(juce::Image::ARGB, w, h, true);
    juce::Graphics g(img);

    const auto colour = juce::Colours::white.withAlpha(0.2f);
    g.setColour(colour);
    g.drawRect(0, 0, w, h, 1);

    for (const auto& sample : entry->data)
    {
        // the file may hold anything: keep the ranges in MIDI bounds
        const auto midiValue = [&sample](const char* id, int defaultValue)
        {
            const double v = sample.getProperty(id, defaultValue);
            // NaN would slip through the clamp, since comparisons with it are false, and
            // converting it to int is undefined. Non-finite values therefore take the default.
            return std::isfinite(v) ? (int)juce::jlimit(0.0, 127.0, v) : defaultValue;
        };

        const int loKey = midiValue("LoKey", 0);
        const int hiKey = midiValue("HiKey", 127);
        const int loVel = midiValue("LoVel", 0);
        const int hiVel = midiValue("HiVel", 127);

        // Multiplying before dividing keeps the integer maths from rounding to 0. At w = 256, keys
        // 60 to 71 give x = 120 and rw = 24. Velocity grows upwards: the full range 0 to 127 gives
        // y = 1 and rh = 127, which ends exactly at the lower edge.
        const int x = w * loKey / 128;
        const int y = 128 - hiVel;
        const int rw = (hiKey - loKey + 1) * w / 128;
        const int rh = (hiVel - loVel + 1) * 127 / 128;

        // A reversed range, such as a low key above the high key, comes out at 0 or less and is
        // left out, as is a zone too narrow for one pixel.
        if (rw <= 0 || rh <= 0)
            continue;

        g.setColour(colour);
        // The fill is translucent, so overlapping samples add up and look brighter.
        g.fillRect(x, y, rw, rh);
        g.drawRect(x, y, rw, rh, 1);
    }

    return img;
}

juce::Image PoolTableHelpers::getPreviewImage(const PoolEntry<SharedFileReference<juce::MidiFile>>* entry, float width)
{
    const int w = (int)width;
    auto* file = entry != nullptr ? entry->data.get() : nullptr;

    if (file == nullptr || w <= 0)
        return externalfiletable_detail::missingPreview(width);

    constexpr int h = 200;
    juce::Image img(juce::Image::ARGB, w, h, true);

    struct Note
    {
        double start, end;
        int number;
    };

    std::vector<Note> notes;
    double length = 0.0;
    int lowest = 127, highest = 0;

    for (int t = 0; t < file->getNumTracks(); ++t)
    {
        const auto* track = file->getTrack(t);

        for (int i = 0; i < track->getNumEvents(); ++i)
        {
            const auto* ev = track->getEventPointer(i);
            // Every event counts towards the length, not just notes, so silence before a late
            // closing event stays visible at the end.
            length = std::max(length, ev->message.getTimeStamp());

            if (!ev->message.isNoteOn())
                continue;

            const double start = ev->message.getTimeStamp();
            // A note without a matching note-off gets -1 as its end, which the drawing loop
            // recognises because it lies before the start.
            const double end = ev->noteOffObject != nullptr ? ev->noteOffObject->message.getTimeStamp() : -1.0;
            const int number = ev->message.getNoteNumber();
            notes.push_back({start, end, number});
            lowest = std::min(lowest, number);
            highest = std::max(highest, number);
        }
    }

    // Without notes, or with all events at time 0, the image stays transparent; this also protects
    // the divisions by length below.
    if (notes.empty() || length <= 0.0)
        return img;

    juce::Graphics g(img);
    g.setColour(juce::Colours::white);

    // Only the used key range is shown. Notes 60 to 71 make 12 rows of about 16.7 pixels, with the
    // highest note in the top row.
    const float rowHeight = (float)h / (float)(highest - lowest + 1);

    for (const auto& n : notes)
    {
        // A note that never ends is drawn up to the end of the file. The minimum width of 1 below
        // keeps very short notes visible.
        const double end = n.end < n.start ? length : n.end;
        const float x = (float)(n.start / length * w);
        const float nw = std::max(1.0f, (float)((end - n.start) / length * w));
        const float y = (float)(highest - n.number) * rowHeight;
        g.fillRect(x, y, nw, std::max(1.0f, rowHeight));
    }

    return img;
}

//==============================================================================
// CustomSnapshotTableListBox

template <typename DataType>
ExternalFileTableBase<DataType>::CustomSnapshotTableListBox::CustomSnapshotTableListBox(ExternalFileTableBase& p)
    : juce::TableListBox({}, nullptr), parent(p)
{
}

template <typename DataType>
juce::ScaledImage
ExternalFileTableBase<DataType>::CustomSnapshotTableListBox::createSnapshotOfRows(const juce::SparseSet<int>& rows,
                                                                                  int& x, int& y)
{
    using namespace externalfiletable_detail;

    // Both are output parameters, set ahead of the two returns so that either path fills them.
    x = previewWidth;
    y = missingSnapshotHeight;

    // Only the first of the dragged rows is pictured, the same one that getDragSourceDescription()
    // hands over. Without a pool the reference is a default one, and the block below, which uses p
    // unchecked, relies on that being invalid.
    const int row = rows.isEmpty() ? 0 : rows[0];
    auto* p = parent.getPool();
    const auto ref = p != nullptr ? p->getReference(row) : PoolReference();

    if (ref.isValid())
    {
        const auto handle = p->getWeakReferenceToItem(ref);
        return juce::ScaledImage(PoolTableHelpers::getPreviewImage(handle.get(), (float)previewWidth), 1.0);
    }

    return juce::ScaledImage(createMissingImagePlaceholder(previewWidth, missingSnapshotHeight), 1.0);
}

//==============================================================================
// PreviewComponent

template <typename DataType>
class ExternalFileTableBase<DataType>::PreviewComponent::TypedImageProvider : public MarkdownParser::ImageProvider
{
public:
    TypedImageProvider(MarkdownParser* parser, EntryType* e) : ImageProvider(parser), entry(e) {}

    int getPriority() const override { return 2; }

    juce::Image getImage(const MarkdownLink&, float width) override
    {
        // The link is ignored: any image in the text shows this entry. The entry is held weakly
        // and may leave the pool while the box is open, in which case the result is a null image.
        if (auto* e = entry.get())
            return PoolTableHelpers::getPreviewImage(e, width);

        return {};
    }

    MarkdownParser::ImageProvider* clone(MarkdownParser* newParent) const override
    {
        return new TypedImageProvider(newParent, entry.get());
    }

    juce::Identifier getId() const override { return "PoolPreviewImageProvider"; }

private:
    juce::WeakReference<EntryType> entry;
};

template <typename DataType>
ExternalFileTableBase<DataType>::PreviewComponent::PreviewComponent(EntryType* e) : entry(e)
{
    // The text is made once, so later changes to the entry do not show in an open box.
    renderer = std::make_unique<MarkdownRenderer>(createMarkdownText());

    auto style = renderer->getStyleData();
    style.fontSize = 14.0f;
    style.textColour = juce::Colours::white;
    renderer->setStyleData(style);

    // Style, image provider and parsing come before the height is measured, because the box is
    // sized to the finished text.
    renderer->setImageProvider(new TypedImageProvider(renderer.get(), e));
    renderer->parse();

    const auto w = externalfiletable_detail::previewWidth;
    // The extra 20 makes up for the 10 that paint() takes off at the top and at the bottom.
    setSize(w, (int)renderer->getHeightForWidth((float)w) + 20);
}

// Destroying the unique_ptr needs the full MarkdownRenderer type, which is included here.
template <typename DataType>
ExternalFileTableBase<DataType>::PreviewComponent::~PreviewComponent() = default;

template <typename DataType>
juce::String ExternalFileTableBase<DataType>::PreviewComponent::createMarkdownText() const
{
    auto* e = entry.get();

    if (e == nullptr)
        return {};

    // Two spaces before a line break make Markdown keep the break instead of joining the lines.
    const juce::String nl = "  \n";
    const auto& ref = e->getReference();
    juce::String s;

    s << "### File" << nl;
    s << "**File:** " << (ref.isEmbeddedReference() ? juce::String("Embedded") : ref.getFile().getFullPathName()) << nl;
    s << "**Reference:** `" << ref.getReferenceString() << "`" << nl;
    s << "**Hashcode:** " << juce::String(ref.getHashCode()) << nl;

    // Metadata that is not an object gives a null pointer here, and the whole section is left out.
    if (auto* metadata = e->additionalData.getDynamicObject())
    {
        s << "### Metadata" << nl;

        for (const auto& p : metadata->getProperties())
            s << "**" << p.name.toString() << "**: " << p.value.toString() << nl;
    }

    s << "### Preview" << nl;
    // The address only has to form an image link; the provider set in the constructor answers it
    // without reading it.
    s << "![preview](/images/preview)" << nl;
    return s;
}

template <typename DataType>
void ExternalFileTableBase<DataType>::PreviewComponent::paint(juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced(10.0f);

    // The inset of 10 on each side can use up a very small component, which leaves nothing to draw
    // in.
    if (area.getWidth() > 0.0f && area.getHeight() > 0.0f)
        renderer->draw(g, area);
}

//==============================================================================
// ExternalFileTableBase

template <typename DataType>
ExternalFileTableBase<DataType>::ExternalFileTableBase(FloatingTile* parent)
    : FloatingTileContent(parent), table(*this),
      reloadButton("Reload", juce::Colours::white.withAlpha(0.6f), juce::Colours::white.withAlpha(0.8f),
                   juce::Colours::white),
      previewButton("Preview", juce::Colours::white.withAlpha(0.6f), juce::Colours::white.withAlpha(0.8f),
                    juce::Colours::white),
      cellFont("Lato", 13.0f, juce::Font::plain)
{
    // The flags leave the button's size alone, keep the icon's proportions and draw no shadow;
    // resized() sets the bounds.
    reloadButton.setShape(iconFactory.createPath("reload"), false, true, false);
    previewButton.setShape(iconFactory.createPath("preview"), false, true, false);
    reloadButton.addListener(this);
    previewButton.addListener(this);

    // the reload button is laid out but never shown
    addAndMakeVisible(previewButton);

    if (auto* mc = getMainController())
        expansionHandler = mc->getExpansionHandlerIfAlive();

    if (auto* handler = expansionHandler.get())
        handler->addListener(this);

    addAndMakeVisible(table);
    table.setModel(this);

    auto& header = table.getHeader();
    header.setLookAndFeel(&headerLookAndFeel);
    header.setSize(getWidth(), 22);

    table.setColour(juce::ListBox::outlineColourId, juce::Colour(0xff808080));
    table.setColour(juce::ListBox::backgroundColourId, juce::Colour(0xff3d3d3d));
    table.setOutlineThickness(0);
    table.getViewport()->setScrollBarsShown(true, false, false, false);

    // The ids run from 1, and paintCell() subtracts 1 to find the text, so their order must match
    // that of getEntryTextData().
    header.addColumn("File Name", 1, 60, 30);
    header.addColumn("Size", 2, 50, 30);
    header.addColumn("References", 3, 50, 30);

    // Comes last, since it refreshes a table that needs its model and columns by then.
    attachToCurrentPool();
}

template <typename DataType>
ExternalFileTableBase<DataType>::~ExternalFileTableBase()
{
    // held weakly: the controller may have gone before its interface
    if (auto* handler = expansionHandler.get())
        handler->removeListener(this);

    if (auto* p = pool.get())
        p->removeListener(this);

    // JUCE expects a look and feel to have no users left when it is destroyed, and the table must
    // not call a model that is being torn down.
    table.getHeader().setLookAndFeel(nullptr);
    table.setModel(nullptr);
}

template <typename DataType>
void ExternalFileTableBase<DataType>::attachToCurrentPool()
{
    // Leaving the old pool before choosing another keeps the panel from getting messages of a pool
    // it no longer shows.
    if (auto* old = pool.get())
        old->removeListener(this);

    pool = nullptr;

    if (auto* mc = getMainController())
    {
        PoolCollection* collection = nullptr;

        if (auto* handler = expansionHandler.get())
            if (auto* e = handler->getCurrentExpansion())
                collection = e->getPoolCollection();

        // Reached without a current expansion, and also when the expansion has no pools of its
        // own.
        if (collection == nullptr)
            collection = mc->getSampleManager().getProjectHandler().getPoolCollection();

        if (collection != nullptr)
            pool = externalfiletable_detail::getPoolOfType<DataType>(*collection);
    }

    if (auto* p = pool.get())
        p->addListener(this);

    table.updateContent();
}

template <typename DataType>
void ExternalFileTableBase<DataType>::refreshContent()
{
    table.updateContent();
    // The strip with the statistics is painted by the panel itself, so updating the table alone
    // would leave it stale.
    repaint();
}

template <typename DataType>
std::vector<typename ExternalFileTableBase<DataType>::MenuEntry> ExternalFileTableBase<DataType>::getRowMenuEntries()
{
    // Each id needs a case in performRowMenuAction() and must not be 0, which JUCE reports when a
    // menu is dismissed.
    return {{PropertiesItem, "Properties"},
            {ShowInExplorerItem, "Show in Explorer"},
            {ReloadFileItem, "Reload File"},
            {LoadAllFilesItem, "Load all " + PoolHelpers::getPoolName<DataType>().toString() + " into pool"}};
}

template <typename DataType>
std::unique_ptr<typename ExternalFileTableBase<DataType>::PreviewComponent>
ExternalFileTableBase<DataType>::createPreviewForRow(int row) const
{
    auto* p = pool.get();

    // Gives null for a missing pool or a row outside the loaded entries, so callers have to be
    // ready for it.
    if (p == nullptr || !juce::isPositiveAndBelow(row, p->getNumLoadedFiles()))
        return nullptr;

    const auto handle = p->getWeakReferenceToItem(p->getReference(row));
    return std::make_unique<PreviewComponent>(handle.get());
}

template <typename DataType>
void ExternalFileTableBase<DataType>::performRowMenuAction(int resultId, int row)
{
    auto* p = pool.get();

    if (p == nullptr || !juce::isPositiveAndBelow(row, p->getNumLoadedFiles()))
        return;

    // A copy, so it stays usable while a reload changes the pool's entries.
    const auto ref = p->getReference(row);

    switch (resultId)
    {
    case PropertiesItem:
    {
        auto preview = createPreviewForRow(row);
        // The box gets no parent component, so the row's area is moved from table to screen
        // coordinates. The preview cannot be null here, as the row has passed the same test above.
        const auto area = table.getRowPosition(row, true) + table.getScreenPosition();
        juce::CallOutBox::launchAsynchronously(std::move(preview), area, nullptr);
        break;
    }
    case ShowInExplorerItem:
        Platform::revealToUser(ref.getFile());
        break;
    case ReloadFileItem:
        p->loadFromReference(ref, ReloadWeak);
        break;
    case LoadAllFilesItem:
        p->loadAllFilesFromProjectFolder();
        break;
    default:
        break;
    }
}

template <typename DataType>
int ExternalFileTableBase<DataType>::getNumRows()
{
    auto* p = pool.get();
    // Just the loaded files are counted, so loading all files from the menu can make the table
    // longer.
    return p != nullptr ? p->getNumLoadedFiles() : 0;
}

template <typename DataType>
void ExternalFileTableBase<DataType>::paintRowBackground(juce::Graphics& g, int rowNumber, int, int, bool rowIsSelected)
{
    if (rowNumber % 2 == 1)
        g.fillAll(juce::Colour(0x0dffffff));

    if (rowIsSelected)
        g.fillAll(juce::Colour(0x44000000));
}

template <typename DataType>
void ExternalFileTableBase<DataType>::paintCell(juce::Graphics& g, int rowNumber, int columnId, int width, int height,
                                                bool)
{
    auto* p = pool.get();
    // Reading past the end of a StringArray gives an empty string, so a missing pool or a short
    // list paints a blank cell.
    const auto texts = p != nullptr ? p->getEntryTextData(rowNumber) : juce::StringArray();

    g.setColour(juce::Colour(0xccffffff));
    g.setFont(cellFont);
    g.drawText(texts[columnId - 1], 2, 0, width - 4, height, juce::Justification::centredLeft, true);
}

template <typename DataType>
void ExternalFileTableBase<DataType>::cellClicked(int rowNumber, int, const juce::MouseEvent& e)
{
    if (!e.mods.isPopupMenu() || pool.get() == nullptr)
        return;

    juce::PopupMenu menu;
    menu.setLookAndFeel(&menuLookAndFeel);

    for (const auto& item : getRowMenuEntries())
        menu.addItem(item.id, item.text);

    // attached to the panel, so the menu closes when the panel goes
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this).withMousePosition(),
                       createRowMenuCallback(rowNumber));
}

template <typename DataType>
std::function<void(int)> ExternalFileTableBase<DataType>::createRowMenuCallback(int row)
{
    // The menu closes later: by then the panel may be gone, another pool may
    // be attached, or the entry may have moved to another row.
    juce::Component::SafePointer<ExternalFileTableBase> safeThis(this);
    juce::WeakReference<PoolType> clickedPool(pool.get());
    // The reference is remembered rather than the row number, because rows shift when entries come
    // and go.
    const auto clicked = pool.get() != nullptr ? pool->getReference(row) : PoolReference();

    return [safeThis, clickedPool, clicked](int result)
    {
        auto* p = clickedPool.get();

        // Result 0 means the menu was dismissed. The panel is tested before getPool() is called on
        // it, and a pool that has been swapped since the click cancels the action.
        if (result == 0 || safeThis == nullptr || p == nullptr || p != safeThis->getPool())
            return;

        // Looks the entry up again: if it was clicked in row 3 and one before it has gone, it is
        // found in row 2 and the action runs there. If it has left the pool, nothing happens.
        for (int i = 0; i < p->getNumLoadedFiles(); ++i)
        {
            if (p->getReference(i) == clicked)
            {
                safeThis->performRowMenuAction(result, i);
                return;
            }
        }
    };
}

template <typename DataType>
void ExternalFileTableBase<DataType>::cellDoubleClicked(int rowNumber, int, const juce::MouseEvent&)
{
    auto* p = pool.get();
    auto* mc = getMainController();

    if (p == nullptr || mc == nullptr)
        return;

    // The search accepts null, so having no active editor simply ends the double click without
    // inserting anything.
    auto* editor = externalfiletable_detail::findTextInsertTarget(mc->getLastActiveEditor());

    if (editor == nullptr)
        return;

    const auto ref = p->getReference(rowNumber);

    if (ref.isValid())
        editor->insertTextAtCaret(ref.getReferenceString());
}

template <typename DataType>
juce::var ExternalFileTableBase<DataType>::getDragSourceDescription(const juce::SparseSet<int>& rows)
{
    auto* p = pool.get();

    // JUCE starts no drag for a void description.
    if (p == nullptr || rows.isEmpty())
        return {};

    return p->getReference(rows[0]).createValue();
}

template <typename DataType>
juce::Rectangle<int> ExternalFileTableBase<DataType>::getFreeArea() const
{
    // the panel covers the whole tile, title bar included
    auto* tile = getParentShell();
    return tile != nullptr ? tile->getContentBounds() : getLocalBounds();
}

template <typename DataType>
void ExternalFileTableBase<DataType>::paint(juce::Graphics& g)
{
    auto* p = pool.get();

    if (p == nullptr)
        return;

    const auto area = getFreeArea();
    // Has to match the height used in resized(), which places the table directly below this strip.
    const int s = std::min(area.getHeight(), externalfiletable_detail::statisticsStripHeight);
    const auto strip = area.withHeight(s);

    g.setColour(juce::Colour(0xb2ffffff));
    g.setFont(juce::Font("Lato", 14.0f, juce::Font::bold));
    g.drawText(p->getStatistics(), strip.getX() + 4, strip.getY() + 4, std::max(0, strip.getWidth() - 8),
               std::max(0, s - 8), juce::Justification::left, true);
}

template <typename DataType>
void ExternalFileTableBase<DataType>::resized()
{
    auto area = getFreeArea();
    const int s = std::min(area.getHeight(), externalfiletable_detail::statisticsStripHeight);
    // Buttons are placed from the right inside a margin of 4. For an area 300 wide starting at x =
    // 0, g1 is 292 and the preview button sits at x = 268; g2 is then 264 and the reload button
    // sits at 240. In a narrow panel the preview button takes the space first, and the other may
    // shrink to 0.
    const int g1 = std::max(0, area.getWidth() - 8);
    const int previewW = std::min(g1, 28);
    const int buttonH = std::max(0, s - 8);

    previewButton.setBounds(area.getX() + 4 + g1 - previewW, area.getY() + 4, previewW, buttonH);

    const int g2 = g1 - previewW;
    const int reloadW = std::min(g2, 28);
    reloadButton.setBounds(area.getX() + 4 + g2 - reloadW, area.getY() + 4, reloadW, buttonH);

    // Called after the buttons are placed, because it changes the area they are measured from.
    area.removeFromTop(s);
    table.setBounds(area);

    auto& header = table.getHeader();
    // The name column takes what the two fixed ones leave: 200 of a width of 300. In a very narrow
    // panel JUCE holds it at the minimum of 30 given in the constructor.
    header.setColumnWidth(1, getWidth() - 100);
    header.setColumnWidth(2, 50);
    header.setColumnWidth(3, 50);
}

// The member bodies live in this source file, so other code can link only against the types
// instantiated here. A new data type needs a line here, a getPreviewImage() overload and a branch
// in getPoolOfType().
template class ExternalFileTableBase<juce::AudioSampleBuffer>;
template class ExternalFileTableBase<juce::Image>;
template class ExternalFileTableBase<juce::ValueTree>;
template class ExternalFileTableBase<SharedFileReference<juce::MidiFile>>;

} // namespace runa
