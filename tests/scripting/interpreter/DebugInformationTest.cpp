/*
 * Builds debugger rows over values, object properties and native objects, and checks the texts,
 * children and popups they offer. A row asks its value function or its object when it is queried,
 * so many tests change or delete the source and query the row again. Static helpers of
 * DebugInformationBase turn values into texts and search the rows of a provider; the two small
 * types at the top supply the objects and the provider for that. Rows do not keep a native object
 * alive and must fall back to defaults once it is gone.
 */
#include "scripting/interpreter/DebugInformation.h"
#include "modules/dsp/VariantBuffer.h"
#include "scripting/interpreter/ApiProviderBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace runa
{
namespace
{

using Ptr = DebugInformationBase::Ptr;

// A debuggable object with recognisable answers. It is reference counted, so an instance put into
// a var belongs to that var, while those on the stack or in a unique_ptr must never be put into
// one.
struct NamedObject : public juce::ReferenceCountedObject, public DebugableObject
{
    // The default of -1 child rows lets tests check that rows turn a negative count into none.
    explicit NamedObject(const juce::String& n, int childRows = -1) : name(n), numChildren(childRows) {}

    juce::Identifier objectTypeId() const override { return "Named"; }
    juce::Identifier instanceId() const override { return juce::Identifier(name); }
    juce::String debugValueText() const override { return "value of " + name; }
    // Differs from the kinds the tests hand to rows, so a 6 shows that the object was asked.
    int debugKind() const override { return 6; }
    int debugChildCount() const override { return numChildren; }

    // Answers for any index; keeping within the child count is up to the caller.
    Ptr debugChildAt(int index) const override
    {
        return std::make_shared<SettableDebugInfo>(name + ".child" + juce::String(index), "", 1);
    }

    juce::String name;
    int numChildren;
};

/** A provider over a fixed list of rows. */
struct RowList : public ApiProviderBase
{
    int getNumDebugRows() const override { return rows.size(); }
    // An index out of range gives a null pointer, as juce::Array returns a default element for it.
    Ptr getDebugRow(int index) const override { return rows[index]; }

    juce::Array<Ptr> rows;
};

// The lambda holds its own copy of the value, so the row reads the same value for its whole life.
// Tests that need a changing value build the row themselves.
Ptr valueRow(const juce::var& v, const juce::String& name = "x", int kind = DebugInformation::Variables)
{
    return std::make_shared<LambdaValueInformation>([v]() { return v; }, juce::Identifier(name), juce::Identifier(),
                                                    kind, DebugLocation(), "");
}

// Element i holds i + 1, so a test can tell an element from its index: numbers(4) is [1, 2, 3, 4].
juce::var numbers(int count)
{
    juce::Array<juce::var> a;

    for (int i = 0; i < count; ++i)
        a.add(i + 1);

    return a;
}

TEST(DebugInformation, ValueTexts)
{
    juce::Array<juce::var> nested{numbers(2), juce::var("b")};
    juce::var buffer(new juce::VariantBuffer(0));

    // An array shows at most four elements, followed by (...) for the rest. Texts inside an array
    // are shown without quotes, and native objects by their own value text.
    const std::pair<juce::var, const char*> cases[] = {
        {juce::Array<juce::var>(), "[]"},
        {numbers(4), "[1, 2, 3, 4]"},
        {numbers(5), "[1, 2, 3, 4, (...)]"},
        {nested, "[[1, 2], b]"},
        {juce::var(new NamedObject("knob")), "value of knob"},
        {buffer, "Buffer (size: 0)"},
        {juce::var(2.5), "2.5"},
    };

    for (const auto& [value, expected] : cases)
        EXPECT_EQ(DebugInformationBase::valueToText(value), expected);
}

TEST(DebugInformation, ColumnsAndSummary)
{
    auto row = valueRow(3);

    EXPECT_EQ(DebugInformationBase::summaryText(*row), "Name: x, Type: int, DataType:int, Value: 3");

    // A row with neither name nor value falls back to placeholder texts, and its data type is the
    // name of its kind.
    const DebugInformation plain(DebugInformation::Variables);
    EXPECT_EQ(DebugInformationBase::summaryText(plain),
              "Name: undefined, Type: undefined, DataType:Variables, Value: empty");

    // Columns 4 and 5 have no text for this row.
    const char* columns[] = {"int", "int", "x", "3", "", ""};

    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(DebugInformationBase::columnText(*row, c), columns[c]) << "column " << c;

    EXPECT_EQ(row->insertionText(), "x");
}

TEST(DebugInformation, PropertyRowsOfTheBuiltInClassesStayOutOfTheWatchTable)
{
    juce::DynamicObject::Ptr o(new juce::DynamicObject());

    for (const auto& [name, shown] : {std::pair<const char*, bool>{"Array", false},
                                      {"String", false},
                                      {"Buffer", false},
                                      {"Libraries", false},
                                      {"Libraries2", true},
                                      {"value", true}})
    {
        o->setProperty(name, 1);
        // Each property has the same value, so only the name decides. The whole name has to match,
        // since "Libraries2" is shown.
        EXPECT_EQ(DynamicObjectDebugInformation(o.get(), name, 1).showsInWatchTable(), shown) << name;
    }

    // Without an object the row still answers: the data type says "dangling" and the value is
    // empty.
    const DynamicObjectDebugInformation dangling(nullptr, "gone", 1);
    EXPECT_EQ(dangling.dataTypeText(), "dangling");
    EXPECT_EQ(dangling.valueText(), "");
}

TEST(DebugInformation, PropertyRowsOfObjectsOfferAWrapper)
{
    juce::DynamicObject::Ptr inner(new juce::DynamicObject());
    juce::DynamicObject::Ptr o(new juce::DynamicObject());
    o->setProperty("inner", juce::var(inner.get()));
    o->setProperty("plain", 4);

    const DynamicObjectDebugInformation objectRow(o.get(), "inner", 1), plainRow(o.get(), "plain", 1);

    // The property holds a plain DynamicObject, which cannot be debugged by itself, so the row
    // supplies a wrapper named after the property. A property holding a number has none.
    auto* wrapper = dynamic_cast<DynamicDebugableObjectWrapper*>(objectRow.debugObject());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->getObject(), inner.get());
    EXPECT_EQ(wrapper->instanceId().toString(), "inner");
    // inner has no properties, hence no children, although the row has an object.
    EXPECT_EQ(objectRow.childCount(), 0);
    EXPECT_EQ(plainRow.debugObject(), nullptr);

    // a wrapper handed out stays valid: asking again gives the same one
    EXPECT_EQ(objectRow.debugObject(), wrapper);
    EXPECT_EQ(wrapper->getObject(), inner.get());

    // a new object in the property gets a wrapper of its own
    juce::DynamicObject::Ptr other(new juce::DynamicObject());
    o->setProperty("inner", juce::var(other.get()));
    auto* next = dynamic_cast<DynamicDebugableObjectWrapper*>(objectRow.debugObject());
    ASSERT_NE(next, nullptr);
    // The wrapped objects are compared and not the wrappers' addresses: what counts is that the
    // new wrapper looks at other and no longer at inner.
    EXPECT_EQ(next->getObject(), other.get());
}

TEST(DebugInformation, AnUndefinedValueIsAskedAgainAVoidOneIsNot)
{
    for (const bool undefined : {true, false})
    {
        int calls = 0;
        const LambdaValueInformation row(
            [&calls, undefined]()
            {
                ++calls;
                return undefined ? juce::var::undefined() : juce::var();
            },
            "v", {}, 1, {}, "");

        // Three queries after the construction. A void answer is kept, so the function runs once
        // in all; an undefined one is treated as not there yet, which brings the total to four.
        row.currentValue();
        row.typeText();
        row.childCount();

        EXPECT_EQ(calls, undefined ? 4 : 1) << (undefined ? "undefined" : "void");
    }
}

TEST(DebugInformation, ChildRowsOfBuffersArraysAndObjects)
{
    // A buffer over 512 samples shows no children.
    EXPECT_EQ(valueRow(juce::var(new juce::VariantBuffer(513)))->childCount(), 0);

    juce::var current(new juce::VariantBuffer(512));
    // The lambda reads current by reference, so the row sees the buffer that is assigned to it
    // further down.
    auto bufferRow = std::make_shared<LambdaValueInformation>([&current]() { return current; }, "b", juce::Identifier(),
                                                              1, DebugLocation(), "");
    ASSERT_EQ(bufferRow->childCount(), 512);

    auto last = bufferRow->childAt(511);
    // Rows for samples carry a placeholder for the parent's name, unlike the rows for array
    // elements below, which are named in full.
    EXPECT_EQ(bufferRow->childAt(0)->nameText(), "%PARENT%[0]");
    EXPECT_EQ(last->nameText(), "%PARENT%[511]");

    current = juce::var(new juce::VariantBuffer(100));
    // Makes the row take up the smaller buffer. The child for index 511 was made for 512 samples
    // and must now read as 0.0 instead of reaching past the 100 that are left.
    bufferRow->valueText();
    EXPECT_EQ(last->valueText(), "0.0") << "an index past the new size";

    auto arrayRow = valueRow(numbers(200), "list");
    // Arrays list at most their first 128 elements, so the other 72 get no rows. Index 127 is the
    // last one and holds 128.
    ASSERT_EQ(arrayRow->childCount(), 128);
    EXPECT_EQ(arrayRow->childAt(127)->nameText(), "list[127]");
    EXPECT_EQ(arrayRow->childAt(127)->valueText(), "128");

    juce::DynamicObject::Ptr o(new juce::DynamicObject());
    o->setProperty("a", 5);
    auto objectRow = valueRow(juce::var(o.get()), "obj");
    ASSERT_EQ(objectRow->childCount(), 1);
    EXPECT_EQ(objectRow->childAt(0)->nameText(), "obj.a");
    EXPECT_EQ(objectRow->childAt(0)->valueText(), "5");
    // Beyond the last property the row hands out a default row, not null, so its texts can still
    // be asked for.
    EXPECT_EQ(objectRow->childAt(1)->nameText(), "undefined") << "a plain row beyond the properties";
    EXPECT_TRUE(objectRow->offersChildrenForCompletion());
    EXPECT_FALSE(valueRow(1)->offersChildrenForCompletion());

    // Children of a gone parent read void.
    auto child = arrayRow->childAt(0);
    // The child does not keep its parent alive, so this deletes the array row while the child is
    // still in use.
    arrayRow.reset();
    EXPECT_EQ(child->valueText(), "");
}

TEST(DebugInformation, ObjectRowsFollowTheirObject)
{
    auto object = std::make_unique<NamedObject>("knob", 2);
    // The parent name "Content" is joined to the object's own with a dot.
    const DebugableObjectInformation row(object.get(), "knob", 2, "Content");
    const ObjectDebugInformation asked(object.get()), fixed(object.get(), 3);
    // Only the name is replaced; the value text still comes from the object.
    const ObjectDebugInformationWithCustomName named(object.get(), 5, "%PARENT%.cb");

    EXPECT_EQ(row.nameText(), "Content.knob");
    EXPECT_EQ(row.valueText(), "value of knob");
    EXPECT_EQ(row.childCount(), 2);
    EXPECT_EQ(asked.kind(), 6);
    EXPECT_EQ(fixed.kind(), 3);
    EXPECT_EQ(asked.insertionText(), "knob");
    EXPECT_EQ(named.nameText(), "%PARENT%.cb");
    EXPECT_EQ(named.valueText(), "value of knob");

    // The rows outlive the object from here on and must notice it by themselves. The fallback name
    // depends on the class: empty for the first row, "undefined" for the other.
    object.reset();

    EXPECT_EQ(row.nameText(), "");
    EXPECT_EQ(row.valueText(), "");
    EXPECT_FALSE(row.showsInWatchTable());
    EXPECT_EQ(row.childCount(), 0);
    EXPECT_EQ(asked.insertionText(), "");
    EXPECT_EQ(asked.nameText(), "undefined");
}

TEST(DebugInformation, RowsForATokenSkipSubscriptsLocalsAndRepeats)
{
    RowList provider;

    for (const auto* name :
         {"value", "Knob1.value", "a.b.value", "value", "list[0].value", "cb.locals.value", "cb.args.value", "other"})
        provider.rows.add(std::make_shared<SettableDebugInfo>(name, "", 1));

    juce::StringArray found;

    for (auto& r : DebugInformationBase::findRowsForToken(provider, "value"))
        found.add(r->nameText());

    // The result follows the order of the provider. The second "value" is a repeat,
    // "list[0].value" has a subscript, the cb rows are locals and arguments, and "a.b.value" is
    // not taken either although it ends in the token.
    EXPECT_EQ(found.joinIntoString(" "), "value Knob1.value");
}

TEST(DebugInformation, RowsAreFoundForObjectsAndValues)
{
    // Both live on the stack and the rows only point to them, so they are declared before the
    // provider and go away after it.
    NamedObject top("top", 3), other("other");
    top.location = {"Script.js", 40};

    RowList provider;
    provider.rows.add(valueRow(7, "seven"));
    provider.rows.add(std::make_shared<DebugableObjectInformation>(&top, "top", 1));

    // The very row from the provider is expected, not an equal one. An object without a row gives
    // null.
    EXPECT_EQ(DebugInformationBase::findRowInProvider(provider, &top), provider.rows[1]);
    EXPECT_EQ(DebugInformationBase::findRowInProvider(provider, &other), nullptr);
    // Rows are also found by the value they show: 7 matches the first row, while 8 matches none.
    EXPECT_EQ(DebugInformationBase::findRowForValue(provider, 7), provider.rows[0]);
    EXPECT_EQ(DebugInformationBase::findRowForValue(provider, 8), nullptr);

    EXPECT_EQ(DebugInformationBase::resolveLocation(&provider, &top).charNumber, 40);
    // other has no row in the provider and no location of its own, so nothing can be resolved.
    EXPECT_TRUE(DebugInformationBase::resolveLocation(&provider, &other).isEmpty());
}

TEST(DebugInformation, DisplayCopiesAreWhatAnEditorCanShow)
{
    juce::DynamicObject::Ptr o(new juce::DynamicObject());
    o->setProperty("buffer", juce::var(new juce::VariantBuffer(0)));
    o->setProperty("knob", juce::var(new NamedObject("knob")));
    o->setProperty("list", numbers(2));

    const auto copy = DebugInformation::makeDisplayCopy(juce::var(o.get()));

    // The copy has to be a separate object, since replacing buffers and native objects by texts in
    // the original would change the script's data.
    ASSERT_NE(copy.getDynamicObject(), o.get());
    EXPECT_EQ(copy["buffer"].toString(), "Buffer (size: 0)");
    // A native object is reduced to its instance id and value text, whereas the array below stays
    // an array.
    EXPECT_EQ(copy["knob"].toString(), "knob: value of knob");
    EXPECT_EQ(copy["list"].size(), 2);
}

TEST(DebugInformation, HelpTexts)
{
    const auto f = DebugInformationBase::buildFunctionHelpText("Adds.", {"a", "b"});
    EXPECT_EQ(f.getText(), "Description: Adds.\nParameters: a, b");
    // 33 is left (1) combined with vertically centred (32).
    EXPECT_EQ(f.getJustification().getFlags(), 33);
    ASSERT_EQ(f.getNumAttributes(), 6);
    EXPECT_EQ(f.getAttribute(3).colour, juce::Colour(0xff00008b));

    const LambdaValueInformation commented([]() { return juce::var(1); }, "v", {}, 1, {}, "a note");
    EXPECT_EQ(commented.helpText().getText(), "a note");
    // A comment given to the row becomes its help text; a row without one has an empty help text,
    // as the next line checks.
    EXPECT_EQ(commented.helpText().getAttribute(0).colour, juce::Colours::white);
    EXPECT_EQ(valueRow(1)->helpText().getText(), "");
}

TEST(DebugInformation, ARowWithoutAnObjectAnswersTheDefaults)
{
    // The base class is usable by itself, so a derived row only needs to override what it knows
    // better.
    const DebugInformationBase row;

    EXPECT_EQ(DebugInformationBase::getSummaryTexts(row).joinIntoString("|"), "unknown|undefined|undefined|empty");
    EXPECT_EQ(row.kind(), 0);
    EXPECT_EQ(row.childCount(), 0);
    EXPECT_EQ(row.childAt(0), nullptr);
    EXPECT_TRUE(row.categoryText().isEmpty());
    EXPECT_TRUE(row.insertionText().isEmpty());
    EXPECT_TRUE(row.sourceLocation().isEmpty());
    EXPECT_TRUE(row.showsInWatchTable());
    EXPECT_TRUE(row.offersChildrenForCompletion());
    EXPECT_EQ(row.helpText().getJustification().getFlags(), juce::Justification::left);
    EXPECT_EQ(row.helpText().getWordWrap(), juce::AttributedString::byWord);
    EXPECT_EQ(row.helpText().getLineSpacing(), 0.0f);

    // an object that reports -1 children has none
    NamedObject childless("x", -1);
    const ObjectDebugInformation over(&childless);
    // A count of -1 is turned into 0, so callers can use it directly as a loop limit.
    EXPECT_EQ(over.childCount(), 0);
    EXPECT_EQ(DebugInformationBase::getSummaryTexts(over).joinIntoString("|"), "unknown|x|x|value of x");
}

TEST(DebugInformation, TheTypeOfAnObjectRowIsFixedOrTheObjects)
{
    auto object = std::make_unique<NamedObject>("knob");

    // -1 means that the object is asked for its kind. 0 is a fixed kind like any other, so zero
    // reports 0 and not the object's 6.
    const ObjectDebugInformation fixed(object.get(), 3), asked(object.get(), -1), zero(object.get(), 0);
    EXPECT_EQ(fixed.kind(), 3);
    EXPECT_EQ(asked.kind(), 6);
    EXPECT_EQ(zero.kind(), 0);

    object = nullptr;
    // A fixed kind belongs to the row and survives the object; one that has to be asked for falls
    // back to 0.
    EXPECT_EQ(fixed.kind(), 3);
    EXPECT_EQ(asked.kind(), 0);
    EXPECT_EQ(asked.debugObject(), nullptr);
}

TEST(DebugInformation, DataTypeNamesOfValues)
{
    juce::DynamicObject::Ptr plain(new juce::DynamicObject());
    const juce::var method(juce::var::NativeFunction([](const juce::var::NativeFunctionArgs&) { return juce::var(); }));

    // Void and undefined share one name, and so do 32-bit and 64-bit integers. A native object is
    // named by its instance id, "knob", not by its type id, while a plain one is just "Object".
    const std::pair<juce::var, const char*> cases[] = {
        {juce::var::undefined(), "undefined"},
        {juce::var(), "undefined"},
        {numbers(2), "Array"},
        {juce::var(true), "bool"},
        {juce::var(3), "int"},
        {juce::var(static_cast<juce::int64>(1) << 40), "int"},
        {juce::var(new juce::VariantBuffer(4)), "Buffer"},
        {juce::var(new NamedObject("knob")), "knob"},
        {juce::var(plain.get()), "Object"},
        {juce::var(2.5), "double"},
        {juce::var("text"), "String"},
        {method, "function"},
    };

    for (const auto& [value, expected] : cases)
        EXPECT_EQ(DebugInformationBase::valueTypeText(value), expected) << expected;
}

TEST(DebugInformation, TheParentPlaceholderTakesTheParentsName)
{
    // Everything up to the last placeholder is replaced by one parent name, so
    // "lost%PARENT%%PARENT%.x" with "p" becomes "p.x". The placeholder is case-sensitive, and a
    // text without it stays as it is.
    const char* cases[][3] = {
        {"%PARENT%.member", "Knob1", "Knob1.member"},
        {"%PARENT%[3]", "list", "list[3]"},
        {"lost%PARENT%%PARENT%.x", "p", "p.x"},
        {"plain.member", "Knob1", "plain.member"},
        {"%parent%.x", "p", "%parent%.x"},
    };

    for (const auto& c : cases)
        EXPECT_EQ(DebugInformationBase::resolveParentPlaceholder(c[0], c[1]), c[2]) << c[0];
}

TEST(DebugInformation, RowsHandTheirObjectsDoubleClicksAndPopups)
{
    struct Clickable : public NamedObject
    {
        using NamedObject::NamedObject;

        void handleDebugDoubleClick(const juce::MouseEvent&, juce::Component* c) override { clickedFor = c; }

        juce::Component* makeDebugPopup(const juce::MouseEvent&, juce::Component*) override
        {
            // Copied during the call, because the row fills expressionText just for the popup it
            // asks for.
            expressionAtPopup = expressionText;
            return new juce::Component();
        }

        juce::Component* clickedFor = nullptr;
        juce::String expressionAtPopup;
    };

    Clickable object("knob");
    // The custom name differs from the instance id "knob", which shows below that the popup is
    // given the insertion text and not the displayed name.
    ObjectDebugInformationWithCustomName row(&object, -1, "Content.knob");
    juce::Component notified;

    // The event only has to be well formed; its positions play no part in these checks.
    const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &notified, &notified, juce::Time(), {}, juce::Time(), 1, false);

    row.handleDoubleClick(e, &notified);
    EXPECT_EQ(object.clickedFor, &notified);

    // The popup is created with new and handed to the caller, so it is owned here and deleted with
    // the test.
    std::unique_ptr<juce::Component> popup(row.makePopup(e, &notified));
    EXPECT_NE(popup, nullptr);
    EXPECT_EQ(object.expressionAtPopup, "knob") << "the row's insert text, the instance id";

    // a plain value offers nothing
    auto plain = valueRow(3);
    EXPECT_EQ(plain->makePopup(e, &notified), nullptr);
    // No object is there to take the click, so this must simply return.
    plain->handleDoubleClick(e, &notified);

    // a value that holds an object hands on popups but keeps its own texts and
    // its watch-table line, also for an object kept out of the watch table
    struct Hidden : public Clickable
    {
        using Clickable::Clickable;
        bool debugWatchable() const override { return false; }
        juce::String debugCategory() const override { return "hidden"; }
    };

    auto* hidden = new Hidden("h");
    // The var takes over the object by reference count, so hidden stays valid as long as held or
    // the row's copy exists.
    const juce::var held(hidden);
    auto value = valueRow(held, "held");
    // The object itself says no to the watch table and has a category. The row belongs to the
    // value, so neither answer may show through.
    EXPECT_TRUE(value->showsInWatchTable());
    EXPECT_EQ(value->categoryText(), "");
    EXPECT_EQ(value->debugObject(), hidden);
    std::unique_ptr<juce::Component> valuePopup(value->makePopup(e, &notified));
    EXPECT_NE(valuePopup, nullptr);
    // The popup is given the name of the value row, "held", and not the object's instance id "h".
    EXPECT_EQ(hidden->expressionAtPopup, "held");
    EXPECT_FALSE(ObjectDebugInformation(hidden).showsInWatchTable()) << "a row over the object asks it";
}

TEST(DebugInformation, AWrappedObjectListsFunctionsAsMethodsAndTheRestAsConstants)
{
    juce::DynamicObject::Ptr o(new juce::DynamicObject());
    o->setProperty("a", 1);
    o->setMethod("f", [](const juce::var::NativeFunctionArgs&) { return juce::var(); });
    o->setProperty("b", "x");

    // The third argument serves as both name and value text.
    const DynamicDebugableObjectWrapper w(o.get(), "Obj", "obj");
    EXPECT_EQ(w.debugValueText(), "obj");
    EXPECT_EQ(w.debugNameText(), "obj");

    juce::Array<juce::Identifier> methods, constants;
    w.collectMethodNames(methods);
    w.collectConstantNames(constants);
    ASSERT_EQ(methods.size(), 1);
    EXPECT_EQ(methods[0].toString(), "f");
    ASSERT_EQ(constants.size(), 2);
    EXPECT_EQ(constants[1].toString(), "b");
    // The index counts all properties, methods included. b is the second constant but the third
    // property after a and f, so it is read with 2; index 3 lies past the end and gives void.
    EXPECT_EQ(w.constantValueAt(2).toString(), "x");
    EXPECT_TRUE(w.constantValueAt(3).isVoid());
}

TEST(ManualEventObject, EachPropertyOfTheMouseEventHasARowAndNothingElseHasOne)
{
    struct Case
    {
        const char* property;
        const char* type;
        const char* description;
    };

    const Case cases[] = {
        {"mouseDownX", "int", "The x - position of the mouse click"},
        {"mouseUp", "bool", "true if the mouse was released"},
        {"isDragOnly", "bool", "true if the mouse is currently dragged only (false on clicked)"},
        {"itemText", "String", "the text of the popup menu"},
        {"ctrlDown", "bool", "true if the ctrl modifier is pressed"},
    };

    for (const auto& c : cases)
    {
        // The lookup takes the bare property name, while the row it returns is named with the
        // prefix "event.", ready to be inserted into a script.
        const auto row = ManualEventObject::getDebugChildByName(c.property);
        ASSERT_NE(row, nullptr) << c.property;

        const auto name = "event." + juce::String(c.property);
        EXPECT_EQ(row->nameText(), name);
        EXPECT_EQ(row->insertionText(), name);
        EXPECT_EQ(row->kind(), 2);
        EXPECT_EQ(row->dataTypeText(), c.type);
        EXPECT_EQ(row->categoryText(), "Event Callback property");
        // The description follows a line break, so the help text starts with an empty line.
        EXPECT_EQ(row->helpText().getText(), "\n" + juce::String(c.description));
        EXPECT_TRUE(row->typeText().isEmpty());
        EXPECT_TRUE(row->valueText().isEmpty());
        EXPECT_TRUE(row->showsInWatchTable());
        EXPECT_TRUE(row->offersChildrenForCompletion());
    }

    // Only a complete name matches: not the prefix alone, not the ending of mouseDownX, not
    // another case, and not a name that already has a prefix.
    for (const char* notAProperty : {"", "event", "X", "mousedownx", "event.x"})
        EXPECT_EQ(ManualEventObject::getDebugChildByName(notAProperty), nullptr) << notAProperty;

    EXPECT_EQ(ManualEventObject::getPropertyNames().size(), 20);
    // The list has a fixed order, so names can be addressed by position.
    EXPECT_EQ(ManualEventObject::getPropertyNames()[2], "mouseUp");

    // a plain settable row keeps its kind name as data type
    EXPECT_EQ(SettableDebugInfo("a", "1", 2).dataTypeText(), DebugInformation::getKindName(2));
}

} // namespace
} // namespace runa
