#include "scripting/interpreter/VarGraph.h"

#include "modules/dsp/VariantBuffer.h"
#include "scripting/interpreter/CallScope.h"
#include "scripting/interpreter/FunctionCall.h"
#include "scripting/interpreter/IndexedObject.h"
#include "scripting/interpreter/MemoryGuard.h"
#include "scripting/interpreter/ObjectWithJSONConverter.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/fixobj/ObjectReference.h"

#include <cmath>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace runa
{

namespace var_graph_helpers
{
/** True when this var holds the only reference to its array or object. */
static bool isLastReference(const juce::var& v) noexcept
{
    return VarKind::holderCount(v) == 1;
}

//==============================================================================
// Releasing

static bool needsWorkList(const juce::var& v) noexcept
{
    return v.isArray() || VarGraph::asDynamicObject(v) != nullptr;
}

/** A container being freed by the release running on this thread: the
    values it holds that hold others are taken out one by one, from the
    place next on. A container another value still holds, or one that is
    neither an array nor a plain object, has nothing to take out. */
class ReleaseFrame
{
public:
    explicit ReleaseFrame(juce::var&& v) noexcept : container(std::move(v)) { start(); }

    /** Takes the value in place of the container, which is given back to
        be let go of (outside: letting it go may release more onto the list
        this frame is in). */
    juce::var replace(juce::var&& v) noexcept
    {
        juce::var old(std::move(container));
        container = std::move(v);
        elements = nullptr;
        properties = nullptr;
        next = 0;
        start();
        return old;
    }

    /** True when a value that holds others is left. */
    bool hasMore() const noexcept { return next < size(); }

    /** Moves the next value that holds others out; hasMore() must be true. */
    juce::var takeNext() noexcept
    {
        juce::var taken(std::move(valueAt(next++)));
        skip();
        return taken;
    }

    /** Lets go of the container: what is left in it holds nothing to walk. */
    void finish() noexcept
    {
        elements = nullptr;
        properties = nullptr;
        container = juce::var();
    }

private:
    void start() noexcept
    {
        if (!isLastReference(container))
            return;

        if (auto* a = container.getArray())
            elements = a;
        else if (auto* o = VarGraph::asDynamicObject(container); o != nullptr && VarGraph::isPlainObject(*o))
            properties = &o->getProperties();

        skip();
    }

    int size() const noexcept
    {
        return elements != nullptr ? elements->size() : properties != nullptr ? properties->size() : 0;
    }

    juce::var& valueAt(int i) const noexcept
    {
        return elements != nullptr ? elements->getReference(i) : *properties->getVarPointerAt(i);
    }

    void skip() noexcept
    {
        for (const int n = size(); next < n && !needsWorkList(valueAt(next));)
            ++next;
    }

    juce::var container;
    juce::Array<juce::var>* elements = nullptr;
    juce::NamedValueSet* properties = nullptr;
    int next = 0;
};

/** The containers waiting to be freed by the release running on this
    thread, innermost last. */
thread_local std::vector<ReleaseFrame>* pendingReleases = nullptr;

/** A value the work list cannot take for want of memory is never freed:
    freeing it here would recurse through what it holds. */
static void keepForever(juce::var& v) noexcept
{
    if (auto* shared = VarKind::sharedOf(v))
        shared->incReferenceCount();

    v = juce::var();
}

static void pushFrame(std::vector<ReleaseFrame>& frames, juce::var&& v) noexcept
{
    try
    {
        frames.emplace_back(std::move(v));
    }
    catch (const std::bad_alloc&)
    {
        keepForever(v);
    }
}

/** True when the array or plain object holds an array or an object. */
static bool holdsContainers(const juce::var& v) noexcept
{
    if (auto* a = v.getArray())
    {
        for (auto& element : *a)
            if (needsWorkList(element))
                return true;

        return false;
    }

    // A plain object is told by its type alone: no cast for the other objects
    // (an API object).
    auto* o = VarKind::objectOf(v);

    if (o == nullptr)
        return false;

    // Function values release what they hold with VarGraph as they go: a
    // chain of them goes link by link through the work list.
    if (auto* f = RunaJavascriptEngine::RootObject::FunctionCall::asFunctionObject(o))
        return f->holdsValues();

    if (auto* f = RunaJavascriptEngine::RootObject::FunctionCall::asInlineFunction(o))
        return VarGraph::holdsContainer(f->getProperties());

    if (!(&typeid(*o) == &typeid(IndexedObject) || &typeid(*o) == &typeid(juce::DynamicObject) ||
          &typeid(*o) == &typeid(CallScope)))
        return false;

    for (auto& nv : static_cast<juce::DynamicObject*>(o)->getProperties())
        if (needsWorkList(nv.value))
            return true;

    return false;
}

/** Frees a container and what only it holds, depth first: a frame per
    container whose values are still being taken out, and a container whose
    last value that holds others is taken out gives its frame to that value,
    so a chain of any length takes one frame and the list's memory grows with
    the depth of branching alone, not with the number of values. */
static void releaseWithWorkList(juce::var&& first) noexcept
{
    if (pendingReleases != nullptr)
    {
        pushFrame(*pendingReleases, std::move(first));
        return;
    }

    std::vector<ReleaseFrame> frames;

    try
    {
        // few: a large block would lie at the heap's top and, freed last,
        // give back everything freed below it
        frames.reserve(4);
    }
    catch (const std::bad_alloc&)
    {
        keepForever(first);
        return;
    }

    pendingReleases = &frames;
    frames.emplace_back(std::move(first));

    while (!frames.empty())
    {
        if (!frames.back().hasMore())
        {
            // moved out first: freeing it may release more onto the list
            auto done = std::move(frames.back());
            frames.pop_back();
            done.finish();
            continue;
        }

        auto child = frames.back().takeNext();

        if (frames.back().hasMore())
        {
            pushFrame(frames, std::move(child));
            continue;
        }

        auto done = frames.back().replace(std::move(child));
        done = juce::var();
    }

    pendingReleases = nullptr;
}

//==============================================================================
// Writing JSON

/** The text being written: appends go to a string without the calls of a
    stream; objects that write their own form get the stream interface. */
class JsonTextWriter : public juce::OutputStream
{
public:
    explicit JsonTextWriter(size_t expectedSize) { buffer.reserve(expectedSize + expectedSize / 8 + 64); }

    void put(char c) { buffer.push_back(c); }
    void put(const char* bytes, size_t n) { buffer.append(bytes, n); }
    void put(const char* text) { buffer.append(text); }
    void spaces(int n) { buffer.append(static_cast<size_t>(n), ' '); }
    void newLine() { buffer.append("\r\n", 2); }

    size_t size() const noexcept { return buffer.size(); }
    juce::String toString() const { return juce::String::fromUTF8(buffer.data(), static_cast<int>(buffer.size())); }

    void flush() override {}
    bool setPosition(juce::int64) override { return false; }
    juce::int64 getPosition() override { return static_cast<juce::int64>(buffer.size()); }

    bool write(const void* data, size_t numBytes) override
    {
        buffer.append(static_cast<const char*>(data), numBytes);
        return true;
    }

    bool writeRepeatedByte(juce::uint8 byte, size_t numTimesToRepeat) override
    {
        buffer.append(numTimesToRepeat, static_cast<char>(byte));
        return true;
    }

private:
    std::string buffer;
};

/** True for a byte JSON::escapeString writes as it is. */
static bool isPlainJsonByte(char c) noexcept
{
    return c >= 32 && c < 127 && c != '\"' && c != '\\';
}

/** A text as JSON::escapeString writes it; runs of plain characters go in
    one append. */
static void writeEscaped(JsonTextWriter& out, juce::String::CharPointerType t)
{
    auto escaped = [&out](unsigned int code)
    {
        static const char digits[] = "0123456789abcdef";
        const char text[] = {'\\',
                             'u',
                             digits[(code >> 12) & 15],
                             digits[(code >> 8) & 15],
                             digits[(code >> 4) & 15],
                             digits[code & 15]};
        out.put(text, sizeof(text));
    };

    for (;;)
    {
        const auto* run = t.getAddress();
        auto* end = run;

        while (isPlainJsonByte(*end))
            ++end;

        if (end != run)
        {
            out.put(run, static_cast<size_t>(end - run));
            t = juce::String::CharPointerType(end);
        }

        const auto c = t.getAndAdvance();

        switch (c)
        {
        case 0:
            return;
        case '\"':
            out.put("\\\"", 2);
            break;
        case '\\':
            out.put("\\\\", 2);
            break;
        case '\a':
            out.put("\\a", 2);
            break;
        case '\b':
            out.put("\\b", 2);
            break;
        case '\f':
            out.put("\\f", 2);
            break;
        case '\t':
            out.put("\\t", 2);
            break;
        case '\r':
            out.put("\\r", 2);
            break;
        case '\n':
            out.put("\\n", 2);
            break;
        default:
            if (c >= 32 && c < 127)
            {
                out.put(static_cast<char>(c));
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
static void writeInteger(JsonTextWriter& out, juce::int64 value)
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

    out.put(p, static_cast<size_t>(end - p));
}

static void writeScalar(JsonTextWriter& out, const juce::var& v)
{
    if (const char* text = VarKind::textOf(v))
    {
        out.put('"');
        writeEscaped(out, juce::String::CharPointerType(text));
        out.put('"');
    }
    else if (juce::int64 integer = 0; VarKind::getInteger(v, integer))
        writeInteger(out, integer);
    else if (v.isVoid())
        out.put("null", 4);
    else if (v.isUndefined())
        out.put("undefined", 9);
    else if (v.isBool())
        out.put(static_cast<bool>(v) ? "true" : "false");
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
    {
        const auto& element = array.getReference(i);
        const int quick = VarKind::plainEquals(value, element, false);

        if (quick > 0 || (quick < 0 && equals(value, element)))
            return i;
    }

    return -1;
}

juce::var VarGraph::clone(const juce::var& value)
{
    auto copyOf = [](const juce::var& source, std::vector<std::pair<const juce::var*, juce::var*>>& work)
    {
        if (auto* a = source.getArray())
        {
            juce::Array<juce::var> elements;
            MemoryGuard::makeRoomIn(elements, a->size());
            elements.resize(a->size());
            juce::var copy(std::move(elements));
            auto* target = copy.getArray();

            for (int i = 0; i < a->size(); ++i)
                work.push_back({&a->getReference(i), &target->getReference(i)});

            return copy;
        }

        auto* o = source.getDynamicObject();

        // Not through var::clone(), which is noexcept: a copy that fails for
        // want of memory ends the script, not the process.
        if (o != nullptr && !isPlainObject(*o))
            return juce::var(o->clone().get());

        if (o == nullptr)
            return source.clone();

        juce::DynamicObject::Ptr copy(new IndexedObject());
        MemoryGuard::makeRoomFor(o->getProperties().size(), sizeof(juce::NamedValueSet::NamedValue));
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

namespace var_graph_helpers
{
/** A lower bound of the bytes of the value's JSON text, counted only until
    it passes the limit: the indentation of every line, the separators, the
    names and texts, one byte for any other value but an object. Indents grow with the
    depth, so deep data can make a text of gigabytes from little memory; this
    tells without writing it. */
static size_t minimumJsonBytes(const juce::var& value, bool allOnOneLine, size_t limit)
{
    struct Frame
    {
        const juce::var* elements;
        const juce::NamedValueSet::NamedValue* properties;
        int size;
        int next;
        size_t indent;
    };

    std::vector<Frame> frames;
    size_t bytes = 0;
    const size_t lineBreak = allOnOneLine ? 0 : 2;

    auto add = [&](const juce::var& v, size_t indent)
    {
        if (auto* a = v.getArray())
        {
            bytes += 2 + (a->isEmpty() ? 0 : 2 * lineBreak + (allOnOneLine ? 0 : indent));
            frames.push_back({a->begin(), nullptr, a->size(), 0, indent});
        }
        else if (auto* o = VarGraph::asDynamicObject(v); o != nullptr && VarGraph::isPlainObject(*o))
        {
            auto& properties = o->getProperties();
            bytes += 2 + lineBreak + (properties.isEmpty() ? 0 : lineBreak) + (allOnOneLine ? 0 : indent);
            frames.push_back({nullptr, properties.begin(), properties.size(), 0, indent});
        }
        else if (const char* text = VarKind::textOf(v))
            bytes += std::strlen(text) + 2;
        else if (!v.isObject())
            bytes += 1; // objects that write their own form may write nothing
    };

    add(value, 0);

    while (!frames.empty() && bytes <= limit)
    {
        auto& f = frames.back();

        if (f.next == f.size)
        {
            frames.pop_back();
            continue;
        }

        const int i = f.next++;
        const auto indent = f.indent + 2;
        bytes += (i > 0 ? (allOnOneLine ? 2 : 1 + lineBreak) : 0) + (allOnOneLine ? 0 : indent);

        if (f.properties != nullptr)
        {
            bytes += std::strlen(f.properties[i].name.getCharPointer().getAddress()) + 4;
            add(f.properties[i].value, indent);
        }
        else
            add(f.elements[i], indent);
    }

    return bytes;
}
} // namespace var_graph_helpers

bool VarGraph::toJSON(const juce::var& value, bool allOnOneLine, size_t maximumBytes, juce::String& text)
{
    using namespace var_graph_helpers;

    const auto expectedBytes = minimumJsonBytes(value, allOnOneLine, maximumBytes);

    if (expectedBytes > maximumBytes)
        return false;

    struct Frame
    {
        bool isArray;
        const juce::var* elements;
        const juce::NamedValueSet::NamedValue* properties;
        int size;
        int next;
        int indent;
    };

    constexpr int indentSize = 2;
    JsonTextWriter out(expectedBytes);
    std::vector<Frame> frames;

    auto write = [&](const juce::var& v, int indent)
    {
        if (auto* a = v.getArray())
        {
            out.put('[');

            if (!a->isEmpty() && !allOnOneLine)
                out.newLine();

            frames.push_back({true, a->begin(), nullptr, a->size(), 0, indent});
            return;
        }

        if (!v.isObject())
        {
            writeScalar(out, v);
            return;
        }

        auto* o = asDynamicObject(v);

        if (o != nullptr && isPlainObject(*o))
        {
            out.put('{');

            if (!allOnOneLine)
                out.newLine();

            auto& properties = o->getProperties();
            frames.push_back({false, nullptr, properties.begin(), properties.size(), 0, indent});
            return;
        }

        if (auto* record = fixobj::ObjectReference::fromVar(v))
            out << record->toJSON(allOnOneLine).trimEnd();
        else if (auto* converter = ObjectWithJSONConverter::fromVar(v))
            converter->writeJSON(out, indent, allOnOneLine);
        else if (o != nullptr)
            o->writeAsJSON(out, indent, allOnOneLine, 15);
    };

    write(value, 0);

    while (!frames.empty())
    {
        // Indents grow with the depth: deep data can make a text of gigabytes.
        if (out.size() > maximumBytes)
            return false;

        auto& f = frames.back();

        if (f.next < f.size)
        {
            const int i = f.next++;
            const int indent = f.indent + indentSize;

            if (i > 0)
            {
                if (allOnOneLine)
                    out.put(", ", 2);
                else
                {
                    out.put(',');
                    out.newLine();
                }
            }

            if (!allOnOneLine)
                out.spaces(indent);

            if (f.isArray)
            {
                write(f.elements[i], indent);
            }
            else
            {
                // the frame's pointer stays valid: writing reads, never adds
                const auto& property = f.properties[i];
                out.put('"');
                writeEscaped(out, property.name.getCharPointer());
                out.put("\": ", 3);
                write(property.value, indent);
            }

            continue;
        }

        const bool isArray = f.isArray;

        if (f.size > 0 && !allOnOneLine)
            out.newLine();

        if (!allOnOneLine && (f.size > 0 || !isArray))
            out.spaces(f.indent);

        out.put(isArray ? ']' : '}');
        frames.pop_back();
    }

    if (out.size() > maximumBytes)
        return false;

    text = out.toString();
    return true;
}

void VarGraph::freeIfLastHolder(juce::var& value) noexcept
{
    using namespace var_graph_helpers;

    // Otherwise another holder keeps it, or what it holds goes without
    // nesting deeper.
    if (isLastReference(value) && holdsContainers(value))
        releaseWithWorkList(std::move(value));
}

void VarGraph::replaceObject(juce::var& slot, const juce::var& value)
{
    if (&slot == &value)
        return;

    juce::var old(value);
    std::swap(slot, old);
    release(old);
}

namespace var_graph_helpers
{
using NamedValues = juce::Array<juce::NamedValueSet::NamedValue>;

static bool isSetAnArray() noexcept;

/** Throws std::bad_alloc unless the set can take one more name. */
static void makeRoomForName(juce::NamedValueSet& set)
{
    if (isSetAnArray())
        MemoryGuard::makeRoomIn(reinterpret_cast<NamedValues&>(set));
    else if (!MemoryGuard::canHoldArray(static_cast<std::int64_t>(set.size()) + 1,
                                        sizeof(juce::NamedValueSet::NamedValue)))
        throw std::bad_alloc();
}
} // namespace var_graph_helpers

void VarGraph::assign(juce::NamedValueSet& set, const juce::Identifier& name, const juce::var& value)
{
    if (auto* slot = set.getVarPointer(name))
    {
        replace(*slot, value);
    }
    else
    {
        append(set, name, value);
    }
}

namespace var_graph_helpers
{
/** A NamedValueSet is its array of named values and nothing more; checked
    once on values of its own, else sets are written through set(). */
static bool isSetAnArray() noexcept
{
    static const bool matches = []
    {
        if (sizeof(juce::NamedValueSet) != sizeof(NamedValues))
            return false;

        juce::NamedValueSet set;
        set.set("a", 1);
        auto& values = reinterpret_cast<NamedValues&>(set);

        if (values.size() != 1 || values.begin() != set.begin())
            return false;

        values.add(juce::NamedValueSet::NamedValue("b", 2));
        return set.size() == 2 && set.getName(1) == juce::Identifier("b") && static_cast<int>(set["b"]) == 2 &&
               set.getVarPointerAt(1) == &values.getReference(1).value;
    }();

    return matches;
}
} // namespace var_graph_helpers

void VarGraph::append(juce::NamedValueSet& set, const juce::Identifier& name, const juce::var& value)
{
    var_graph_helpers::makeRoomForName(set);

    if (var_graph_helpers::isSetAnArray())
        reinterpret_cast<var_graph_helpers::NamedValues&>(set).add(juce::NamedValueSet::NamedValue(name, value));
    else
        set.set(name, value);
}

void VarGraph::setProperty(juce::DynamicObject& object, const juce::Identifier& name, const juce::var& value)
{
    if (auto* o = IndexedObject::cast(&object))
        o->assign(name, value);
    else if (isPlainObject(object))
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

void VarGraph::truncate(juce::NamedValueSet& set, int numKept) noexcept
{
    for (int i = set.size(); --i >= numKept;)
        release(*set.getVarPointerAt(i));

    if (var_graph_helpers::isSetAnArray())
    {
        MemoryGuard::truncate(reinterpret_cast<var_graph_helpers::NamedValues&>(set), numKept);
        return;
    }

    for (int i = set.size(); --i >= numKept;)
        set.remove(set.getName(i));
}

bool VarGraph::isPlainObject(const juce::DynamicObject& object) noexcept
{
    // The program is linked statically: each class has one type_info, and
    // comparing addresses spares the name comparison of type_info's ==. A
    // call's variables are a plain object to scripts.
    const auto* type = &typeid(object);
    return type == &typeid(IndexedObject) || type == &typeid(juce::DynamicObject) || type == &typeid(CallScope);
}

juce::DynamicObject* VarGraph::asDynamicObject(const juce::var& value) noexcept
{
    auto* o = value.getObject();

    if (o == nullptr)
        return nullptr;

    if (&typeid(*o) == &typeid(IndexedObject) || &typeid(*o) == &typeid(juce::DynamicObject))
        return static_cast<juce::DynamicObject*>(o);

    return value.getDynamicObject();
}

juce::VariantBuffer* VarGraph::asBuffer(const juce::var& value) noexcept
{
    auto* o = value.getObject();
    return o != nullptr && &typeid(*o) == &typeid(juce::VariantBuffer) ? static_cast<juce::VariantBuffer*>(o) : nullptr;
}

} // namespace runa
