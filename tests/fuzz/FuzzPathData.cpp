// Untrusted bytes and texts as script path data: the base-64 path stream, a
// byte array and the path text form. Whatever loads gives finite-or-not
// bounds without a crash and serialises back into a form that loads again.

#include "scripting/graphics/PathObject.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzText.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using Ptr = juce::ReferenceCountedObjectPtr<runa::ScriptingObjects::PathObject>;
    const auto text = fuzztext::toText(data, size);

    Ptr fromText = new runa::ScriptingObjects::PathObject(nullptr);
    fromText->loadFromData(text);
    fromText->getBounds(1.0);

    Ptr again = new runa::ScriptingObjects::PathObject(nullptr);
    again->loadFromData(fromText->toBase64());
    FUZZ_CHECK(again->toBase64() == fromText->toBase64());

    juce::Array<juce::var> bytes;

    for (std::size_t i = 0; i < size && i < 4096; ++i)
        bytes.add(static_cast<int>(data[i]));

    Ptr fromBytes = new runa::ScriptingObjects::PathObject(nullptr);
    fromBytes->loadFromData(bytes);
    fromBytes->getLength();

    Ptr parsed = new runa::ScriptingObjects::PathObject(nullptr);
    parsed->fromString(text);
    parsed->toString();
    parsed->contains(juce::Array<juce::var>{1, 1});
    return 0;
}
