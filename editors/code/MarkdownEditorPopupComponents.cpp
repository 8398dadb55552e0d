/*
 * Builds the markdown that the editor panel's insert popups add at the caret. A popup fills the
 * shared property panel with rows for its own values; on a click the base class asks the subclass
 * for its text, hands that to the editor, asks for the focus to return there and closes the popup.
 * The image popup may also copy a picture into the documentation folder while it builds its text.
 * Rows are added only when a preview is there, because the root folder, the current link and the
 * icon factories come from it.
 */
#include "editors/code/MarkdownEditorPopupComponents.h"

#include "core/gui/TextInsertTarget.h"
#include "core/util/StoredNumber.h"
#include "editors/code/MarkdownEditorPanel.h"
#include "markdown/MarkdownLink.h"
#include "markdown/MarkdownParser.h"
#include "markdown/MarkdownPreview.h"

#include "ui/floating_tiles/FloatingTilePopup.h"
#include <functional>

namespace runa
{
namespace MarkdownEditorPopupComponents
{
namespace
{

// Tries the component itself, then its direct children but nothing deeper, and takes the first
// match. The argument must not be null, as its children are read without a check; buttonClicked
// tests it first.
TextInsertTarget* findMarkdownCodeEditor(juce::Component* editorComponent)
{
    if (auto* t = dynamic_cast<TextInsertTarget*>(editorComponent))
        return t;

    for (auto* c : editorComponent->getChildren())
        if (auto* t = dynamic_cast<TextInsertTarget*>(c))
            return t;

    return nullptr;
}

juce::PropertyComponent* createTextRow(juce::Value& v, const juce::String& name, int maxChars, bool multiLine)
{
    return new juce::TextPropertyComponent(v, name, maxChars, multiLine);
}

// The id is both the shown text and the stored value, so v ends up holding the string that
// IconSelector::refresh compares with getId(). The factories must not be null here.
juce::PropertyComponent* createFactoryChoice(juce::Value& v, const juce::String& name,
                                             const juce::Array<PathFactory*>& factories)
{
    juce::StringArray ids;
    juce::Array<juce::var> values;

    for (auto* f : factories)
    {
        ids.add(f->getId());
        values.add(f->getId());
    }

    return new juce::ChoicePropertyComponent(v, name, ids, values);
}

} // namespace

juce::Array<PathFactory*> findIconFactories(MarkdownPreview* preview)
{
    juce::Array<PathFactory*> result;

    if (preview == nullptr)
        return result;

    auto& parser = preview->getRenderer();

    for (int i = 0; i < parser.getNumImageProviders(); ++i)
        if (auto* p = dynamic_cast<MarkdownParser::GlobalPathProvider*>(parser.getImageProvider(i)))
        {
            auto& pool = p->getPool();
            // The lock covers only the copying of the pointers; callers use the list after it is
            // released.
            const juce::ScopedLock sl(pool.lock);

            for (auto* f : pool.factories)
                result.add(f);

            break;
        }

    return result;
}

Base::Base(MarkdownEditorPanel* panel) : parent(panel), insertButton("Insert at position")
{
    setLookAndFeel(&propertyLaf);

    insertButton.setLookAndFeel(&alertLaf);
    insertButton.setColour(juce::TextButton::textColourOnId, juce::Colours::white);

    addAndMakeVisible(propertyPanel);
    addAndMakeVisible(insertButton);
    insertButton.addListener(this);

    setWantsKeyboardFocus(true);
}

// The Component base class is destroyed after the propertyLaf member, so it has to let go of that
// look and feel here, while the object still exists.
Base::~Base()
{
    insertButton.removeListener(this);
    insertButton.setLookAndFeel(nullptr);
    setLookAndFeel(nullptr);
}

void Base::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff222222));

    g.setColour(juce::Colours::white);
    g.setFont(juce::Font(14.0f, juce::Font::bold));
    g.drawText(getTitle(), getLocalBounds().removeFromTop(20), juce::Justification::centred, true);
}

// The two strips of 20 pixels, button below and title above, are the 40 that the subclasses add to
// the content height in setSize. Change them together, or the rows no longer fit exactly.
void Base::resized()
{
    auto area = getLocalBounds();

    insertButton.setBounds(area.removeFromBottom(20));
    area.removeFromTop(20);
    propertyPanel.setBounds(area);
}

bool Base::keyPressed(const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::returnKey || code == juce::KeyPress::F5Key)
    {
        // The click is posted, not run here, so the popup is not deleted while its own key press
        // is still being handled.
        insertButton.triggerClick();
        return true;
    }

    return false;
}

void Base::buttonClicked(juce::Button*)
{
    // Fetched before anything else, since building the text can copy a file and needs the popup's
    // rows alive.
    const auto text = getTextToInsert();

    if (auto* editor = parent != nullptr ? parent->getEditor() : nullptr)
    {
        if (auto* codeEditor = findMarkdownCodeEditor(editor))
            codeEditor->insertTextAtCaret(text);

        // The focus is requested from a later message, once this handler has returned and the
        // popup has been told to close. The safe pointer covers an editor that is deleted before
        // that message arrives.
        juce::Component::SafePointer<juce::Component> toFocus(editor);
        juce::MessageManager::callAsync(
            [toFocus]()
            {
                if (auto* c = toFocus.getComponent())
                    c->grabKeyboardFocus();
            });
    }

    // Closing the popup deletes this component: nothing may follow.
    if (auto* popup = findParentComponentOfClass<FloatingTilePopup>())
        popup->detachAndClose();
}

// The row starts on a folder, not a file. If the user picks nothing, getCurrentFile() still names
// that folder, and ImageCreator::getTextToInsert rejects it with existsAsFile().
ImageCreator::FileDropper::FileDropper(const juce::File& startFolder)
    : juce::PropertyComponent("File", 32),
      fileComponent("File", startFolder, true, false, false, "*.png;*.PNG;*.jpg;*.JPG;*.gif;*.GIF;*.svg;*.SVG", {},
                    "Select image file")
{
    addAndMakeVisible(fileComponent);
}

void ImageCreator::FileDropper::resized()
{
    fileComponent.setBounds(getLookAndFeel().getPropertyComponentContentPosition(*this));
}

void ImageCreator::IconSelector::resized()
{
    content.setBounds(getLookAndFeel().getPropertyComponentContentPosition(*this));
}

ImageCreator::IconSelector::IconSelector(const juce::Value& factoryIdValue, juce::Array<PathFactory*> factoriesToUse)
    : juce::PropertyComponent("Icon", 120), factories(std::move(factoriesToUse))
{
    // Shares the source of the caller's value instead of copying its content, so a choice in the
    // "Icon Factory" row reaches valueChanged and refills the box.
    factoryId.referTo(factoryIdValue);
    factoryId.addListener(this);
    addAndMakeVisible(content);
}

ImageCreator::IconSelector::~IconSelector()
{
    factoryId.removeListener(this);
}

// An empty id leaves the box as it is. Otherwise the box is cleared and refilled, which also drops
// the chosen icon, so the image popup falls back to the picture file until an icon is picked
// again.
void ImageCreator::IconSelector::refresh()
{
    const auto id = factoryId.toString();

    if (id.isEmpty())
        return;

    for (auto* f : factories)
        if (f != nullptr && f->getId() == id)
            content.setFactory(f);

    auto& box = content.getIconBox();
    box.clear(juce::dontSendNotification);

    if (auto* f = content.getFactory())
    {
        // Item ids start at 1 because a combo box uses 0 for "nothing selected", which
        // getTextToInsert tests.
        int itemId = 1;

        for (const auto& name : f->getIds())
            box.addItem(name, itemId++);
    }
}

void ImageCreator::IconSelector::valueChanged(juce::Value&)
{
    refresh();
}

ImageCreator::ImageCreator(MarkdownEditorPanel* panel, MarkdownPreview* preview, juce::Array<PathFactory*> factories)
    : Base(panel)
{
    if (preview != nullptr)
    {
        hasPreview = true;
        root = preview->getRootDirectory();

        fileDropper = new FileDropper(root);
        iconSelector = new IconSelector(factoryId, factories);

        // The property panel takes ownership of the rows; fileDropper and iconSelector are plain
        // pointers into it and stay null without a preview. Clearing the panel would leave them
        // dangling.
        getPropertyPanel().addProperties({fileDropper, createTextRow(customName, "Custom file name", 255, false),
                                          createFactoryChoice(factoryId, "Icon Factory", factories), iconSelector});
    }

    setSize(300, getPropertyPanel().getTotalContentHeight() + 40);
}

juce::String ImageCreator::getTextToInsert()
{
    if (!hasPreview)
        return {};

    auto& icons = iconSelector->content.getIconBox();

    // A chosen icon wins over a picked file. Icon "play" with size "48px" gives
    // "/images/icon_play:48px" as the address, while "full" adds no size suffix.
    if (icons.getSelectedId() != 0)
    {
        const auto icon = icons.getText();
        const auto size = iconSelector->content.getSizeBox().getText();
        const auto suffix = size == "full" ? juce::String() : ":" + size;
        return "![" + icon + "](/images/icon_" + icon + suffix + ")";
    }

    auto f = fileDropper->fileComponent.getCurrentFile();

    if (!f.existsAsFile() || !root.isDirectory())
        return {};

    const auto customFolder = root.getChildFile("images/custom");

    // A picture already below images/custom is linked where it lies. Otherwise "photo.png" with
    // the custom name "logo" is copied to images/custom/logo.png, keeping its own extension, and
    // an existing file of that name is replaced. If any step fails, nothing is inserted.
    if (!f.isAChildOf(customFolder))
    {
        const auto name = customName.toString().trim();
        const auto target = customFolder.getChildFile(name.isEmpty() ? f.getFileName() : name + f.getFileExtension());

        // the custom name must stay a plain file name inside the folder
        if (!target.isAChildOf(customFolder) || !customFolder.createDirectory().wasOk() || !f.copyFileTo(target))
            return {};

        f = target;
    }

    return "![" + f.getFileNameWithoutExtension() + "](" +
           MarkdownLink::linkPathFor(f.getRelativePathFrom(root).replaceCharacter('\\', '/')) + ") ";
}

ImageCreator::IconSelector::Content::Content()
{
    addAndMakeVisible(iconBox);
    addAndMakeVisible(sizeBox);

    // Preselecting the first size means that the size text is there even if the user never touches
    // this box. It needs no listener, since the size is read only when the link is built.
    sizeBox.addItemList({"32px", "48px", "64px", "full"}, 1);
    sizeBox.setSelectedId(1, juce::dontSendNotification);

    iconBox.addListener(this);
    iconBox.setTextWhenNothingSelected("Select a icon factory");
    iconBox.setTextWhenNoChoicesAvailable("Select a icon factory");
}

ImageCreator::IconSelector::Content::~Content()
{
    iconBox.removeListener(this);
}

void ImageCreator::IconSelector::Content::comboBoxChanged(juce::ComboBox* b)
{
    if (b != &iconBox || factory == nullptr)
        return;

    // The path is scaled into pathArea, which resized() has to set beforehand, and keeps its
    // proportions.
    path = factory->createPath(iconBox.getText());
    path.scaleToFit(pathArea.getX(), pathArea.getY(), pathArea.getWidth(), pathArea.getHeight(), true);
    repaint();
}

void ImageCreator::IconSelector::Content::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff333333));
    g.setColour(juce::Colour(0xffffffff));
    g.fillPath(path);
}

void ImageCreator::IconSelector::Content::resized()
{
    // At a height of 120 the two boxes take 48 and leave 72, so the icon area is 62 high after its
    // margins. The limits keep a small component from giving negative sizes: at 30 the boxes get
    // 24 and 6, and the area's height is 0.
    auto b = getLocalBounds();
    iconBox.setBounds(b.removeFromTop(juce::jmin(b.getHeight(), 24)));
    sizeBox.setBounds(b.removeFromTop(juce::jmin(b.getHeight(), 24)));

    const auto rest = b.toFloat();
    pathArea = {rest.getX() + 5.0f, rest.getY() + 5.0f, juce::jmax(0.0f, rest.getWidth() - 10.0f),
                juce::jmax(0.0f, rest.getHeight() - 10.0f)};
}

LinkCreator::LinkCreator(MarkdownEditorPanel* panel) : Base(panel)
{
    // findPreview() may connect a preview as a side effect, so getPreview() is read only after it
    // has returned true.
    if (panel != nullptr && panel->findPreview())
    {
        auto* preview = panel->getPreview();
        linkUrl = preview->getCurrentLink().toString(MarkdownLink::Format::Full);

        if (const auto clip = juce::SystemClipboard::getTextFromClipboard(); clip.isNotEmpty())
            linkUrl = clip;

        juce::String name;

        auto& doc = panel->getTextDocument();

        // Only the first selection is used; when its text is empty, the page's title keyword is
        // tried next.
        if (doc.getNumSelections() > 0)
            name = doc.getSelectionContent(doc.getSelection(0));

        if (name.isEmpty())
            name = preview->getRenderer().getHeader().getTitleKeyword();

        linkName = name.isEmpty() ? juce::String("Link") : name;

        getPropertyPanel().addProperties(
            {createTextRow(linkName, "Link Name", 255, false), createTextRow(linkUrl, "Link URL", 1024, false)});
    }

    setSize(500, getPropertyPanel().getTotalContentHeight() + 40);
}

juce::String LinkCreator::getTextToInsert()
{
    return "[" + linkName.toString() + "](" + linkUrl.toString() + ")";
}

TableCreator::TableCreator(MarkdownEditorPanel* panel) : Base(panel)
{
    if (panel != nullptr && panel->findPreview())
        getPropertyPanel().addProperties(
            {createTextRow(columns, "Columns", 1024, true), createTextRow(numRows, "Number of rows", 2, false),
             createFactoryChoice(factoryId, "Icon table", findIconFactories(panel->getPreview()))});

    setSize(300, getPropertyPanel().getTotalContentHeight() + 40);
}

juce::String TableCreator::getTextToInsert()
{
    // what a table of an icon factory holds is open, so it inserts nothing
    if (factoryId.toString().isNotEmpty())
        return {};

    auto names = juce::StringArray::fromLines(columns.toString());
    // With false, only truly empty lines go; a line of blanks stays and becomes a column with a
    // blank title.
    names.removeEmptyStrings(false);

    if (names.isEmpty())
        return {};

    // The limit of 99 matches the two characters that the row accepts. Zero rows still give the
    // header and the separator line.
    const auto rows = juce::jlimit(0, 99, StoredNumber::toInt(numRows.toString()));
    // Calls the cell function once for each column, so the header, separator and body lines have
    // the same number of cells. Columns "Name" and "Unit" with 2 rows give "| Name | Unit |", "|
    // --- | --- |" and twice "| cell | cell |".
    const auto line = [&](const std::function<juce::String(const juce::String&)>& cell)
    {
        juce::String l = "|";

        for (const auto& n : names)
            l << cell(n) << "|";

        return l + "\n";
    };

    auto text = line([](const juce::String& n) { return " " + n.trim() + " "; });
    text << line([](const juce::String&) { return juce::String(" --- "); });

    for (int i = 0; i < rows; ++i)
        text << line([](const juce::String&) { return juce::String(" cell "); });

    return text;
}

} // namespace MarkdownEditorPopupComponents
} // namespace runa
