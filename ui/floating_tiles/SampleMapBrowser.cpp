/*
 * Shows sample maps in columns, where a click on a row fills the next column and sends the row's
 * ID to a script. fromDynamicObject() stores the list and calls rebuild(), which turns it into a
 * tree and makes as many columns as the longest path has parts. Each column lists the children of
 * the node given to its setRoot(); the first gets the whole tree. A click passes through
 * itemClicked() to sendValueToScript(), which looks up the script component of the panel's own
 * tile or, inside a popup, of the popup's target.
 */
#include "ui/floating_tiles/SampleMapBrowser.h"

#include "modules/core/Processor.h"
#include "resources/dialogs/DialogUtilities.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "scripting/wrappers/ScriptContentComponent.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/floating_tiles/FloatingTilePopup.h"

namespace runa
{

namespace sample_map_browser_ids
{
const juce::Identifier columnData("ColumnData");
const juce::Identifier directory("Directory");
const juce::Identifier sampleMap("SampleMap");
const juce::Identifier name("Name");
const juce::Identifier id("ID");
const juce::Identifier columnsKey("Columns");
} // namespace sample_map_browser_ids

//==============================================================================
SampleMapBrowser::ColumnListBoxModel::ColumnListBoxModel(SampleMapBrowser* b, int index)
    : font(getCurrentBoldFont(14.0f)), browser(b), columnIndex(index)
{
}

int SampleMapBrowser::ColumnListBoxModel::getNumRows()
{
    return root.getNumChildren();
}

void SampleMapBrowser::ColumnListBoxModel::paintListBoxItem(int row, juce::Graphics& g, int width, int height,
                                                            bool selected)
{
    const auto child = root.getChild(row);

    if (!child.isValid())
        return;

    if (selected)
    {
        const juce::Rectangle<float> area(0.0f, 1.0f, (float)width, (float)(height - 2));
        g.setColour(highlightColour.withAlpha(0.3f));
        g.fillRect(area);
        g.setColour(juce::Colours::white.withAlpha(0.4f));
        g.drawRect(area, 1.0f);
    }

    g.setColour(juce::Colours::white);
    g.setFont(font.withHeight(16.0f));
    g.drawText(child.getProperty(sample_map_browser_ids::name).toString(), 10, 0, width - 20, height,
               juce::Justification::centredLeft, true);
}

void SampleMapBrowser::ColumnListBoxModel::listBoxItemClicked(int row, const juce::MouseEvent&)
{
    itemClicked(row);
}

void SampleMapBrowser::ColumnListBoxModel::itemClicked(int row)
{
    const auto child = root.getChild(row);

    if (!child.isValid() || browser == nullptr)
        return;

    // The last column has no next one and only sends its value. A node without children empties
    // the next column.
    if (auto* next = browser->getColumn(columnIndex + 1))
        next->setRoot(child);

    // A directory node has no ID, so a click on it sends a void value.
    browser->sendValueToScript(child.getProperty(sample_map_browser_ids::id));
}

//==============================================================================
SampleMapBrowser::Column::Column(SampleMapBrowser* browser, int index) : model(browser, index)
{
    listBox.setModel(&model);
    listBox.setColour(juce::ListBox::backgroundColourId, juce::Colours::white.withAlpha(0.15f));
    listBox.setRowHeight(30);
    // Lets the rows be dragged with the mouse as well as by touch to scroll.
    listBox.getViewport()->setScrollOnDragMode(juce::Viewport::ScrollOnDragMode::all);
    addAndMakeVisible(listBox);
}

SampleMapBrowser::Column::~Column()
{
    // Detached first, so the list cannot call the model while both are being destroyed.
    listBox.setModel(nullptr);
}

void SampleMapBrowser::Column::resized()
{
    listBox.setBounds(getLocalBounds());
}

void SampleMapBrowser::Column::setRoot(const juce::ValueTree& newRoot)
{
    model.root = newRoot;
    // Row numbers mean other entries under the new root, so the old selection is dropped. The
    // repaint is needed because the number of rows may stay the same while their names change.
    listBox.deselectAllRows();
    listBox.updateContent();
    listBox.repaint();
}

//==============================================================================
SampleMapBrowser::SampleMapBrowser(FloatingTile* parent) : FloatingTileContent(parent)
{
    if (parent != nullptr)
        if (auto* content = parent->findParentComponentOfClass<ScriptContentComponent>())
            scriptProcessor = dynamic_cast<Processor*>(content->getScriptProcessor());

    setStyleColour(bgColour, juce::Colours::black.withAlpha(0.97f));
    setStyleColour(itemColour1, juce::Colour(0xff90ffb1));
}

SampleMapBrowser::~SampleMapBrowser() = default;

juce::var SampleMapBrowser::toDynamicObject() const
{
    auto object = FloatingTileContent::toDynamicObject();
    storePropertyInObject(object, SamplerId, samplerId, getDefaultProperty(SamplerId));

    if (!sampleList.isEmpty())
        storePropertyInObject(object, SampleList, juce::var(sampleList));

    return object;
}

void SampleMapBrowser::fromDynamicObject(const juce::var& data)
{
    FloatingTileContent::fromDynamicObject(data);

    samplerId = getPropertyWithDefault(data, SamplerId).toString();
    // Cleared first, so data without a list array does not keep the former entries.
    sampleList.clear();

    if (const auto list = getPropertyWithDefault(data, SampleList); list.isArray())
        sampleList = *list.getArray();

    try
    {
        rebuild();
    }
    catch (const juce::String&)
    {
        // data the panel cannot show leaves it empty
        columns.clear();
        columnData = juce::ValueTree(sample_map_browser_ids::columnData);
        numColumns = 0;
    }
}

juce::var SampleMapBrowser::getDefaultProperty(int index) const
{
    switch (index)
    {
    case SamplerId:
        return juce::var("");
    case SampleList:
        return juce::var(juce::Array<juce::var>());
    default:
        return FloatingTileContent::getDefaultProperty(index);
    }
}

juce::Identifier SampleMapBrowser::getDefaultablePropertyId(int index) const
{
    switch (index)
    {
    case SamplerId:
        return "SamplerId";
    case SampleList:
        return "SampleList";
    default:
        return index < numBaseProperties ? FloatingTileContent::getDefaultablePropertyId(index) : juce::Identifier();
    }
}

void SampleMapBrowser::addPath(const juce::StringArray& names, const juce::String& id)
{
    using namespace sample_map_browser_ids;
    // ValueTree handles share their node: appending through node changes columnData, while
    // assigning to node only moves the handle one level down.
    auto node = columnData;

    for (int i = 0; i < names.size(); ++i)
    {
        const auto& n = names[i];
        auto existing = node.getChildWithProperty(name, n);

        // Paths with a common start share their directories: after Keys, Grand the path Keys,
        // Upright reuses Keys and adds only Upright. A path given twice adds nothing, and the
        // first ID stays.
        if (existing.isValid())
        {
            node = existing;
            continue;
        }

        const bool last = i == names.size() - 1;
        juce::ValueTree child(last ? sampleMap : directory);

        if (last)
            child.setProperty(sample_map_browser_ids::id, id, nullptr);

        child.setProperty(name, n, nullptr);
        node.appendChild(child, nullptr);
        node = child;
    }
}

void SampleMapBrowser::rebuild()
{
    using namespace sample_map_browser_ids;

    columns.clear();
    columnData = juce::ValueTree(sample_map_browser_ids::columnData);
    numColumns = 0;

    for (const auto& entry : sampleList)
    {
        // A plain string is one row of the first column, and its text serves as both name and ID.
        if (entry.isString())
        {
            const auto text = entry.toString();
            juce::ValueTree child(text.isEmpty() ? directory : sampleMap);

            if (text.isNotEmpty())
                child.setProperty(id, text, nullptr);

            child.setProperty(name, text, nullptr);
            columnData.appendChild(child, nullptr);
            numColumns = juce::jmax(numColumns, 1);
        }
        else if (entry.isObject())
        {
            const auto path = entry[columnsKey];
            const auto entryId = entry[id];

            // fromDynamicObject() catches this juce::String and empties the panel; another caller
            // of rebuild() has to catch it too. The columns are made after the loop, so none
            // exists yet.
            if (!path.isArray() || !entryId.isString())
                throw juce::String("Invalid sample map browser data");

            juce::StringArray names;

            for (const auto& n : *path.getArray())
                names.add(n.toString());

            // Paths may differ in length: one of two parts and one of three give three columns.
            numColumns = juce::jmax(numColumns, names.size());
            addPath(names, entryId.toString());
        }
    }

    for (int i = 0; i < numColumns; ++i)
        addAndMakeVisible(columns.add(new Column(this, i)));

    // Only the first column is filled here; the others get their rows from clicks.
    if (auto* first = columns.getFirst())
        first->setRoot(columnData);

    resized();
}

void SampleMapBrowser::resized()
{
    const int n = columns.size();

    if (n == 0)
        return;

    // Whole pixels only: a width of 400 with three columns gives 133 each, so they start at x 3,
    // 136 and 269, are 127 wide, and one pixel is left over.
    const int w = getWidth() / n;

    for (int i = 0; i < n; ++i)
        columns[i]->setBounds(3 + i * w, 3, juce::jmax(0, w - 6), juce::jmax(0, getHeight() - 6));
}

void SampleMapBrowser::sendValueToScript(const juce::var& value)
{

    const auto send = [&value](ScriptContentComponent* content, const juce::Component* widget)
    {
        auto* sc = content != nullptr ? content->scriptComponentOf(widget) : nullptr;
        auto* p = content != nullptr ? content->getScriptProcessor() : nullptr;

        if (sc == nullptr || p == nullptr)
            return;

        // The value is set before the callback runs, so the component has already been given it
        // when the script reacts.
        sc->setValue(value);
        p->controlCallback(sc, value);
    };

    // Inside a popup the target stands for the panel, and the search ends here even without a
    // target.
    if (auto* popup = findParentComponentOfClass<FloatingTilePopup>())
    {
        auto* target = popup->getTarget();

        if (target != nullptr)
            send(target->findParentComponentOfClass<ScriptContentComponent>(), target);

        return;
    }

    // the processor is looked up again when the tile joined its interface after
    // the panel was made
    if (scriptProcessor == nullptr)
        if (auto* content = findParentComponentOfClass<ScriptContentComponent>())
            scriptProcessor = dynamic_cast<Processor*>(content->getScriptProcessor());

    auto* withContent = dynamic_cast<ProcessorWithScriptingContent*>(scriptProcessor.get());

    if (withContent == nullptr || withContent->getScriptingContent() == nullptr)
        return;

    // The check above only decides whether to send at all; send() takes the processor to call from
    // the enclosing interface.
    send(findParentComponentOfClass<ScriptContentComponent>(), getParentShell());
}

} // namespace runa
