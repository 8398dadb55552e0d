/*
 * Puts a text editor, a code map and a fold map over one document and lays them out from the
 * toggle states of two buttons, which resized() reads back. loadSettings() remembers the settings
 * file and applies its values; saveSetting() rereads that file, changes one key, writes it back
 * and passes the value to applySetting(). A button click ends in buttonClicked(), which settles
 * the toggles, lays out and then moves the focus. The shortcut takes the same path with
 * shortcutInProgress set, which changes both the toggling and the layout.
 */
#include "editors/code/FullEditor.h"

#include "core/gui/TopLevelWindowWithKeyMappings.h"
#include "core/util/StoredNumber.h"
#include "scripting/interpreter/JsonReader.h"

namespace mcl
{

namespace
{

const juce::Identifier lineBreaksId("LineBreaks"), mapWidthId("MapWidth"), enableMapId("EnableMap"),
    enableHoverId("EnableHover"), autoAutocompleteId("AutoAutocomplete"), showStickyLinesId("ShowStickyLines");

constexpr juce::int64 maxSettingsFileSize = 1 << 20;

/** The settings file's object, or an empty value for a missing, oversized,
    non-UTF-8 or unreadable file. */
juce::var readSettings(const juce::File& file)
{
    if (!file.existsAsFile() || file.getSize() > maxSettingsFileSize)
        return {};

    juce::MemoryBlock data;

    if (!file.loadFileAsData(data))
        return {};

    if (!juce::CharPointer_UTF8::isValidString(static_cast<const char*>(data.getData()), (int)data.getSize()))
        return {};

    const auto text = juce::String::fromUTF8(static_cast<const char*>(data.getData()), (int)data.getSize());
    juce::var result;

    // The depth test comes first, so parse() is not reached with text nested deeper than 64
    // levels.
    if (runa::JsonReader::nestsDeeperThan(text, 64) || runa::JsonReader::parse(text, result).failed())
        return {};

    return result;
}

/** Written aside and moved over the file only once complete, so a failed write leaves the old file. */
void writeSettings(const juce::File& file, const juce::var& object)
{
    // A default File means there is no settings file; saveSetting() still applies the value in
    // memory.
    if (file == juce::File())
        return;

    const auto text = juce::JSON::toString(object, false, 15).replace("\r\n", "\n");
    juce::TemporaryFile temp(file);

    {
        // The block closes the stream before the move below, since Windows can't move a file that
        // is still open here.
        juce::FileOutputStream out(temp.getFile());

        if (!out.openedOk())
            return;

        out.writeText(text, false, false, "\n");
        // Flushing first brings buffered write errors into getStatus(); on an early return the
        // TemporaryFile destructor deletes the partial file.
        out.flush();

        if (out.getStatus().failed())
            return;
    }

    temp.overwriteTargetFileWithTemporary();
}

} // namespace

juce::Path FullEditor::Factory::createPath(const juce::String& name)
{
    juce::Path p;

    if (name == "goggles")
    {
        // two lenses on a bridge: the overview of the whole text
        juce::Path lines;
        lines.addEllipse(6.0f, 34.0f, 36.0f, 36.0f);
        lines.addEllipse(58.0f, 34.0f, 36.0f, 36.0f);
        lines.startNewSubPath(42.0f, 48.0f);
        lines.quadraticTo(50.0f, 40.0f, 58.0f, 48.0f);
        lines.startNewSubPath(6.0f, 50.0f);
        lines.lineTo(14.0f, 22.0f);
        lines.startNewSubPath(94.0f, 50.0f);
        lines.lineTo(86.0f, 22.0f);
        p = createOutline(lines, 8.0f);
    }
    else if (name == "toc")
    {
        // an indented outline
        p = createLineIcon({{10, 20, 90, 20}, {26, 40, 90, 40}, {26, 60, 90, 60}, {42, 80, 90, 80}}, 9.0f);
    }
    else
        return p;

    addId(name);
    return p;
}

FullEditor::WithDocument::WithDocument(juce::CodeDocument& codeDocument)
    : document(codeDocument), editor(std::make_unique<FullEditor>(document))
{
    addAndMakeVisible(*editor);
}

// the editor goes before the document it listens to
FullEditor::WithDocument::~WithDocument()
{
    editor.reset();
}

void FullEditor::installCreator()
{
    runa::TextInsertTarget::setFullEditorCreator([](juce::CodeDocument& d)
                                                 { return std::make_unique<WithDocument>(d); });
}

// The editor and both maps share one TextDocument, which must outlive them. The buttons'
// initialisers in the class use factory, so factory must stay declared before them.
FullEditor::FullEditor(TextDocument& document) : editor(document), codeMap(document), foldMap(document)
{
    for (auto* b : {&codeMapButton, &foldMapButton})
    {
        b->setToggleModeWithColourChange(true);
        b->offColour = juce::Colours::white.withAlpha(0.3f);
        b->refresh();
    }

    addAndMakeVisible(editor);
    addAndMakeVisible(foldMap);
    addAndMakeVisible(codeMap);
    addAndMakeVisible(codeMapButton);
    addAndMakeVisible(foldMapButton);
}

FullEditor::~FullEditor() = default;

void FullEditor::setLineBreaks(bool shouldBreak)
{
    if (editor.getLineBreaksEnabled() == shouldBreak)
        return;

    editor.setLineBreaksEnabled(shouldBreak);
}

void FullEditor::loadSettings(const juce::File& file)
{
    settingsFile = file;
    const auto settings = readSettings(file);
    auto get = [&](const juce::Identifier& id, const juce::var& defaultValue)
    { return settings.getDynamicObject() != nullptr && settings.hasProperty(id) ? settings[id] : defaultValue; };

    setLineBreaks((bool)get(lineBreaksId, true));
    mapWidth = runa::StoredNumber::toInt(get(mapWidthId, 150));

    const bool showMap = (bool)get(enableMapId, false);

    if (showMap != codeMapButton.getToggleState())
        codeMapButton.setToggleStateAndUpdateIcon(showMap);

    // Needed even when the button kept its state, because mapWidth may have changed.
    resized();

    codeMap.setHoverPreviewEnabled((bool)get(enableHoverId, true));
    editor.setAutoshowAutocomplete((bool)get(autoAutocompleteId, true));
    editor.setShowStickyLines((bool)get(showStickyLinesId, true));
}

// findParentComponentOfClass() starts at the caller's parent, so a FullEditor must pass a child of
// its own, as buttonClicked() does with editor.
void FullEditor::saveSetting(juce::Component* caller, const juce::Identifier& key, const juce::var& value)
{
    auto* fe = caller != nullptr ? caller->findParentComponentOfClass<FullEditor>() : nullptr;

    if (fe == nullptr)
        return;

    // Reading the file again keeps keys that were written after loadSettings().
    auto settings = readSettings(fe->settingsFile);

    if (settings.getDynamicObject() == nullptr)
        settings = juce::var(new juce::DynamicObject());

    settings.getDynamicObject()->setProperty(key, value);
    writeSettings(fe->settingsFile, settings);
    // The value is applied even if the file could not be written.
    fe->applySetting(key, value);
}

void FullEditor::applySetting(const juce::Identifier& key, const juce::var& value)
{
    if (key == mapWidthId)
    {
        mapWidth = runa::StoredNumber::toInt(value);
        resized();
    }
    else if (key == enableHoverId)
        codeMap.setHoverPreviewEnabled((bool)value);
    else if (key == autoAutocompleteId)
        editor.setAutoshowAutocomplete((bool)value);
    else if (key == showStickyLinesId)
    {
        editor.setShowStickyLines((bool)value);
        editor.refreshViewTransform();
    }
    else if (key == lineBreaksId)
        setLineBreaks((bool)value);
    else if (key == enableMapId)
    {
        codeMapButton.setToggleStateAndUpdateIcon((bool)value);
        resized();
    }
}

// 'r' with the command modifier is also the fixed fallback in keyPressed(), so change both
// together.
void FullEditor::initKeyPresses(juce::Component* root)
{
    using K = juce::KeyPress;
    const auto cmd = juce::ModifierKeys::commandModifier;
    runa::TopLevelWindowWithKeyMappings::addShortcut(root, "Code Editor", "show_fold_map", "Show Editor Fold Map",
                                                     K('r', cmd, 0));
    runa::TopLevelWindowWithKeyMappings::addShortcut(root, "Code Editor", "show_full_search", "Find all occurrences",
                                                     K('f', cmd | juce::ModifierKeys::shiftModifier, 'F'));

    if (root != nullptr)
        TextEditor::initKeyPresses(*root);
}

void FullEditor::setColourScheme(const juce::CodeEditorComponent::ColourScheme& scheme)
{
    const_cast<juce::CodeEditorComponent::ColourScheme&>(editor.getColourScheme()) = scheme;
}

juce::Array<int> FullEditor::getStickyLinesFor(int line) const
{
    juce::Array<int> lines;

    // ranges nest, so the containing items form one path down the tree
    for (auto* level = &foldMap.getItems(); level != nullptr;)
    {
        const juce::OwnedArray<FoldMap::Item>* next = nullptr;

        for (auto* i : *level)
        {
            if (i->range != nullptr && i->getLineRange().contains(line))
            {
                lines.add(i->getLineRange().getStart());
                next = &i->children;
                break;
            }
        }

        level = next;
    }

    return lines;
}

bool FullEditor::keyPressed(const juce::KeyPress& key)
{
    // If the enclosing window has a key for this command, that mapping decides; otherwise the
    // fixed key applies.
    const bool insideWindow = runa::TopLevelWindowWithKeyMappings::getFirstKeyPress(this, "show_fold_map").isValid();
    const bool matches = insideWindow ? runa::TopLevelWindowWithKeyMappings::matches(this, key, "show_fold_map")
                                      : key == juce::KeyPress('r', juce::ModifierKeys::commandModifier, 0);

    if (!matches)
        return false;

    // buttonClicked() and resized() read this flag, so the notification below has to be
    // synchronous: a queued one would arrive after the flag was reset.
    const juce::ScopedValueSetter<bool> svs(shortcutInProgress, true);
    foldMapButton.setToggleState(!foldMapButton.getToggleState(), juce::sendNotificationSync);
    foldMapButton.refresh();
    return true;
}

void FullEditor::buttonClicked(juce::Button* b)
{
    if (b == &foldMapButton && !shortcutInProgress && codeMapButton.getToggleState())
        codeMapButton.setToggleStateAndUpdateIcon(false);

    if (b == &codeMapButton)
    {
        saveSetting(&editor, enableMapId, codeMapButton.getToggleState());

        if (foldMapButton.getToggleState())
            foldMapButton.setToggleStateAndUpdateIcon(false);
    }

    resized();
    focusAfterClick();

    if (foldMapButton.getToggleState())
        foldMap.rebuild();
}

void FullEditor::focusAfterClick()
{
    // The call runs later from the message loop, by which time the editor may be deleted or
    // hidden. The focus target is also chosen then, from the toggle state at that moment.
    juce::Component::SafePointer<FullEditor> self(this);

    juce::MessageManager::callAsync(
        [self]
        {
            if (self == nullptr || !self->isShowing())
                return;

            if (self->foldMapButton.getToggleState())
                self->foldMap.grabKeyboardFocus();
            else
                self->editor.grabKeyboardFocus();
        });
}

void FullEditor::resized()
{
    const bool showCodeMap = codeMapButton.getToggleState();
    const bool showFoldMap = foldMapButton.getToggleState();

    codeMap.setVisible(showCodeMap);
    foldMap.setVisible(showFoldMap);
    editor.getVerticalScrollBar().setVisible(!showCodeMap);
    codeMap.deleteHoverPreview();

    auto b = getLocalBounds();

    // With 1000 pixels and a mapWidth of 150 the code map gets 850 to 1000; a fold map with a best
    // width of 200 then gets 650 to 850.
    if (showCodeMap)
        codeMap.setBounds(b.removeFromRight(juce::jmin(mapWidth, b.getWidth())));

    if (showFoldMap)
    {
        const auto before = b;
        foldMap.setBounds(b.removeFromRight(juce::jmin(b.getWidth(), foldMap.getBestWidth())));

        // For the shortcut the text keeps the width it had before, 0 to 850 in that case, and the
        // fold map lies over it; after a click the text ends at 650.
        if (shortcutInProgress)
            b = before;
    }

    editor.setBounds(b);

    const auto local = getLocalBounds();
    // The buttons sit left of an 18-pixel strip, in cells of up to 32 pixels with a 4-pixel
    // margin. At 600 by 400, r is 582 and the buttons start at x = 554 and 522, both 24 wide. At a
    // width of 60, c2 shrinks to 10 and its button to 2.
    const int r = local.getRight() - juce::jmin(local.getWidth(), 18);
    const int h = juce::jmin(32, local.getHeight());
    const int c1 = juce::jmax(0, juce::jmin(h, r - local.getX()));
    const int c2 = juce::jmax(0, juce::jmin(h, r - local.getX() - c1));
    const int top = local.getY();

    codeMapButton.setBounds(r - c1 + 4, top + 4, juce::jmax(0, c1 - 8), juce::jmax(0, h - 8));
    foldMapButton.setBounds(r - c1 - c2 + 4, top + 4, juce::jmax(0, c2 - 8), juce::jmax(0, h - 8));

    // The buttons overlap the editor and maps, so they go on top; false leaves the keyboard focus
    // alone.
    codeMapButton.toFront(false);
    foldMapButton.toFront(false);
}

void FullEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff282829));
}

} // namespace mcl
