/*
 * Checks at start whether the bytes of a juce::var can be read directly, and holds the number
 * conversions that go through StoredNumber. probe() fills the static layout once; the inline
 * functions of VarKind read raw bytes when it has set known, and call var itself otherwise. Code
 * that runs before this initialisation sees a zeroed layout, so known is false and it takes var's
 * own path.
 */
#include "scripting/interpreter/VarKind.h"

#include "core/util/StoredNumber.h"

namespace runa
{

// toInt64() comes here after getInteger() has refused the value, so v is neither an int nor a
// 64-bit integer. What is left after doubles and texts, such as a boolean or void, is converted by
// var.
juce::int64 VarKind::otherToInt64(const juce::var& v) noexcept
{
    if (isDouble(v))
        return StoredNumber::toInt64(doubleOf(v));

    if (v.isString())
        return StoredNumber::toInt64(v.toString());

    return static_cast<juce::int64>(v);
}

juce::int64 VarKind::leadingInt64(const juce::String& text) noexcept
{
    return StoredNumber::toInt64(text);
}

int VarKind::leadingInt(const juce::String& text) noexcept
{
    return StoredNumber::toInt(text);
}

VarKind::Layout VarKind::probe() noexcept
{
    Layout l;

    // The reads assume one pointer-sized type word and a value of the same size. With any other
    // size the default Layout is returned, whose known is false.
    if (sizeof(juce::var) != 2 * sizeof(std::uintptr_t))
        return l;

    // Two values of a kind show that the type word depends on the kind and not on the content.
    // 0x123456789ab needs more than 32 bits, so a read that lost the upper half would fail the
    // test.
    const juce::var int64A(static_cast<juce::int64>(0x123456789ab)), int64B(static_cast<juce::int64>(-7));
    const juce::var realA(2.5), realB(-1.0e300);
    const auto undefined = juce::var::undefined();
    const juce::var voidA, voidB;
    const juce::var int32A(1), int32B(-123456);
    const auto& other = int32A;
    const juce::var yes(true), no(false), textA("a"), textB(juce::String("bc"));
    juce::DynamicObject::Ptr objectA(new juce::DynamicObject()), objectB(new juce::DynamicObject());
    const juce::var objectVarA(objectA.get()), objectVarB(objectB.get()), arrayVar(juce::Array<juce::var>{});

    const bool matches =
        typeOf(int64A) == typeOf(int64B) && typeOf(realA) == typeOf(realB) &&
        valueOf<juce::int64>(int64A) == 0x123456789ab && valueOf<juce::int64>(int64B) == -7 &&
        valueOf<double>(realA) == 2.5 && valueOf<double>(realB) == -1.0e300 && typeOf(int64A) != typeOf(realA) &&
        typeOf(undefined) != typeOf(other) && typeOf(undefined) == typeOf(juce::var::undefined()) &&
        typeOf(other) != typeOf(int64A) && typeOf(int32A) == typeOf(int32B) && valueOf<int>(int32A) == 1 &&
        valueOf<int>(int32B) == -123456 && typeOf(int32A) != typeOf(realA) &&
        typeOf(objectVarA) == typeOf(objectVarB) && typeOf(objectVarA) != typeOf(arrayVar) &&
        typeOf(arrayVar) == typeOf(juce::var(juce::Array<juce::var>{juce::var(1)})) && arrayVar.isArray() &&
        valueOf<juce::ReferenceCountedObject*>(objectVarA) == objectA.get() &&
        valueOf<juce::ReferenceCountedObject*>(objectVarB) == objectB.get() &&
        objectVarA.getObject() == objectA.get() && typeOf(yes) == typeOf(no) && typeOf(yes) != typeOf(int32A) &&
        typeOf(yes) != typeOf(int64A) && typeOf(yes) != typeOf(realA) && typeOf(yes) != typeOf(undefined) &&
        typeOf(yes) != typeOf(objectVarA) && valueOf<bool>(yes) && !valueOf<bool>(no);

    if (matches)
    {
        l.int32 = typeOf(int32A);
        l.int64 = typeOf(int64A);
        l.real = typeOf(realA);
        l.undefined = typeOf(undefined);
        l.object = typeOf(objectVarA);
        l.array = typeOf(arrayVar);
        l.boolean = typeOf(yes);
        l.string = typeOf(textA);
        l.empty = typeOf(voidA);
        l.known = true;

        // an array is held as its shared part, whose count var keeps
        auto* shared = valueOf<juce::ReferenceCountedObject*>(arrayVar);
        const auto* elements = reinterpret_cast<const char*>(arrayVar.getArray());
        const auto* base = reinterpret_cast<const char*>(shared);

        // The array must lie less than 64 bytes behind the supposed shared part, and the count
        // must go from 1 to 2 while copy lives. Otherwise arrayCountReadable stays false and
        // holderCount() gives -1 for arrays.
        if (shared != nullptr && shared->getReferenceCount() == 1 && elements > base && elements < base + 64)
        {
            const juce::var copy(arrayVar);
            l.arrayCountReadable = shared->getReferenceCount() == 2;
        }

        // a text is held as the text object, whose one member points at its bytes
        l.textInPlace = sizeof(juce::String) == sizeof(const char*) && typeOf(textA) == typeOf(textB) &&
                        valueOf<const char*>(textA) == textA.toString().toRawUTF8() &&
                        valueOf<const char*>(textB) == textB.toString().toRawUTF8();
    }

    return l;
}

const VarKind::Layout VarKind::layout = VarKind::probe();

} // namespace runa
