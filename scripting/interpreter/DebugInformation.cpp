/*
 * Turns live script values and objects into rows of text for the debugging views: name, type,
 * value, location, help and child rows, worked out when asked for. The base row forwards each
 * question to its debug object and answers with fixed text when there is none. Derived rows put a
 * value function, a dynamic object's property or a fixed description in its place. The search
 * helpers walk the row tree of a provider depth first, building children on the way. Rows are read
 * by several threads, so cached values and wrappers are guarded by spin locks.
 */
#include "scripting/interpreter/DebugInformation.h"

#include "frontend/MainController.h"
#include "modules/dsp/VariantBuffer.h"
#include "scripting/components/ScriptComponent.h"
#include "scripting/interpreter/ApiProviderBase.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "scripting/objects/ScriptComponentEditBroadcaster.h"
#include "ui/floating_tiles/PanelWithProcessorConnection.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

namespace debug_information_helpers
{
// The limits differ in kind: array text and array children are cut off at theirs, while a buffer
// with more samples than its limit shows no children at all.
constexpr int MaxArrayElementsShown = 4;
constexpr int MaxArrayChildren = 128;
constexpr int MaxBufferChildren = 512;

static juce::String arrayToText(const juce::Array<juce::var>& a)
{
    juce::StringArray texts;

    for (int i = 0; i < juce::jmin(a.size(), MaxArrayElementsShown); ++i)
    {
        const auto& element = a.getReference(i);

        if (auto* nested = element.getArray())
            texts.add(arrayToText(*nested));
        else if (auto* d = dynamic_cast<DebugableObject*>(element.getObject()))
            texts.add(d->debugNameText());
        else
            texts.add(element.toString());
    }

    // Four numbers give "[1, 2, 3, 4]"; a fifth is replaced by the marker: "[1, 2, 3, 4, (...)]".
    // A nested array is shortened by the same rule on its own.
    return "[" + texts.joinIntoString(", ") + (a.size() > MaxArrayElementsShown ? ", (...)]" : "]");
}
} // namespace debug_information_helpers

//==============================================================================
DebugInformationBase::~DebugInformationBase() = default;

int DebugInformationBase::kind() const
{
    const auto* o = readOnlyDebugObject();
    return o != nullptr ? o->debugKind() : 0;
}

int DebugInformationBase::childCount() const
{
    // An object may answer -1 to say that it has no rows of its own; it is reported as zero here,
    // while LambdaValueInformation::childCount goes on to look at the value.
    const auto* o = readOnlyDebugObject();
    return o != nullptr ? juce::jmax(0, o->debugChildCount()) : 0;
}

DebugInformationBase::Ptr DebugInformationBase::childAt(int index) const
{
    auto* o = debugObject();
    return o != nullptr ? o->debugChildAt(index) : nullptr;
}

juce::String DebugInformationBase::nameText() const
{
    const auto* o = readOnlyDebugObject();
    return o != nullptr ? o->debugNameText() : juce::String("undefined");
}

juce::String DebugInformationBase::categoryText() const
{
    const auto* o = readOnlyDebugObject();
    return o != nullptr ? o->debugCategory() : juce::String();
}

DebugLocation DebugInformationBase::sourceLocation() const
{
    const auto* o = readOnlyDebugObject();
    return o != nullptr ? o->debugLocation() : DebugLocation();
}

juce::String DebugInformationBase::dataTypeText() const
{
    const auto* o = readOnlyDebugObject();
    return o != nullptr ? o->debugDataTypeText() : juce::String("undefined");
}

juce::String DebugInformationBase::valueText() const
{
    const auto* o = readOnlyDebugObject();
    return o != nullptr ? o->debugValueText() : juce::String("empty");
}

bool DebugInformationBase::showsInWatchTable() const
{
    const auto* o = readOnlyDebugObject();
    // A row without an object is shown by default. DebugableObjectInformation decides the opposite
    // way, because there a missing object means that the row has lost its subject.
    return o == nullptr || o->debugWatchable();
}

bool DebugInformationBase::offersChildrenForCompletion() const
{
    const auto* o = readOnlyDebugObject();
    return o == nullptr || o->debugChildrenCompletable();
}

juce::AttributedString DebugInformationBase::helpText() const
{
    const auto* o = readOnlyDebugObject();
    return o != nullptr ? o->debugHelpText() : juce::AttributedString();
}

void DebugInformationBase::handleDoubleClick(const juce::MouseEvent& e, juce::Component* c)
{
    if (auto* o = debugObject())
        o->handleDebugDoubleClick(e, c);
}

juce::Component* DebugInformationBase::makePopup(const juce::MouseEvent& e, juce::Component* c)
{
    auto* o = debugObject();

    if (o == nullptr)
        return nullptr;

    // Stored before the popup is made, so that makeDebugPopup can already read the expression this
    // row stands for.
    o->expressionText = insertionText();
    return o->makeDebugPopup(e, c);
}

juce::String DebugInformationBase::columnText(const DebugInformationBase& row, int column)
{
    // The columns come in the same order as the entries of getSummaryTexts: type, data type, name,
    // value. Change both together if an index is to mean the same in each.
    switch (column)
    {
    case 0:
        return row.typeText();
    case 1:
        return row.dataTypeText();
    case 2:
        return row.nameText();
    case 3:
        return row.valueText();
    default:
        return {};
    }
}

juce::String DebugInformationBase::summaryText(const DebugInformationBase& row)
{
    return "Name: " + row.nameText() + ", Type: " + row.typeText() + ", DataType:" + row.dataTypeText() +
           ", Value: " + row.valueText();
}

juce::StringArray DebugInformationBase::getSummaryTexts(const DebugInformationBase& row)
{
    return {row.typeText(), row.dataTypeText(), row.nameText(), row.valueText()};
}

juce::String DebugInformationBase::resolveParentPlaceholder(const juce::String& name, const juce::String& parentText)
{
    static const juce::String placeholder("%PARENT%");

    if (!name.contains(placeholder))
        return name;

    // Whatever stands before the last placeholder is dropped, since the parent text brings its own
    // prefix: "ns.%PARENT%[3]" with the parent "ns.buf" becomes "ns.buf[3]", not "ns.ns.buf[3]".
    return parentText + name.fromLastOccurrenceOf(placeholder, false, false);
}

DebugInformationBase::Ptr DebugInformationBase::findRowForObject(const Ptr& row, const DebugableObjectBase* object)
{
    if (row == nullptr || object == nullptr)
        return nullptr;

    // Objects are compared by address, and a row is tested before its children, so the outermost
    // row of a branch wins when an object can be reached at several depths.
    if (row->debugObject() == object)
        return row;

    // Child rows may be created by this very call, so the match travels up as an owning pointer; a
    // raw pointer could outlive its row.
    for (int i = 0; i < row->childCount(); ++i)
        if (auto found = findRowForObject(row->childAt(i), object))
            return found;

    return nullptr;
}

DebugInformationBase::Ptr DebugInformationBase::findRowInProvider(const ApiProviderBase& provider,
                                                                  const DebugableObjectBase* object)
{
    for (int i = 0; i < provider.getNumDebugRows(); ++i)
        if (auto found = findRowForObject(provider.getDebugRow(i), object))
            return found;

    return nullptr;
}

// Debugable objects are looked up by identity through the whole tree. Other values are compared by
// equality with the top-level rows alone, so if two variables both hold 5, the row that comes
// first is returned.
DebugInformationBase::Ptr DebugInformationBase::findRowForValue(const ApiProviderBase& provider, const juce::var& value)
{
    if (auto* d = asDebugableObject(value))
        return findRowInProvider(provider, d);

    for (int i = 0; i < provider.getNumDebugRows(); ++i)
    {
        auto row = provider.getDebugRow(i);

        // The cast filters out rows that have no currentValue to compare.
        if (auto* vr = dynamic_cast<DebugInformation*>(row.get()); vr != nullptr && vr->currentValue() == value)
            return row;
    }

    return nullptr;
}

namespace debug_information_helpers
{
static void collectRowsForToken(const DebugInformationBase::Ptr& row, const juce::String& token,
                                juce::Array<DebugInformationBase::Ptr>& found)
{
    if (row == nullptr)
        return;

    const auto name = row->nameText();

    // A token without a dot also matches a name whose first segment is cut off: "x" finds "ns.x"
    // but not "a.b.x", where "b.x" is left over. A token with a dot needs the full name.
    if (name == token ||
        (!token.containsChar('.') && name.containsChar('.') && name.fromFirstOccurrenceOf(".", false, false) == token))
        found.add(row);

    // The search goes on below a matching row too, so one token can yield both a parent and its
    // descendants.
    for (int i = 0; i < row->childCount(); ++i)
        collectRowsForToken(row->childAt(i), token, found);
}
} // namespace debug_information_helpers

// Works in two passes: every match is gathered in tree order, then filtered by name. Of several
// rows with the same name the first one found stays.
juce::Array<DebugInformationBase::Ptr> DebugInformationBase::findRowsForToken(const ApiProviderBase& provider,
                                                                              const juce::String& token)
{
    juce::Array<Ptr> all;

    for (int i = 0; i < provider.getNumDebugRows(); ++i)
        debug_information_helpers::collectRowsForToken(provider.getDebugRow(i), token, all);

    juce::Array<Ptr> kept;
    juce::StringArray keptNames;

    for (auto& row : all)
    {
        const auto name = row->nameText();

        // Rows for locals, arguments and indexed elements are left out by the pattern of their
        // names, and so are names already kept.
        if (name.contains(".locals") || name.contains(".args") || name.containsChar('[') || keptNames.contains(name))
            continue;

        keptNames.add(name);
        kept.add(row);
    }

    return kept;
}

DebugLocation DebugInformationBase::resolveLocation(const ApiProviderBase* provider, DebugableObjectBase* object)
{
    if (object == nullptr)
        return {};

    const auto own = object->debugLocation();

    // An empty file name together with character 0 means that the object knows no location. Either
    // one alone is enough to trust the object's own answer and skip the walk through the
    // provider's rows.
    if (own.fileName.isNotEmpty() || own.charNumber != 0 || provider == nullptr)
        return own;

    if (auto row = findRowInProvider(*provider, object))
        return row->sourceLocation();

    return {};
}

juce::AttributedString DebugInformationBase::buildFunctionHelpText(const juce::String& comment,
                                                                   const juce::StringArray& parameterNames)
{
    const juce::Font bold("Lato", 14.0f, juce::Font::bold);
    const juce::Font regular("Lato", 13.0f, juce::Font::plain);
    const juce::Font code("Consolas", 14.0f, juce::Font::plain);
    const juce::Colour black(0xff000000);

    juce::AttributedString s;
    s.setJustification(juce::Justification(juce::Justification::left | juce::Justification::verticallyCentred));
    s.setWordWrap(juce::AttributedString::byWord);
    s.append("Description: ", bold, black);
    s.append(comment, regular, juce::Colour(0xff333333));
    s.append("\nParameters: ", bold, black);

    for (int i = 0; i < parameterNames.size(); ++i)
    {
        s.append(parameterNames[i], code, juce::Colour(0xff00008b));

        // The comma follows every name but the last, so an empty list ends right after
        // "Parameters: ".
        if (i != parameterNames.size() - 1)
            s.append(", ", bold, black);
    }

    return s;
}

juce::AttributedString DebugInformationBase::commentToHelpText(const juce::String& comment)
{
    juce::AttributedString s;

    // An empty comment gives a text with nothing appended, so it carries no font or colour
    // attributes either.
    if (comment.isNotEmpty())
        s.append(comment, juce::Font("Lato", 13.0f, juce::Font::plain), juce::Colour(0xffffffff));

    return s;
}

DebugableObjectBase* DebugInformationBase::asDebugableObject(const juce::var& value)
{
    // Takes any value: a var that holds no object gives a null pointer, and the cast passes that
    // on as null.
    return dynamic_cast<DebugableObjectBase*>(value.getObject());
}

// The debug object is asked first, so a type with its own value text decides how it is shown,
// before the array and buffer cases and the var's own conversion.
juce::String DebugInformationBase::valueToText(const juce::var& value)
{
    if (auto* d = asDebugableObject(value))
        return d->debugValueText();

    if (auto* a = value.getArray())
        return debug_information_helpers::arrayToText(*a);

    if (auto* b = dynamic_cast<juce::VariantBuffer*>(value.getObject()))
        return b->toDebugString();

    return value.toString();
}

juce::String DebugInformationBase::valueTypeText(const juce::var& value)
{
    // Void and undefined share one text, so the type column doesn't tell an unset value from an
    // undefined one.
    if (value.isUndefined() || value.isVoid())
        return "undefined";
    if (value.isArray())
        return "Array";
    if (value.isBool())
        return "bool";
    if (value.isInt() || value.isInt64())
        return "int";
    // Must stay ahead of the object test: a buffer is held as an object as well and would be
    // answered by that branch.
    if (dynamic_cast<juce::VariantBuffer*>(value.getObject()) != nullptr)
        return "Buffer";
    if (value.isObject())
    {
        if (auto* d = asDebugableObject(value))
            return d->debugDataTypeText();

        return "Object";
    }
    if (value.isDouble())
        return "double";
    if (value.isString())
        return "String";
    if (value.isMethod())
        return "function";

    return "undefined";
}

//==============================================================================
juce::String DebugInformation::getKindName(int kindCode)
{
    // A code that isn't listed gives an empty text.
    switch (kindCode)
    {
    case Register:
        return "Register";
    case Variables:
        return "Variables";
    case Constant:
        return "Constant";
    case InlineFunction:
        return "InlineFunction";
    case Globals:
        return "Globals";
    case Callback:
        return "Callback";
    case ExternalFunction:
        return "ExternalFunction";
    case Namespace:
        return "Namespace";
    default:
        return {};
    }
}

juce::AttributedString DebugInformation::helpText() const
{
    // Replaces the base version, which would ask the debug object; rows that carry a comment
    // override this again and show the comment.
    return {};
}

namespace debug_information_cpp
{

DebugInformation::ValuePopupCreator& valuePopupCreator()
{
    // Made on first use, so a creator can be installed during static initialisation whatever the
    // order of the source files. It is empty until then, and makeValuePopup checks for that.
    static DebugInformation::ValuePopupCreator f;
    return f;
}

// Bounds the recursion of displayCopy for data that is nested deeply without being circular.
constexpr int MaxDisplayDepth = 64;

/** The copy of one value; ancestors are the containers above it. */
juce::var displayCopy(const juce::var& value, juce::Array<const void*>& ancestors)
{
    // Buffers and debugable objects become text before the container case is reached, so their
    // contents are not walked property by property.
    if (auto* b = dynamic_cast<juce::VariantBuffer*>(value.getObject()))
        return b->toDebugString();

    if (auto* d = DebugInformation::asDebugableObject(value))
        return d->debugNameText() + ": " + d->debugValueText();

    auto* o = value.getDynamicObject();
    auto* a = value.getArray();
    const void* container = o != nullptr ? static_cast<const void*>(o) : static_cast<const void*>(a);

    if (container == nullptr)
        return value;

    // The list holds the containers on the path down to this value, not all those seen so far. An
    // object with a property pointing to itself is reported here, while one object stored under
    // two sibling properties is copied twice.
    if (ancestors.contains(container))
        return "(circular reference)";

    // The root is entered with an empty list, so 64 nested containers are copied and the 65th
    // becomes "(...)".
    if (ancestors.size() >= MaxDisplayDepth)
        return "(...)";

    ancestors.add(container);
    juce::var copy;

    if (o != nullptr)
    {
        auto* c = new juce::DynamicObject();
        // The var takes its reference before the properties are filled in, so the new object has
        // an owner while the recursion runs.
        copy = juce::var(c);

        for (const auto& nv : o->getProperties())
            c->setProperty(nv.name, displayCopy(nv.value, ancestors));
    }
    else
    {
        juce::Array<juce::var> elements;

        for (const auto& element : *a)
            elements.add(displayCopy(element, ancestors));

        copy = juce::var(std::move(elements));
    }

    // Undoes the add above. Without it the next sibling would find this container among its
    // ancestors and could be taken for a circular reference.
    ancestors.removeLast();
    return copy;
}

} // namespace debug_information_cpp

juce::Component* DebugInformation::makePopup(const juce::MouseEvent& e, juce::Component* c)
{
    // A popup supplied by the debug object takes precedence; the generic value popup is only the
    // fallback.
    if (auto* popup = DebugInformationBase::makePopup(e, c))
        return popup;

    const auto value = currentValue();

    // Buffers and simple values such as numbers and strings get no generic popup, as there is no
    // structure to unfold.
    if (dynamic_cast<juce::VariantBuffer*>(value.getObject()) != nullptr || !(value.isObject() || value.isArray()))
        return nullptr;

    // The popup gets a snapshot with cycles cut and depth bounded, so later changes made by the
    // script don't appear in it.
    const auto copy = makeDisplayCopy(value);
    return makeValuePopup(copy, (copy.isArray() ? "Show Array: " : "Show Object: ") + nameText());
}

void DebugInformation::handleDoubleClick(const juce::MouseEvent&, juce::Component* c)
{
    // Walks up from the clicked component: inside a panel connected to a processor the double
    // click leaves the component selection alone.
    for (auto* p = c; p != nullptr; p = p->getParentComponent())
        if (dynamic_cast<PanelWithProcessorConnection*>(p) != nullptr)
            return;

    // Each link of this chain may be missing, and null is carried through to the end, so a row for
    // anything but a script component does nothing.
    auto* sc = dynamic_cast<ScriptingApi::Content::ScriptComponent*>(debugObject());
    auto* sp = sc != nullptr ? sc->getScriptProcessor() : nullptr;
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;

    if (auto* b = mc != nullptr ? mc->getScriptComponentEditBroadcaster() : nullptr)
    {
        // The old selection is dropped first, so that the component replaces it and doesn't join
        // it.
        b->deselectAll(false);
        b->selectComponent(sc, true);
    }
}

juce::var DebugInformation::makeDisplayCopy(const juce::var& value)
{
    juce::Array<const void*> ancestors;
    return debug_information_cpp::displayCopy(value, ancestors);
}

juce::Component* DebugInformation::makeValuePopup(const juce::var& value, const juce::String& name)
{
    auto& f = debug_information_cpp::valuePopupCreator();

    // Without an installed creator there is no popup, and a creator may also decline by returning
    // null, so callers have to expect null.
    if (!f)
        return nullptr;

    auto* popup = f(value);

    if (popup != nullptr)
    {
        popup->setName(name);
        popup->setSize(500, 500);
    }

    return popup;
}

DebugInformation::ValuePopupCreator DebugInformation::setValuePopupCreator(ValuePopupCreator f)
{
    // The previous creator is handed back so that whoever replaces it for a while can restore it.
    return std::exchange(debug_information_cpp::valuePopupCreator(), std::move(f));
}

//==============================================================================
LambdaValueInformation::LambdaValueInformation(ValueFunction valueFunction, const juce::Identifier& rowId,
                                               const juce::Identifier& namespaceId_, int rowKind,
                                               const DebugLocation& location_, const juce::String& comment_)
    : DebugInformation(rowKind), id(rowId), namespaceId(namespaceId_), location(location_), comment(comment_),
      function(std::move(valueFunction))
{
    // The function is called once here, so it has to be ready to run while the row is being
    // constructed.
    if (function)
        cachedValue = function();

    if (auto* d = asDebugableObject(cachedValue))
    {
        const auto own = d->debugLocation();

        // A debugable value that knows where it was defined overrides the location passed in;
        // character 0 counts as not knowing.
        if (own.charNumber != 0)
            location = own;
    }
}

juce::String LambdaValueInformation::nameText() const
{
    if (namespaceId.isValid())
        return namespaceId.toString() + "." + id.toString();

    return id.toString();
}

juce::var LambdaValueInformation::currentValue() const
{
    // Gives the cached value, so a variable that now holds another object shows up here only after
    // a forced refresh, which valueText does. Changes inside the same object are seen at once, as
    // the cache refers to it.
    return refreshValue(false);
}

namespace debug_information_helpers
{
// the completion's rebuild, the editor and the watch table read rows at once
juce::SpinLock& cachedValueLock()
{
    // One lock serves all rows. It is held only while a cached value is read or written.
    static juce::SpinLock lock;
    return lock;
}
} // namespace debug_information_helpers

juce::var LambdaValueInformation::refreshValue(bool force) const
{
    auto& lock = debug_information_helpers::cachedValueLock();

    {
        const juce::SpinLock::ScopedLockType sl(lock);

        // Undefined counts as not read yet, so it is asked for again each time. Void is a cached
        // answer like any other and stays until a forced refresh.
        if (!force && !cachedValue.isUndefined())
            return cachedValue;
    }

    // With nothing to call, the cached value is the answer even when a refresh is forced.
    if (!function)
    {
        const juce::SpinLock::ScopedLockType sl(lock);
        return cachedValue;
    }

    // Called with the lock released: the function of a child row reads its parent through
    // currentValue, which takes the same lock, and a spin lock can't be entered twice by one
    // thread. Two threads may therefore compute at once, and the later one to store sets the
    // cache.
    auto fresh = function();
    const juce::SpinLock::ScopedLockType sl(lock);
    cachedValue = fresh;
    return fresh;
}

juce::AttributedString LambdaValueInformation::helpText() const
{
    return commentToHelpText(comment);
}

bool LambdaValueInformation::offersChildrenForCompletion() const
{
    // An explicit choice wins, even if it is false; otherwise just rows that hold an object offer
    // their children.
    if (completableSet)
        return completable;

    return currentValue().isObject();
}

void LambdaValueInformation::setChildrenCompletable(bool shouldOffer) noexcept
{
    // Kept apart from the choice itself so that a choice of false differs from none made.
    completableSet = true;
    completable = shouldOffer;
}

juce::String LambdaValueInformation::valueText() const
{
    // Forces a fresh read, so the value column follows the script; childCount and childAt then
    // work on what this call has cached.
    return valueToText(refreshValue(true));
}

int LambdaValueInformation::childCount() const
{
    using namespace debug_information_helpers;

    const auto v = currentValue();

    // A count of 0 is a final answer, while -1 lets the value be examined below like an ordinary
    // container.
    if (auto* d = asDebugableObject(v); d != nullptr && d->debugChildCount() != -1)
        return d->debugChildCount();

    // A buffer of 512 samples has 512 children, one of 513 has none. Arrays below are cut off
    // instead: 300 elements show the first 128.
    if (auto* b = dynamic_cast<juce::VariantBuffer*>(v.getObject()))
        return b->getNumSamples() <= MaxBufferChildren ? b->getNumSamples() : 0;

    if (auto* o = v.getDynamicObject())
        return o->getProperties().size();

    if (auto* a = v.getArray())
        return juce::jmin(a->size(), MaxArrayChildren);

    return 0;
}

DebugInformationBase::Ptr LambdaValueInformation::childAt(int index) const
{
    const auto v = currentValue();

    if (auto* d = asDebugableObject(v))
        if (static_cast<unsigned int>(index) < static_cast<unsigned int>(d->debugChildCount()))
            return d->debugChildAt(index);

    // Children read the value through their parent row, held weakly.
    std::weak_ptr<const LambdaValueInformation> parent = shared_from_this();
    // Children inherit this location, unless their own value is a debugable object that knows a
    // better one; the constructor sorts that out.
    const auto parentLocation = sourceLocation();

    auto makeChild = [&](const juce::Identifier& childId, LambdaValueInformation::ValueFunction f) -> Ptr {
        // The namespace is passed on separately, so child ids are built from the bare id and not
        // from nameText. For "ns.a" the child "a.b" then reads "ns.a.b"; built from the full name
        // it would repeat "ns.".
        return std::make_shared<LambdaValueInformation>(std::move(f), childId, namespaceId, kind(), parentLocation, "");
    };

    if (dynamic_cast<juce::VariantBuffer*>(v.getObject()) != nullptr)
    {
        // The parent's name is left open in a buffer child; resolveParentPlaceholder can fill it
        // in.
        return makeChild("%PARENT%[" + juce::String(index) + "]",
                         [parent, index]() -> juce::var
                         {
                             auto p = parent.lock();

                             if (p == nullptr)
                                 return {};

                             auto* b = dynamic_cast<juce::VariantBuffer*>(p->currentValue().getObject());

                             // Checked on every read, because the parent may since have taken
                             // another value or a shorter buffer; the sample then reads as 0.0. A
                             // parent that is gone gives void instead.
                             if (b == nullptr || !juce::isPositiveAndBelow(index, b->getNumSamples()))
                                 return 0.0;

                             return static_cast<double>(b->getReadPointer()[index]);
                         });
    }

    if (auto* o = v.getDynamicObject(); o != nullptr && juce::isPositiveAndBelow(index, o->getProperties().size()))
    {
        // The child remembers the property by name, so adding or removing other properties later
        // doesn't make it show a different one.
        const auto property = o->getProperties().getName(index);

        return makeChild(id.toString() + "." + property.toString(),
                         [parent, property]() -> juce::var
                         {
                             if (auto p = parent.lock())
                                 if (auto* object = p->currentValue().getDynamicObject())
                                     return object->getProperties().getWithDefault(property, juce::var());

                             return {};
                         });
    }

    if (v.isArray())
    {
        // The index isn't checked here: reading an Array out of range yields a default element, so
        // such a child holds void.
        return makeChild(id.toString() + "[" + juce::String(index) + "]",
                         [parent, index]() -> juce::var
                         {
                             if (auto p = parent.lock())
                                 if (auto* a = p->currentValue().getArray())
                                     return (*a)[index];

                             return {};
                         });
    }

    // A value without such a child gives an empty base row and not null.
    return std::make_shared<DebugInformationBase>();
}

//==============================================================================
DebugableObjectInformation::DebugableObjectInformation(DebugableObjectBase* o, const juce::Identifier& rowId,
                                                       int rowKind, const juce::Identifier& parent,
                                                       const juce::String& comment_)
    : DebugInformation(rowKind), object(o), id(rowId), parentId(parent), comment(comment_)
{
}

juce::String DebugableObjectInformation::nameText() const
{
    auto* o = object.get();

    if (o == nullptr)
        return {};

    // The name comes from the live object, prefixed by the parent: "ns" and an object calling
    // itself "f()" give "ns.f()". The row's own id takes no part.
    if (parentId.isValid())
        return parentId.toString() + "." + o->debugNameText();

    return o->debugNameText();
}

juce::String DebugableObjectInformation::dataTypeText() const
{
    auto* o = object.get();
    // Empty once the object is gone, where the base row would say "undefined".
    return o != nullptr ? o->debugDataTypeText() : juce::String();
}

juce::String DebugableObjectInformation::valueText() const
{
    auto* o = object.get();
    return o != nullptr ? o->debugValueText() : juce::String();
}

juce::AttributedString DebugableObjectInformation::helpText() const
{
    return commentToHelpText(comment);
}

bool DebugableObjectInformation::showsInWatchTable() const
{
    auto* o = object.get();
    // Asks the live object each time, so the row drops out of the table as soon as the object is
    // gone.
    return o != nullptr && o->debugWatchable();
}

//==============================================================================
DynamicObjectDebugInformation::DynamicObjectDebugInformation(juce::DynamicObject* o, const juce::Identifier& propertyId,
                                                             int rowKind)
    : DebugInformation(rowKind), object(o), id(propertyId)
{
}

juce::var DynamicObjectDebugInformation::currentValue() const
{
    // Read anew on each call, with no cache as in LambdaValueInformation; a property that doesn't
    // exist gives void.
    return object != nullptr ? object->getProperty(id) : juce::var();
}

juce::String DynamicObjectDebugInformation::dataTypeText() const
{
    // "dangling" marks a row without an object; an existing object that lacks the property gives
    // "undefined" instead.
    return object != nullptr ? valueTypeText(currentValue()) : juce::String("dangling");
}

juce::String DynamicObjectDebugInformation::valueText() const
{
    return object != nullptr ? valueToText(currentValue()) : juce::String();
}

bool DynamicObjectDebugInformation::showsInWatchTable() const
{
    // These entries are hidden by name alone, whatever value they hold.
    for (const auto* hidden : {"Array", "String", "Buffer", "Libraries"})
        if (id == juce::Identifier(hidden))
            return false;

    return true;
}

DebugableObjectBase* DynamicObjectDebugInformation::debugObject() const
{
    // rows are read by several threads at once (the completion's rebuild, the
    // editor, the watch table): the wrapper is made once per object and kept,
    // so a pointer handed out stays valid while the row holds that object
    static juce::SpinLock wrapperLock;
    // This copy keeps the object referenced until the function returns, so it can't vanish while
    // the wrapper is compared or made. It is read before the lock is taken, which keeps the locked
    // part short.
    const auto value = currentValue();
    auto* o = value.getDynamicObject();
    const juce::SpinLock::ScopedLockType sl(wrapperLock);

    if (o != nullptr)
    {
        // The static cast relies on this function storing no other type in the wrapper; keep that
        // so.
        auto* current = static_cast<DynamicDebugableObjectWrapper*>(wrapper.get());

        // A new wrapper is made only if the property now holds a different object. The row then
        // lets go of the old wrapper, so pointers obtained for the previous object must not be
        // kept across that change.
        if (current == nullptr || current->getObject() != o)
            wrapper = std::make_unique<DynamicDebugableObjectWrapper>(o, id, id);
    }

    return wrapper.get();
}

//==============================================================================
ObjectDebugInformation::ObjectDebugInformation(DebugableObjectBase* o, int rowKind) : object(o), rowType(rowKind) {}

int ObjectDebugInformation::kind() const
{
    // A negative row type means that none was given and the object decides; zero and above
    // override the object's own kind.
    if (rowType >= 0)
        return rowType;

    auto* o = object.get();
    return o != nullptr ? o->debugKind() : 0;
}

juce::String ObjectDebugInformation::insertionText() const
{
    auto* o = object.get();
    // Inserts the instance id and not the display name, which may carry additions such as the
    // brackets of a callback.
    return o != nullptr ? o->instanceId().toString() : juce::String();
}

ObjectDebugInformationWithCustomName::ObjectDebugInformationWithCustomName(DebugableObjectBase* o, int rowKind,
                                                                           const juce::String& name_)
    : ObjectDebugInformation(o, rowKind), name(name_)
{
}

//==============================================================================
SettableDebugInfo::SettableDebugInfo(const juce::String& name_, const juce::String& value_, int rowKind)
    : name(name_), value(value_), rowType(rowKind)
{
}

// Rows built this way describe a property: their data type comes from the description and their
// type text stays empty, while the other constructor's rows derive the data type from the kind.
SettableDebugInfo::SettableDebugInfo(const juce::String& name_, int rowKind, const Description& d)
    : name(name_), rowType(rowKind), describesProperty(true), description(d)
{
}

juce::String SettableDebugInfo::dataTypeText() const
{
    return describesProperty ? description.type : DebugInformation::getKindName(rowType);
}

juce::String SettableDebugInfo::typeText() const
{
    return describesProperty ? juce::String() : DebugInformationBase::typeText();
}

//==============================================================================
namespace
{
// One entry of the table below. The members point to string literals, so nothing here owns or
// frees memory.
struct EventProperty
{
    const char* name;
    const char* type;
    const char* description;
};

// in the order they are tested
const EventProperty eventProperties[] = {
    {"mouseDownX", "int", "The x - position of the mouse click"},
    {"mouseDownY", "int", "the y - position of the mouse click"},
    {"mouseUp", "bool", "true if the mouse was released"},
    {"x", "int", "the current mouse x - position"},
    {"y", "int", "the current mouse y - position"},
    {"clicked", "bool", "true if the mouse is currently clicked"},
    {"doubleClick", "bool", "true if the mouse is currently double clicked"},
    {"rightClick", "bool", "true if the mouse is currently right clicked"},
    {"drag", "bool", "true if the mouse is currently dragged or clicked"},
    {"isDragOnly", "bool", "true if the mouse is currently dragged only (false on clicked)"},
    {"dragX", "int", "the drag x - delta from the start"},
    {"dragY", "int", "the drag y - delta from the start"},
    {"insideDrag", "bool", "true if the mouse is being dragged inside the component"},
    {"hover", "bool", "true if the mouse is hovering the component"},
    {"result", "int", "the result of the popup menue"},
    {"itemText", "String", "the text of the popup menu"},
    {"shiftDown", "bool", "true if the shift modifier is pressed"},
    {"cmdDown", "bool", "true if the cmd modifier is pressed"},
    {"altDown", "bool", "true if the alt modifier is pressed"},
    {"ctrlDown", "bool", "true if the ctrl modifier is pressed"},
};
} // namespace

std::unique_ptr<SettableDebugInfo> ManualEventObject::getDebugChildByName(const juce::String& property)
{
    for (const auto& p : eventProperties)
    {
        // Names are compared exactly, case included: "mouseDownX" gives a row named
        // "event.mouseDownX" of type "int", while "mousedownx" matches nothing and ends in null.
        if (property != p.name)
            continue;

        const auto name = "event." + property;
        SettableDebugInfo::Description d;
        d.type = p.type;
        // The insertion text equals the row's name, so choosing the entry writes the whole
        // expression with its "event." prefix.
        d.insertion = name;
        d.category = "Event Callback property";
        d.help.append("\n" + juce::String(p.description), juce::Font("Lato", 14.0f, juce::Font::bold));
        return std::make_unique<SettableDebugInfo>(name, 2, d);
    }

    return nullptr;
}

const juce::StringArray& ManualEventObject::getPropertyNames()
{
    // Built on the first call and shared from then on; the language guarantees that threads
    // arriving together see it built once. It reads the same table as getDebugChildByName, so each
    // name listed here is found there.
    static const juce::StringArray names = []
    {
        juce::StringArray n;

        for (const auto& p : eventProperties)
            n.add(p.name);

        return n;
    }();

    return names;
}

//==============================================================================
DynamicDebugableObjectWrapper::DynamicDebugableObjectWrapper(juce::DynamicObject* o, const juce::Identifier& classId_,
                                                             const juce::Identifier& instanceId_)
    : object(o), classId(classId_), instance(instanceId_)
{
}

namespace debug_information_helpers
{
// a native method or a script function object
static bool holdsFunction(const juce::var& v)
{
    static const juce::Identifier functionId("Function");

    if (v.isMethod())
        return true;

    // Script functions are objects and not native methods, so they are recognised by the type id
    // they report.
    auto* d = dynamic_cast<DebugableObjectBase*>(v.getObject());
    return d != nullptr && d->objectTypeId() == functionId;
}
} // namespace debug_information_helpers

void DynamicDebugableObjectWrapper::collectMethodNames(juce::Array<juce::Identifier>& names) const
{
    if (object != nullptr)
        for (const auto& nv : object->getProperties())
            if (debug_information_helpers::holdsFunction(nv.value))
                names.add(nv.name);
}

void DynamicDebugableObjectWrapper::collectConstantNames(juce::Array<juce::Identifier>& names) const
{
    if (object != nullptr)
        for (const auto& nv : object->getProperties())
            if (!debug_information_helpers::holdsFunction(nv.value))
                names.add(nv.name);
}

juce::var DynamicDebugableObjectWrapper::constantValueAt(int index) const
{
    // The index is a position among all properties of the object, functions included; out of range
    // or without an object the result is void.
    if (object == nullptr || !juce::isPositiveAndBelow(index, object->getProperties().size()))
        return {};

    return object->getProperties().getValueAt(index);
}

} // namespace runa
