#include "scripting/interpreter/DebugInformation.h"

#include "ui/data/VariantBuffer.h"

namespace runa
{

namespace debug_information_helpers
{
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

    return "[" + texts.joinIntoString(", ") + (a.size() > MaxArrayElementsShown ? ", (...)]" : "]");
}
} // namespace debug_information_helpers

//==============================================================================
DebugInformationBase::~DebugInformationBase() = default;

int DebugInformationBase::kind() const
{
    auto* o = debugObject();
    return o != nullptr ? o->debugKind() : 0;
}

int DebugInformationBase::childCount() const
{
    auto* o = debugObject();
    return o != nullptr ? juce::jmax(0, o->debugChildCount()) : 0;
}

DebugInformationBase::Ptr DebugInformationBase::childAt(int index) const
{
    auto* o = debugObject();
    return o != nullptr ? o->debugChildAt(index) : nullptr;
}

juce::String DebugInformationBase::nameText() const
{
    auto* o = debugObject();
    return o != nullptr ? o->debugNameText() : juce::String("undefined");
}

juce::String DebugInformationBase::categoryText() const
{
    auto* o = debugObject();
    return o != nullptr ? o->debugCategory() : juce::String();
}

DebugLocation DebugInformationBase::sourceLocation() const
{
    auto* o = debugObject();
    return o != nullptr ? o->debugLocation() : DebugLocation();
}

juce::String DebugInformationBase::dataTypeText() const
{
    auto* o = debugObject();
    return o != nullptr ? o->debugDataTypeText() : juce::String("undefined");
}

juce::String DebugInformationBase::valueText() const
{
    auto* o = debugObject();
    return o != nullptr ? o->debugValueText() : juce::String("empty");
}

bool DebugInformationBase::showsInWatchTable() const
{
    auto* o = debugObject();
    return o == nullptr || o->debugWatchable();
}

DebugableObjectBase* DebugInformationBase::asDebugableObject(const juce::var& value)
{
    return dynamic_cast<DebugableObjectBase*>(value.getObject());
}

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
    if (value.isUndefined() || value.isVoid())
        return "undefined";
    if (value.isArray())
        return "Array";
    if (value.isBool())
        return "bool";
    if (value.isInt() || value.isInt64())
        return "int";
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

//==============================================================================
LambdaValueInformation::LambdaValueInformation(ValueFunction valueFunction, const juce::Identifier& rowId,
                                               const juce::Identifier& namespaceId_, int rowKind,
                                               const DebugLocation& location_, const juce::String& comment_)
    : DebugInformation(rowKind), id(rowId), namespaceId(namespaceId_), location(location_), comment(comment_),
      function(std::move(valueFunction))
{
    if (function)
        cachedValue = function();

    if (auto* d = asDebugableObject(cachedValue))
    {
        const auto own = d->debugLocation();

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
    if (cachedValue.isUndefined() && function)
        cachedValue = function();

    return cachedValue;
}

juce::String LambdaValueInformation::valueText() const
{
    if (function)
        cachedValue = function();

    return valueToText(cachedValue);
}

int LambdaValueInformation::childCount() const
{
    using namespace debug_information_helpers;

    const auto v = currentValue();

    if (auto* d = asDebugableObject(v); d != nullptr && d->debugChildCount() != -1)
        return d->debugChildCount();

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
    const auto parentLocation = sourceLocation();

    auto makeChild = [&](const juce::Identifier& childId, LambdaValueInformation::ValueFunction f) -> Ptr {
        return std::make_shared<LambdaValueInformation>(std::move(f), childId, namespaceId, kind(), parentLocation, "");
    };

    if (dynamic_cast<juce::VariantBuffer*>(v.getObject()) != nullptr)
    {
        return makeChild("%PARENT%[" + juce::String(index) + "]",
                         [parent, index]() -> juce::var
                         {
                             auto p = parent.lock();

                             if (p == nullptr)
                                 return {};

                             auto* b = dynamic_cast<juce::VariantBuffer*>(p->currentValue().getObject());

                             if (b == nullptr || !juce::isPositiveAndBelow(index, b->getNumSamples()))
                                 return 0.0;

                             return static_cast<double>(b->getReadPointer()[index]);
                         });
    }

    if (auto* o = v.getDynamicObject(); o != nullptr && juce::isPositiveAndBelow(index, o->getProperties().size()))
    {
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
        return makeChild(id.toString() + "[" + juce::String(index) + "]",
                         [parent, index]() -> juce::var
                         {
                             if (auto p = parent.lock())
                                 if (auto* a = p->currentValue().getArray())
                                     return (*a)[index];

                             return {};
                         });
    }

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

    if (parentId.isValid())
        return parentId.toString() + "." + o->debugNameText();

    return o->debugNameText();
}

juce::String DebugableObjectInformation::dataTypeText() const
{
    auto* o = object.get();
    return o != nullptr ? o->debugDataTypeText() : juce::String();
}

juce::String DebugableObjectInformation::valueText() const
{
    auto* o = object.get();
    return o != nullptr ? o->debugValueText() : juce::String();
}

bool DebugableObjectInformation::showsInWatchTable() const
{
    auto* o = object.get();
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
    return object != nullptr ? object->getProperty(id) : juce::var();
}

juce::String DynamicObjectDebugInformation::dataTypeText() const
{
    return object != nullptr ? valueTypeText(currentValue()) : juce::String("dangling");
}

juce::String DynamicObjectDebugInformation::valueText() const
{
    return object != nullptr ? valueToText(currentValue()) : juce::String();
}

bool DynamicObjectDebugInformation::showsInWatchTable() const
{
    for (const auto* hidden : {"Array", "String", "Buffer", "Libraries"})
        if (id == juce::Identifier(hidden))
            return false;

    return true;
}

//==============================================================================
SettableDebugInfo::SettableDebugInfo(const juce::String& name_, const juce::String& value_, int rowKind)
    : name(name_), value(value_), rowType(rowKind)
{
}

//==============================================================================
DynamicDebugableObjectWrapper::DynamicDebugableObjectWrapper(juce::DynamicObject* o, const juce::Identifier& classId_,
                                                             const juce::Identifier& instanceId_)
    : object(o), classId(classId_), instance(instanceId_)
{
}

} // namespace runa
