/*
 * Shows completion rows for the token at the editor's caret, with an information box above the
 * list. rebuildRows() collects candidates from typed variables, live debug objects and the API
 * tree into allRows, which owns them; filterRows() then picks the matching ones into visibleRows,
 * which the list, the selection and the painting use. The editor forwards its keys to
 * handleEditorKeyPress(), which moves the selection, narrows the rows or asks the editor to close
 * the popup and insert text. The provider is read under the holder's compile lock, taken only by
 * trying, so a running compile never blocks the interface.
 */
#include "editors/script/AutoCompletePopup.h"

#include "core/gui/SafeAsyncCall.h"
#include "core/util/StoredNumber.h"
#include "frontend/GlobalTypefaces.h"

#include <algorithm>
#include <optional>

namespace runa
{
namespace
{

/** Objects nested deeper are not listed (an object may hold itself). */
constexpr int maximumPopupRowDepth = 10;

// Uses the application's bold typeface if one is loaded and otherwise asks for Lato by name.
// popupRegularFont() does the same for plain text.
juce::Font popupBoldFont(float height)
{
    if (auto t = GlobalTypefaces::globalBoldTypeface())
        return juce::Font(t).withHeight(height);

    return juce::Font("Lato", height, juce::Font::bold);
}

juce::Font popupRegularFont(float height)
{
    if (auto t = GlobalTypefaces::globalRegularTypeface())
        return juce::Font(t).withHeight(height);

    return juce::Font("Lato", height, juce::Font::plain);
}

juce::Font popupCodeFont(float height)
{
    return juce::Font("Consolas", height, juce::Font::plain);
}

// True only without modifiers, so combinations such as shift and an arrow key are not taken for
// popup navigation and stay with the editor.
bool isPlainPopupKey(const juce::KeyPress& k, int code)
{
    const auto m = k.getModifiers();
    return k.getKeyCode() == code && !m.isShiftDown() && !m.isCommandDown() && !m.isCtrlDown() && !m.isAltDown();
}

// Without a provider the result is white and the letter U. Painting uses this fallback while a
// compile holds the lock. The letter is written only if the caller passes a place for it.
juce::Colour popupTypeColour(ApiProviderBase* provider, int type, char* letter = nullptr)
{
    juce::Colour c = juce::Colours::white;
    char l = 'U';

    if (provider != nullptr)
        provider->getTypeColourAndLetter(type, c, l);

    if (letter != nullptr)
        *letter = l;

    return c;
}

} // namespace

// Only layout settings are made here. They add no attributes, so InfoBox::setInfo() can still
// recognise a row without help text by its attribute count.
JavascriptCodeEditor::AutoCompletePopup::RowInfo::RowInfo()
{
    description.setJustification(juce::Justification::centredLeft);
    description.setWordWrap(juce::AttributedString::byWord);
}

//==============================================================================

void JavascriptCodeEditor::AutoCompletePopup::InfoBox::setInfo(RowInfo* row)
{
    currentInfo = row;

    if (row != nullptr)
    {
        // Rows with help text show it as it is. The others, typically plain values, get a line
        // made of their type and value.
        if (row->description.getNumAttributes() > 0)
            text = row->description;
        else
        {
            text = {};
            text.setJustification(juce::Justification::centredLeft);
            text.append("Type: ", popupBoldFont(14.0f), juce::Colours::black);
            text.append(row->typeText, popupCodeFont(14.0f), juce::Colours::black);
            text.append(" Value: ", popupBoldFont(14.0f), juce::Colours::black);
            text.append(row->valueText, popupCodeFont(14.0f), juce::Colours::black);
        }
    }

    repaint();
}

// Draws the type badge and the text of the current row. The row reference may have become null
// since setInfo(), in which case only the background is painted.
void JavascriptCodeEditor::AutoCompletePopup::InfoBox::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black.withAlpha(0.2f));

    auto* row = currentInfo.get();

    if (row == nullptr)
        return;

    ApiProviderBase* provider = nullptr;
    // Declared at function level so that the lock lasts until painting ends, as the provider is
    // used after the block that takes it. The optional allows the lock to be taken only if there
    // is a holder.
    std::optional<ReadWriteSpinLock::ScopedTryReadLock> readLock;

    if (auto* api = findParentComponentOfClass<AutoCompletePopup>())
    {
        if (auto* h = api->getHolder())
        {
            readLock.emplace(h->getCompileLock());
            provider = readLock->isLocked() ? api->getProviderBase() : nullptr;
        }
    }

    char letter = 'U';
    const auto colour = popupTypeColour(provider, row->type, &letter);
    // A 24 pixel square centred vertically: in a box 36 high it runs from y 6 to 30. The text
    // starts at x 37, to the right of it.
    const juce::Rectangle<float> square(5.0f, static_cast<float>(getHeight() / 2 - 12), 24.0f, 24.0f);

    g.setColour(colour);
    g.fillRoundedRectangle(square, 5.0f);
    g.setColour(juce::Colours::black.withAlpha(0.4f));
    g.drawRoundedRectangle(square, 5.0f, 1.0f);
    g.setColour(juce::Colours::white);
    g.setFont(popupBoldFont(14.0f));
    g.drawText(juce::String::charToString(letter), square, juce::Justification::centred);

    text.draw(g, juce::Rectangle<int>(37, 2, getWidth() - 37, getHeight() - 4).toFloat());
}

//==============================================================================

JavascriptCodeEditor::AutoCompletePopup::AutoCompletePopup(int size, JavascriptCodeEditor* e,
                                                           ApiProviderBase::Holder* h, const juce::String& input)
    : ApiComponentBase(nullptr), fontSize(size), editor(e)
{
    // A compile on another thread may call providerCleared() as soon as the
    // holder knows the popup: it registers once its members are made, and
    // the weak-reference master that call uses already exists.
    const juce::Component::SafePointer<AutoCompletePopup> self(this);
    juce::ignoreUnused(self);
    setHolder(h);

    listBox.setModel(this);
    listBox.setRowHeight(fontSize + 4);
    listBox.setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    listBox.getViewport()->setScrollBarThickness(8);
    listBox.getVerticalScrollBar().setColour(juce::ScrollBar::thumbColourId, juce::Colours::black.withAlpha(0.6f));
    listBox.getVerticalScrollBar().setColour(juce::ScrollBar::trackColourId, juce::Colours::black.withAlpha(0.4f));
    // Neither the list nor the popup takes the keyboard focus. Typing continues in the editor,
    // which passes its keys to handleEditorKeyPress().
    listBox.setWantsKeyboardFocus(false);

    addAndMakeVisible(infoBox);
    addAndMakeVisible(listBox);
    addChildComponent(helpButton);
    setWantsKeyboardFocus(false);

    // Comes last because filterRows() updates the list and sets the popup's size, which lays out
    // the child components.
    rebuildRows(input);
}

JavascriptCodeEditor::AutoCompletePopup::~AutoCompletePopup()
{
    // a compile may call providerCleared() while the members go
    setHolder(nullptr);
    listBox.setModel(nullptr);
}

std::unique_ptr<juce::ComponentTraverser> JavascriptCodeEditor::AutoCompletePopup::createKeyboardFocusTraverser()
{
    return std::make_unique<AllToTheEditorTraverser>(*this);
}

juce::ValueTree JavascriptCodeEditor::AutoCompletePopup::getApiTree() const
{
    if (auto* h = getHolder())
        return h->getScriptApiTree();

    return {};
}

// Null for an index out of range, including the -1 that stands for no selection, so callers can
// pass selectedIndex unchecked.
JavascriptCodeEditor::AutoCompletePopup::RowInfo*
JavascriptCodeEditor::AutoCompletePopup::getVisibleRow(int index) const
{
    if (index < 0 || index >= static_cast<int>(visibleRows.size()))
        return nullptr;

    return visibleRows[static_cast<size_t>(index)].get();
}

void JavascriptCodeEditor::AutoCompletePopup::providerCleared()
{
    // comes on the compiling thread: the rows go on the message thread
    SafeAsyncCall::callAsyncIfAlive(*this, [](AutoCompletePopup& p) { p.dropRows(); });
}

// Empties the popup without closing it. The list is told about the new row count and the
// information box lets go of its row, so neither refers to a deleted row.
void JavascriptCodeEditor::AutoCompletePopup::dropRows()
{
    visibleRows.clear();
    allRows.clear();
    selectedIndex = -1;
    listBox.updateContent();
    infoBox.setInfo(nullptr);
}

//==============================================================================

void JavascriptCodeEditor::AutoCompletePopup::rebuildRows(const juce::String& input)
{
    allRows.clear();
    visibleRows.clear();

    const auto tree = getApiTree();
    const ScriptTextAnalysis::TypedVariables noVariables;
    const auto& variables = editor != nullptr ? editor->typedVariables : noVariables;
    // Not empty if the input belongs to a variable with a known class. Such input is completed as
    // an object even before a dot is typed.
    const auto typedClass = ScriptTextAnalysis::getTypedVariableClass(variables, input);

    // Typed variables come from the editor and not from the provider, so they are listed even
    // while a compile is running. A class name that cannot be an identifier leaves the class id
    // empty.
    for (const auto& v : variables)
    {
        auto row = std::make_unique<RowInfo>();
        row->insertText = v.first;
        row->name = v.first;
        row->categoryText = "Template";
        row->valueText = v.second;
        row->classId = juce::Identifier::isValidIdentifier(v.second) ? juce::Identifier(v.second) : juce::Identifier();
        allRows.push_back(std::move(row));
    }

    // a compile replaces the provider under the write side: skip its rows then
    auto* h = getHolder();
    std::optional<ReadWriteSpinLock::ScopedTryReadLock> readLock;

    if (h != nullptr)
        readLock.emplace(h->getCompileLock());

    // The lock was tried but a compile holds it, so no provider rows are added. Without a holder
    // there is no lock and the other branches are still tested.
    if (readLock.has_value() && !readLock->isLocked())
    {
    }
    else if (input.containsChar('.') || typedClass.isNotEmpty())
        addObjectRows(input);
    else if (auto* provider = getProviderBase())
    {
        addRowsForAllDebugObjects();

        for (const auto& classNode : tree)
        {
            if (auto* object = provider->findDebugObject(classNode.getType().toString()))
                addMemberRows(object, classNode.getType().toString(), classNode);

            addApiRows(classNode, input, false);
        }
    }

    filterRows(input);
}

void JavascriptCodeEditor::AutoCompletePopup::addRowsForAllDebugObjects()
{
    if (auto* provider = getProviderBase())
        for (int i = 0; i < provider->getNumDebugRows(); ++i)
            addInformationRows(provider->getDebugRow(i));
}

// Adds a row for the entry and then, depth first, rows for its children, so a parent stands before
// its members. A hidden object is skipped together with everything below it. The path holds the
// objects between the root and this entry; the outermost call passes none and uses its own.
void JavascriptCodeEditor::AutoCompletePopup::addInformationRows(const DebugInformationBase::Ptr& info, int depth,
                                                                 std::vector<const void*>* path)
{
    if (info == nullptr || depth >= maximumPopupRowDepth)
        return;

    auto* object = info->debugObject();

    if (object != nullptr && object->hiddenFromCompletion())
        return;

    std::vector<const void*> ownPath;
    auto& p = path != nullptr ? *path : ownPath;

    // an object already on the path holds itself: list it once
    if (object != nullptr && std::find(p.begin(), p.end(), object) != p.end())
        return;

    auto row = std::make_unique<RowInfo>();
    row->categoryText = info->categoryText();
    row->type = info->kind();
    row->description = info->helpText();
    row->name = info->nameText();
    row->typeText = info->typeText();
    row->valueText = info->valueText();
    row->insertText = info->insertionText();
    allRows.push_back(std::move(row));

    if (!info->offersChildrenForCompletion())
        return;

    // The object stays on the path only while its children are visited. Removing it afterwards
    // lets the same object appear again in another branch, where it is no cycle. Entries without
    // an object push null, which the check above ignores.
    p.push_back(object);

    for (int i = 0; i < info->childCount(); ++i)
        addInformationRows(info->childAt(i), depth + 1, &p);

    p.pop_back();
}

// Tries three sources in order and stops at the first that applies: a live object of that name,
// the class of a typed variable, and an API class of that name. For "Synth.add" the name looked up
// is "Synth"; for "a.b.c" it is "a.b", since only the last dot separates the member.
void JavascriptCodeEditor::AutoCompletePopup::addObjectRows(const juce::String& input)
{
    const auto className = input.upToLastOccurrenceOf(".", false, true);
    const ScriptTextAnalysis::TypedVariables noVariables;
    const auto typedClass =
        ScriptTextAnalysis::getTypedVariableClass(editor != nullptr ? editor->typedVariables : noVariables, input);
    auto* provider = getProviderBase();

    if (provider == nullptr)
        return;

    const auto tree = getApiTree();

    if (auto* object = provider->findDebugObject(className))
    {
        addMemberRows(object, className, tree);
        return;
    }

    if (typedClass.isNotEmpty())
    {
        addApiRows(tree.getChildWithName(typedClass), input, true);
        return;
    }

    // An expression such as "a[0]" or "a.b" is no valid identifier and cannot name an API class,
    // so it is not looked up.
    const auto node =
        juce::Identifier::isValidIdentifier(className) ? tree.getChildWithName(className) : juce::ValueTree();

    // Only the part after the class name is passed on, because addApiRows() compares it with bare
    // method names: "Synth.add" is searched as "add".
    if (node.isValid())
        addApiRows(node, input.fromFirstOccurrenceOf(className + ".", false, false), false);
}

void JavascriptCodeEditor::AutoCompletePopup::addApiRows(const juce::ValueTree& classNode, const juce::String& input,
                                                         bool asTemplate)
{
    if (!classNode.isValid())
        return;

    for (const auto& method : classNode)
    {
        const auto name = method.getProperty("name").toString();

        // For a typed variable the input starts with the variable's name and not with a method
        // name, so every method is added here and filterRows() narrows them later. This comparison
        // is case sensitive, unlike the one in filterRows().
        if (!asTemplate && !name.contains(input))
            continue;

        auto row = std::make_unique<RowInfo>();
        row->classId = classNode.getType();
        row->description = createApiHelpText(method, juce::Colours::black, false);
        row->insertText = createInsertionCode(method, classNode.getType().toString());

        if (asTemplate && editor != nullptr)
        {
            for (const auto& v : editor->typedVariables)
            {
                if (input.startsWith(v.first))
                {
                    // Puts the variable's name in place of the class name. With a variable g of
                    // class Graphics, "Graphics.fillAll(...)" becomes "g.fillAll(...)". The first
                    // variable whose name begins the input is taken.
                    row->insertText =
                        v.first + row->insertText.fromFirstOccurrenceOf(classNode.getType().toString(), false, false);
                    break;
                }
            }
        }

        row->name = row->insertText;
        row->type = 41;
        allRows.push_back(std::move(row));
    }
}

// Adds the methods and constants of a live object. Methods described in the tree get their help
// text and arguments, the remaining ones a plain call, and constants follow last. The object
// decides what exists: a method that is only in the tree is left out.
void JavascriptCodeEditor::AutoCompletePopup::addMemberRows(DebugableObjectBase* object, const juce::String& objectName,
                                                            const juce::ValueTree& tree)
{
    if (object == nullptr)
        return;

    const auto classId = object->objectTypeId();
    const auto category = object->debugCategory();

    juce::Array<juce::Identifier> methods;
    object->collectMethodNames(methods);

    for (const auto& method : tree.getChildWithName(classId))
    {
        // An Identifier must not be made from an empty string, so a method without a name gets a
        // placeholder.
        const juce::Identifier name(method.getProperty("name").toString().isNotEmpty()
                                        ? method.getProperty("name").toString()
                                        : juce::String("unnamed"));

        if (!methods.contains(name))
            continue;

        auto row = std::make_unique<RowInfo>();
        row->classId = classId;
        row->description = createApiHelpText(method, juce::Colours::black, false);
        row->insertText = createInsertionCode(method, objectName);
        row->name = row->insertText;
        row->type = method.hasProperty("typenumber") ? StoredNumber::toInt(method.getProperty("typenumber")) : 41;
        row->categoryText = category;
        allRows.push_back(std::move(row));
        // Removing the documented method leaves only undocumented ones for the next loop, so no
        // method is listed twice.
        methods.removeAllInstancesOf(name);
    }

    for (const auto& m : methods)
    {
        auto row = std::make_unique<RowInfo>();
        row->insertText = objectName + "." + m.toString() + "()";
        row->name = row->insertText;
        row->type = 41;
        row->categoryText = category;
        row->classId = classId;
        allRows.push_back(std::move(row));
    }

    juce::Array<juce::Identifier> properties;
    object->collectConstantNames(properties);
    int valueIndex = 0;

    for (const auto& p : properties)
    {
        auto row = std::make_unique<RowInfo>();

        // A constant with its own debug information supplies all its texts. Otherwise they are
        // derived from the class name and the value.
        if (auto child = object->memberInfo(p.toString()))
        {
            row->name = child->nameText();
            row->insertText = child->insertionText();
            row->description = child->helpText();
            row->type = child->kind();
            row->typeText = child->dataTypeText();
            row->valueText = child->valueText();
            row->categoryText = child->categoryText();
        }
        else
        {
            const auto value = object->constantValueAt(valueIndex++);
            row->name = classId.toString() + "." + p.toString();
            row->insertText = row->name;
            row->categoryText = category;
            row->valueText = value.toString();
            row->typeText = DebugInformationBase::valueTypeText(value);
        }

        row->classId = classId;
        allRows.push_back(std::move(row));
    }
}

// Narrows allRows without asking the provider again, so it needs no lock. The search ignores case
// and matches anywhere in the name; empty input keeps every row.
void JavascriptCodeEditor::AutoCompletePopup::filterRows(const juce::String& input)
{
    currentInput = input;
    visibleRows.clear();

    for (const auto& r : allRows)
        if (r->name.containsIgnoreCase(input))
            visibleRows.emplace_back(r.get());

    listBox.updateContent();

    // The height is that of all rows plus three font sizes for the information box, capped at 200
    // before a margin of 6. With font size 14, five rows need 18 * 5 + 42 = 132 and give 138;
    // twenty rows would need 402 and give 206, and the list scrolls.
    const auto h = (fontSize + 4) * static_cast<int>(visibleRows.size()) + 3 * fontSize;
    setSize(popupWidth, juce::jmin(h, 200) + 6);
}

// The old row is repainted before the index changes, since paintListBoxItem() highlights by
// selectedIndex. An index without a row is still stored, but the link, the list and the
// information box keep their previous state.
void JavascriptCodeEditor::AutoCompletePopup::selectRow(int index)
{
    listBox.repaintRow(selectedIndex);
    selectedIndex = index;

    if (auto* row = getVisibleRow(index))
    {
        // The method name lies between the first dot and the first bracket: "Synth.addNoteOn(int
        // channel)" gives "addNoteOn", which becomes the anchor of the help link.
        const auto methodPart =
            row->name.fromFirstOccurrenceOf(".", false, false).upToFirstOccurrenceOf("(", false, false);
        const auto slug = [](const juce::String& t) { return t.startsWith("http") ? t : MarkdownLink::sanitizeUrl(t); };

        currentLink =
            MarkdownLink({}, "scripting/scripting-api/" + slug(row->classId.toString()) + "#" + slug(methodPart) + "/");

        listBox.selectRow(index);
        listBox.repaintRow(index);
        infoBox.setInfo(row);
    }
}

// Receives each key before the editor has applied it. True means the popup has used the key up;
// false leaves it to the editor, which is how typed characters still reach the text.
bool JavascriptCodeEditor::AutoCompletePopup::handleEditorKeyPress(const juce::KeyPress& key)
{
    const auto numRows = getNumRows();

    if (isPlainPopupKey(key, juce::KeyPress::upKey))
    {
        // The selection stops at the ends and does not wrap around. From no selection, -1, both
        // arrow keys lead to the first row.
        selectRow(juce::jmax(selectedIndex - 1, 0));
        return true;
    }

    if (isPlainPopupKey(key, juce::KeyPress::downKey))
    {
        selectRow(juce::jmin(selectedIndex + 1, numRows - 1));
        return true;
    }

    if (isPlainPopupKey(key, juce::KeyPress::F1Key))
    {
        // The click is sent after this key has been handled, and the popup with its button may be
        // deleted by then, so the pointer is checked first.
        juce::Component::SafePointer<juce::TextButton> b(&helpButton);
        juce::MessageManager::callAsync(
            [b]
            {
                if (b != nullptr)
                    b->triggerClick();
            });
        return false;
    }

    auto* e = editor.getComponent();

    if (isPlainPopupKey(key, juce::KeyPress::returnKey))
    {
        // Result and text are copied before the editor is called, because closing deletes this
        // popup and its rows. Without a selection the popup closes with empty text and return
        // stays with the editor.
        const auto consumed = selectedIndex >= 0;
        const auto* row = getVisibleRow(selectedIndex);
        const auto text = row != nullptr ? row->insertText : juce::String();

        // the editor deletes this popup
        if (e != nullptr)
            e->closeAutocomplete(text);

        return consumed;
    }

    const auto c = key.getTextCharacter();

    // These keys end the token, so the popup closes without inserting anything and the editor
    // still types the character. The semicolon and the bracket are compared as text because
    // keyboard layouts may need shift for them.
    if (isPlainPopupKey(key, juce::KeyPress::spaceKey) || isPlainPopupKey(key, juce::KeyPress::tabKey) || c == ';' ||
        c == '(')
    {
        if (e != nullptr)
            e->closeAutocomplete({});

        return false;
    }

    if (e == nullptr)
        return false;

    // The editor's text does not contain this key yet, so the token it will have afterwards is
    // worked out here: backspace removes the last character and a printable key adds its own.
    auto text = ScriptTextAnalysis::getTokenAtCaret(*e);

    if (isPlainPopupKey(key, juce::KeyPress::backspaceKey))
        text = text.dropLastCharacters(1);
    else if (c != 0)
        text << juce::String::charToString(c);

    // While the dot stays present or absent, the collected rows are only filtered again. Typing or
    // deleting it changes which source applies, so "Synth" followed by a dot collects the members
    // anew.
    if (currentInput.containsChar('.') == text.containsChar('.'))
        filterRows(text);
    else
        rebuildRows(text);

    return false;
}

void JavascriptCodeEditor::AutoCompletePopup::listBoxItemDoubleClicked(int row, const juce::MouseEvent&)
{
    if (auto* r = getVisibleRow(row))
        if (auto* e = editor.getComponent())
            e->closeAutocomplete(r->insertText);
}

//==============================================================================

void JavascriptCodeEditor::AutoCompletePopup::paintListBoxItem(int rowIndex, juce::Graphics& g, int width, int height,
                                                               bool selected)
{
    auto* row = getVisibleRow(rowIndex);

    if (row == nullptr)
        return;

    // The popup's own index decides the highlight and replaces the list's argument, so row colours
    // agree with the index the return key uses.
    selected = rowIndex == selectedIndex;

    if (selected)
        g.fillAll(juce::Colour(0xff333333));

    g.setColour(juce::Colours::black.withAlpha(0.1f));
    g.drawHorizontalLine(0, 0.0f, static_cast<float>(width));

    if (selected)
    {
        g.setColour(juce::Colours::white.withAlpha(0.1f));
        g.drawHorizontalLine(0, 0.0f, static_cast<float>(width));
        g.setColour(juce::Colours::black.withAlpha(0.1f));
        g.drawHorizontalLine(height - 1, 0.0f, static_cast<float>(width));
    }

    ApiProviderBase* provider = nullptr;
    // As in the information box, the lock is kept until the row is painted. If a compile holds it,
    // the badge takes the fallback colour and the row is still drawn.
    std::optional<ReadWriteSpinLock::ScopedTryReadLock> readLock;

    if (auto* h = getHolder())
    {
        readLock.emplace(h->getCompileLock());
        provider = readLock->isLocked() ? getProviderBase() : nullptr;
    }

    g.setColour(popupTypeColour(provider, row->type));
    g.fillRoundedRectangle(1.0f, 1.0f, static_cast<float>(height - 2), static_cast<float>(height - 2), 4.0f);

    const auto nameFont = popupCodeFont(static_cast<float>(fontSize));
    g.setFont(nameFont);
    g.setColour(selected ? juce::Colours::white : juce::Colours::black.withAlpha(0.7f));
    g.drawText(row->name, height + 2, 1, width - height - 4, height - 2, juce::Justification::centredLeft, true);

    const auto nameWidth = nameFont.getStringWidth(row->name);

    // The category appears only if more than 50 pixels remain beside the name: in a popup 400
    // wide, a name of 300 leaves 90 and shows it, a name of 345 leaves 45 and does not.
    if (row->categoryText.isNotEmpty() && getWidth() - (nameWidth + 10) > 50)
    {
        g.setFont(popupRegularFont(13.0f));
        g.setColour((selected ? juce::Colours::white : juce::Colours::black).withAlpha(0.5f));
        g.drawText(row->categoryText, height + nameWidth + 10, 1, width - height - 4, height - 2,
                   juce::Justification::centredLeft, true);
    }
}

void JavascriptCodeEditor::AutoCompletePopup::paint(juce::Graphics& g)
{
    g.setColour(juce::Colour(0xffbbbbbb));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 3.0f);
}

// Uses the same measures as filterRows(). At font size 14 and height 138 the list gets 138 - 42 -
// 6 = 90 pixels, exactly five rows of 18.
void JavascriptCodeEditor::AutoCompletePopup::resized()
{
    infoBox.setBounds(3, 3, getWidth() - 6, 3 * fontSize - 6);
    listBox.setBounds(3, 3 * fontSize + 3, getWidth() - 6, getHeight() - 3 * fontSize - 6);
}

//==============================================================================

juce::AttributedString JavascriptCodeEditor::AutoCompletePopup::createApiHelpText(const juce::ValueTree& method,
                                                                                  juce::Colour colour, bool multiLine)
{
    const auto name = method.getProperty("name").toString();
    const auto arguments = method.getProperty("arguments").toString();
    const auto description = method.getProperty("description").toString();
    const auto returnType = method.getProperty("returnType").toString();

    juce::AttributedString s;

    // The short form is for the information box, which has room for little more than the
    // description, so name and arguments are left out and the return type appears only if it is
    // known. The long form has a heading for each part and writes "void" for a missing return
    // type.
    if (!multiLine)
    {
        s.setJustification(juce::Justification::centredLeft);
        s.append(description, popupBoldFont(14.0f), colour.withMultipliedAlpha(0.8f));

        if (returnType.isNotEmpty())
        {
            s.append("\nReturn Type: ", popupBoldFont(14.0f), colour);
            s.append(returnType, popupCodeFont(14.0f), colour.withMultipliedAlpha(0.8f));
        }

        return s;
    }

    s.setJustification(juce::Justification::topLeft);
    s.setLineSpacing(1.5f);
    s.setWordWrap(juce::AttributedString::byWord);
    s.append("Name:\n  ", popupBoldFont(14.0f), colour);
    s.append(name, popupCodeFont(14.0f), colour.withMultipliedAlpha(0.8f));
    s.append(arguments + "\n\n", popupCodeFont(14.0f), colour.withMultipliedAlpha(0.6f));
    s.append("Description:\n  ", popupBoldFont(14.0f), colour);
    s.append(description + "\n\n", popupRegularFont(13.0f), colour.withMultipliedAlpha(0.8f));
    s.append("Return Type:\n  ", popupBoldFont(14.0f), colour);
    s.append(returnType.isNotEmpty() ? returnType : juce::String("void"), popupCodeFont(14.0f),
             colour.withMultipliedAlpha(0.8f));
    return s;
}

// Builds the text a method row inserts: object name, dot, method name and the arguments as the API
// tree states them. Four callback setters get a complete function body instead, so
// setTimerCallback yields "function()" with an empty block and setPaintRoutine one with the
// parameter g.
juce::String JavascriptCodeEditor::AutoCompletePopup::createInsertionCode(const juce::ValueTree& method,
                                                                          const juce::String& objectName)
{
    const auto name = method.getProperty("name").toString();
    const auto callback = [&](const juce::String& parameter)
    { return objectName + "." + name + "(function(" + parameter + ")\n{\n\t\n});\n"; };

    if (name == "setMouseCallback")
        return callback("event");
    if (name == "setLoadingCallback")
        return callback("isPreloading");
    if (name == "setTimerCallback")
        return callback({});
    if (name == "setPaintRoutine")
        return callback("g");

    return objectName + "." + name + method.getProperty("arguments").toString();
}

} // namespace runa
