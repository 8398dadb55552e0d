#include "scripting/interpreter/VarGraph.h"

#include "scripting/interpreter/CallScope.h"
#include "scripting/interpreter/ObjectWithJSONConverter.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/fixobj/ObjectReference.h"
#include "ui/data/VariantBuffer.h"

#include <cmath>
#include <cstring>
#include <set>
#include <typeinfo>
#include <utility>
#include <vector>

namespace runa
{

namespace var_graph_helpers
{
//==============================================================================
// Reference counts of arrays

/** The shared part a var holding an array or an object points to. juce::var
    offers no access to an array's count, so it is read from the value's
    layout, which isUsable() confirms once. */
static juce::ReferenceCountedObject* sharedPartOf(const juce::var& v) noexcept
{
    struct Layout
    {
        const void* type;
        juce::ReferenceCountedObject* object;
    };

    static_assert(sizeof(Layout) == sizeof(juce::var), "unexpected layout of juce::var");

    Layout layout;
    std::memcpy(static_cast<void*>(&layout), static_cast<const void*>(&v), sizeof(layout));
    return layout.object;
}

static bool isArrayCountReadable() noexcept
{
    static const bool readable = []
    {
        const juce::var a(juce::Array<juce::var>{juce::var(1)});
        auto* shared = sharedPartOf(a);

        if (shared == nullptr || shared->getReferenceCount() != 1)
            return false;

        const auto* elements = reinterpret_cast<const char*>(a.getArray());
        const auto* base = reinterpret_cast<const char*>(shared);

        if (elements <= base || elements >= base + 64)
            return false;

        const juce::var b(a);
        return shared->getReferenceCount() == 2;
    }();

    return readable;
}

/** True when this var holds the only reference to its array or object. */
static bool isLastReference(const juce::var& v) noexcept
{
    if (v.isArray())
        return isArrayCountReadable() && sharedPartOf(v)->getReferenceCount() == 1;

    if (auto* o = v.getObject())
        return o->getReferenceCount() == 1;

    return false;
}

//==============================================================================
// Releasing

/** The values waiting to be freed by the release running on this thread. */
thread_local std::vector<juce::var>* pendingReleases = nullptr;

static bool needsWorkList(const juce::var& v) noexcept
{
    return v.isArray() || VarGraph::asDynamicObject(v) != nullptr;
}

/** Moves out the values a container about to be freed holds. */
static void takeChildren(juce::var& v, std::vector<juce::var>& pending)
{
    if (!isLastReference(v))
        return;

    if (auto* a = v.getArray())
    {
        for (auto& element : *a)
            if (needsWorkList(element))
                pending.push_back(std::move(element));

        return;
    }

    if (auto* o = VarGraph::asDynamicObject(v); o != nullptr && VarGraph::isPlainObject(*o))
    {
        auto& values = o->getProperties();

        for (int i = 0; i < values.size(); ++i)
            if (auto* value = values.getVarPointerAt(i); needsWorkList(*value))
                pending.push_back(std::move(*value));
    }
}

static void releaseWithWorkList(juce::var&& first) noexcept
{
    if (pendingReleases != nullptr)
    {
        pendingReleases->push_back(std::move(first));
        return;
    }

    std::vector<juce::var> pending;
    pendingReleases = &pending;
    pending.push_back(std::move(first));

    while (!pending.empty())
    {
        auto item = std::move(pending.back());
        pending.pop_back();
        takeChildren(item, pending);
    }

    pendingReleases = nullptr;
}

//==============================================================================
// Writing JSON

/** True for a byte JSON::escapeString writes as it is. */
static bool isPlainJsonByte(char c) noexcept
{
    return c >= 32 && c < 127 && c != '\"' && c != '\\';
}

/** A text as JSON::escapeString writes it, straight into the stream; runs of
    plain characters go in one write. */
static void writeEscaped(juce::OutputStream& out, juce::String::CharPointerType t)
{
    auto escaped = [&out](unsigned int code)
    { out << "\\u" << juce::String::toHexString(static_cast<int>(code)).paddedLeft('0', 4); };

    for (;;)
    {
        const auto* run = t.getAddress();
        auto* end = run;

        while (isPlainJsonByte(*end))
            ++end;

        if (end != run)
        {
            out.write(run, static_cast<size_t>(end - run));
            t = juce::String::CharPointerType(end);
        }

        const auto c = t.getAndAdvance();

        switch (c)
        {
        case 0:
            return;
        case '\"':
            out << "\\\"";
            break;
        case '\\':
            out << "\\\\";
            break;
        case '\a':
            out << "\\a";
            break;
        case '\b':
            out << "\\b";
            break;
        case '\f':
            out << "\\f";
            break;
        case '\t':
            out << "\\t";
            break;
        case '\r':
            out << "\\r";
            break;
        case '\n':
            out << "\\n";
            break;
        default:
            if (c >= 32 && c < 127)
            {
                out << static_cast<char>(c);
            }
            else if (juce::CharPointer_UTF16::getBytesRequiredFor(c) > 2)
            {
                juce::CharPointer_UTF16::CharType pair[2];
                juce::CharPointer_UTF16 utf16(pair);
                utf16.write(c);
                escaped(static_cast<juce::uint16>(pair[0]));
                escaped(static_cast<juce::uint16>(pair[1]));
            }
            else
            {
                escaped(static_cast<juce::uint16>(c));
            }

            break;
        }
    }
}

/** The decimal digits of an integer, as var::toString() gives them. */
static void writeInteger(juce::OutputStream& out, juce::int64 value)
{
    char digits[24];
    char* end = digits + sizeof(digits);
    char* p = end;
    auto magnitude = value < 0 ? 0 - static_cast<juce::uint64>(value) : static_cast<juce::uint64>(value);

    do
    {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);

    if (value < 0)
        *--p = '-';

    out.write(p, static_cast<size_t>(end - p));
}

static void writeScalar(juce::OutputStream& out, const juce::var& v)
{
    if (v.isString())
    {
        out << '"';

        const auto text = v.toString();
        writeEscaped(out, text.getCharPointer());
        out << '"';
    }
    else if (v.isVoid())
        out << "null";
    else if (v.isUndefined())
        out << "undefined";
    else if (v.isBool())
        out << (static_cast<bool>(v) ? "true" : "false");
    else if (juce::int64 integer = 0; VarKind::getInteger(v, integer))
        writeInteger(out, integer);
    else if (v.isDouble())
        out << (std::isfinite(static_cast<double>(v)) ? v.toString() : juce::String("null"));
    else if (!v.isObject())
        out << v.toString();
}
} // namespace var_graph_helpers

//==============================================================================
bool VarGraph::equals(const juce::var& a, const juce::var& b)
{
    if (!(a.isArray() && b.isArray()))
        return a.equals(b);

    // x.equals(y) for arrays compares y's elements with x's, y's on the left.
    std::vector<std::pair<const juce::var*, const juce::var*>> pairs{{&a, &b}};
    std::set<std::pair<const void*, const void*>> compared;

    while (!pairs.empty())
    {
        const auto [x, y] = pairs.back();
        pairs.pop_back();

        if (!(x->isArray() && y->isArray()))
        {
            if (!x->equals(*y))
                return false;

            continue;
        }

        auto* xs = x->getArray();
        auto* ys = y->getArray();

        // A pair met again is either being compared or already equal.
        if (xs == ys || !compared.insert({xs, ys}).second)
            continue;

        if (xs->size() != ys->size())
            return false;

        for (int i = xs->size(); --i >= 0;)
            pairs.push_back({&ys->getReference(i), &xs->getReference(i)});
    }

    return true;
}

bool VarGraph::equalsWithSameType(const juce::var& a, const juce::var& b)
{
    return a.hasSameTypeAs(b) && equals(a, b);
}

int VarGraph::indexOf(const juce::Array<juce::var>& array, const juce::var& value, int start)
{
    for (int i = juce::jmax(0, start); i < array.size(); ++i)
        if (equals(value, array.getReference(i)))
            return i;

    return -1;
}

juce::var VarGraph::clone(const juce::var& value)
{
    auto copyOf = [](const juce::var& source, std::vector<std::pair<const juce::var*, juce::var*>>& work)
    {
        if (auto* a = source.getArray())
        {
            juce::Array<juce::var> elements;
            elements.resize(a->size());
            juce::var copy(std::move(elements));
            auto* target = copy.getArray();

            for (int i = 0; i < a->size(); ++i)
                work.push_back({&a->getReference(i), &target->getReference(i)});

            return copy;
        }

        auto* o = source.getDynamicObject();

        if (o == nullptr || !isPlainObject(*o))
            return source.clone();

        juce::DynamicObject::Ptr copy(new juce::DynamicObject());
        copy->getProperties() = o->getProperties();

        auto& sourceValues = o->getProperties();
        auto& targetValues = copy->getProperties();

        for (int i = 0; i < sourceValues.size(); ++i)
            work.push_back({sourceValues.getVarPointerAt(i), targetValues.getVarPointerAt(i)});

        return juce::var(copy.get());
    };

    std::vector<std::pair<const juce::var*, juce::var*>> work;
    auto result = copyOf(value, work);

    while (!work.empty())
    {
        const auto [source, target] = work.back();
        work.pop_back();
        *target = copyOf(*source, work);
    }

    return result;
}

bool VarGraph::toJSON(const juce::var& value, bool allOnOneLine, size_t maximumBytes, juce::String& text)
{
    using namespace var_graph_helpers;

    struct Frame
    {
        const juce::Array<juce::var>* elements;
        juce::DynamicObject* object;
        int size;
        int next;
        int indent;
    };

    constexpr int indentSize = 2;
    juce::MemoryOutputStream out(1024);
    std::vector<Frame> frames;

    auto spaces = [&out](int n) { out.writeRepeatedByte(' ', static_cast<size_t>(n)); };

    auto write = [&](const juce::var& v, int indent)
    {
        if (auto* a = v.getArray())
        {
            out << '[';

            if (!a->isEmpty() && !allOnOneLine)
                out << juce::newLine;

            frames.push_back({a, nullptr, a->size(), 0, indent});
            return;
        }

        if (auto* record = fixobj::ObjectReference::fromVar(v))
        {
            out << record->toJSON(allOnOneLine).trimEnd();
            return;
        }

        if (v.isObject())
        {
            auto* o = asDynamicObject(v);

            if (o == nullptr || !isPlainObject(*o))
            {
                if (auto* converter = ObjectWithJSONConverter::fromVar(v))
                    converter->writeJSON(out, indent, allOnOneLine);
                else if (o != nullptr)
                    o->writeAsJSON(out, indent, allOnOneLine, 15);

                return;
            }

            out << '{';

            if (!allOnOneLine)
                out << juce::newLine;

            frames.push_back({nullptr, o, o->getProperties().size(), 0, indent});
            return;
        }

        writeScalar(out, v);
    };

    write(value, 0);

    while (!frames.empty())
    {
        // Indents grow with the depth: deep data can make a text of gigabytes.
        if (out.getDataSize() > maximumBytes)
            return false;

        auto& f = frames.back();

        if (f.next < f.size)
        {
            const int i = f.next++;
            const int indent = f.indent + indentSize;

            if (i > 0)
            {
                if (allOnOneLine)
                    out << ", ";
                else
                    out << ',' << juce::newLine;
            }

            if (!allOnOneLine)
                spaces(indent);

            if (f.elements != nullptr)
            {
                write(f.elements->getReference(i), indent);
            }
            else
            {
                auto& properties = f.object->getProperties();
                out << '"';
                writeEscaped(out, properties.getName(i).getCharPointer());
                out << "\": ";
                write(properties.getValueAt(i), indent);
            }

            continue;
        }

        const bool isArray = f.elements != nullptr;

        if (f.size > 0 && !allOnOneLine)
            out << juce::newLine;

        if (!allOnOneLine && (f.size > 0 || !isArray))
            spaces(f.indent);

        out << (isArray ? ']' : '}');
        frames.pop_back();
    }

    if (out.getDataSize() > maximumBytes)
        return false;

    text = out.toUTF8();
    return true;
}

void VarGraph::releaseObject(juce::var& value) noexcept
{
    if (var_graph_helpers::needsWorkList(value))
        var_graph_helpers::releaseWithWorkList(std::move(value));
    else
        value = juce::var();
}

void VarGraph::replaceObject(juce::var& slot, const juce::var& value)
{
    if (&slot == &value)
        return;

    juce::var old(value);
    std::swap(slot, old);
    release(old);
}

void VarGraph::assign(juce::NamedValueSet& set, const juce::Identifier& name, const juce::var& value)
{
    if (auto* slot = set.getVarPointer(name))
        replace(*slot, value);
    else
        set.set(name, value);
}

void VarGraph::setProperty(juce::DynamicObject& object, const juce::Identifier& name, const juce::var& value)
{
    if (isPlainObject(object))
        assign(object.getProperties(), name, value);
    else
        object.setProperty(name, value);
}

bool VarGraph::holdsContainer(const juce::NamedValueSet& set) noexcept
{
    for (auto& nv : set)
        if (nv.value.isObject())
            return true;

    return false;
}

void VarGraph::clear(juce::NamedValueSet& set) noexcept
{
    for (int i = 0; i < set.size(); ++i)
        release(*set.getVarPointerAt(i));

    set.clear();
}

void VarGraph::empty(juce::NamedValueSet& set) noexcept
{
    for (int i = set.size(); --i >= 0;)
    {
        release(*set.getVarPointerAt(i));
        set.remove(set.getName(i));
    }
}

bool VarGraph::isPlainObject(const juce::DynamicObject& object) noexcept
{
    // The program is linked statically: each class has one type_info, and
    // comparing addresses spares the name comparison of type_info's ==. A
    // call's variables are a plain object to scripts.
    const auto* type = &typeid(object);
    return type == &typeid(juce::DynamicObject) || type == &typeid(CallScope);
}

juce::DynamicObject* VarGraph::asDynamicObject(const juce::var& value) noexcept
{
    auto* o = value.getObject();

    if (o == nullptr)
        return nullptr;

    if (&typeid(*o) == &typeid(juce::DynamicObject))
        return static_cast<juce::DynamicObject*>(o);

    return value.getDynamicObject();
}

juce::VariantBuffer* VarGraph::asBuffer(const juce::var& value) noexcept
{
    auto* o = value.getObject();
    return o != nullptr && &typeid(*o) == &typeid(juce::VariantBuffer) ? static_cast<juce::VariantBuffer*>(o) : nullptr;
}

} // namespace runa
