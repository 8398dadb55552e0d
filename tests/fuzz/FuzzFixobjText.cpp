// Untrusted text as the saved memory of fixed-layout record arrays and stacks.

#include "scripting/objects/fixobj/Factory.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzText.h"

#include <cstddef>
#include <cstdint>

namespace
{

// The values set each field's kind: a whole number, a floating-point number, a flag and a run of
// three whole numbers.
juce::var makePrototype()
{
    auto* o = new juce::DynamicObject();
    o->setProperty("note", 0);
    o->setProperty("gain", 1.0);
    o->setProperty("on", true);
    o->setProperty("steps", juce::Array<juce::var>{1, 2, 3});
    return juce::var(o);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // the first byte picks the container length, the rest is the text
    const int length = size > 0 ? data[0] % 9 : 0;
    // Empty input has no first byte, so it gives length 0 and empty text; the test also keeps size
    // - 1 from wrapping around. A first byte of 20 gives 20 % 9 = 2 elements.
    const auto text = size > 0 ? fuzztext::toText(data + 1, size - 1) : juce::String();

    juce::ReferenceCountedObjectPtr<runa::fixobj::Factory> factory(new runa::fixobj::Factory(nullptr, makePrototype()));
    FUZZ_CHECK(factory->getInitResult().wasOk());

    for (const auto& comparison : {juce::var("gain"), juce::var("note,steps"), juce::var()})
    {
        // Set before the containers are made, so both come from a factory that already has this
        // round's comparison.
        factory->setCompareFunction(comparison);

        const auto arrayValue = factory->createArray(length);
        const auto stackValue = factory->createStack(length);
        // These raw pointers are borrowed: the two vars above keep the objects alive until the
        // round ends.
        auto* array = dynamic_cast<runa::fixobj::Array*>(arrayValue.getObject());
        auto* stack = dynamic_cast<runa::fixobj::Stack*>(stackValue.getObject());
        FUZZ_CHECK(array != nullptr && stack != nullptr);

        const auto before = array->toBase64();
        const bool restored = array->fromBase64(text);

        // a refused text changes nothing
        if (!restored)
            FUZZ_CHECK(array->toBase64() == before);

        // Taken whether or not the text was accepted; the stack has the same layout and length, so
        // it must accept what the array writes.
        const auto written = array->toBase64();
        FUZZ_CHECK(stack->fromBase64(written));
        FUZZ_CHECK(stack->toBase64() == written);

        array->sort();
        FUZZ_CHECK(array->toBase64() == written);

        for (int i = 0; i < length; ++i)
        {
            const auto element = array->readByIndex(i);
            // Asks only for some match, not for index i, since an equal record may sit earlier.
            FUZZ_CHECK(array->indexOf(element) != -1);
            stack->insert(element);
            // With length 4, four inserts are tried but at most three elements may be held.
            FUZZ_CHECK(stack->size() <= juce::jmax(0, length - 1));
        }

        juce::MemoryOutputStream json;
        array->writeAsJSON(json, 0, true);
        stack->writeAsJSON(json, 1, false);

        // Index 0 exists while the stack is not empty, and the loop ends only because each removal
        // shrinks it.
        while (!stack->isEmpty())
            FUZZ_CHECK(stack->removeElement(0));
    }

    return 0;
}
