// Untrusted bytes as a file that a script reads (as text, as JSON, XML and an
// enciphered object, and after writing the result back) and as the text of a
// value tree a script decodes: never a crash, text only when it is
// well-formed UTF-8.

#include "core/util/Utf8.h"
#include "scripting/api/Engine.h"
#include "scripting/api/ScriptFile.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzFolder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 65536)
        return 0;

    static const auto folder = fuzzfolder::makeProcessFolder("fuzz_script_file_readers_");
    const auto file = folder.getChildFile("input.json");
    file.replaceWithData(data, size);

    juce::ReferenceCountedObjectPtr<runa::ScriptingObjects::ScriptFile> f(
        new runa::ScriptingObjects::ScriptFile(nullptr, file));

    const auto text = f->loadAsString();
    FUZZ_CHECK(text.isEmpty() || runa::Utf8::isWellFormed(text));

    const auto value = f->loadAsObject();

    if (value.isObject() || value.isArray())
    {
        // what was read writes back as JSON that reads again
        const auto copy = folder.getChildFile("copy.json");
        juce::ReferenceCountedObjectPtr<runa::ScriptingObjects::ScriptFile> out(
            new runa::ScriptingObjects::ScriptFile(nullptr, copy));
        FUZZ_CHECK(out->writeObject(value));
        const auto again = out->loadAsObject();
        FUZZ_CHECK(again.isObject() || again.isArray());

        // and as an enciphered object that reads back with its key only
        FUZZ_CHECK(out->writeEncryptedObject(value, "key"));
        const auto deciphered = out->loadEncryptedObject("key");
        FUZZ_CHECK(deciphered.isObject() || deciphered.isArray());
    }

    f->loadEncryptedObject("key");

    // the same bytes as an XML file
    const auto xmlFile = folder.getChildFile("input.xml");
    xmlFile.replaceWithData(data, size);
    const auto fromXml = juce::ReferenceCountedObjectPtr<runa::ScriptingObjects::ScriptFile>(
                             new runa::ScriptingObjects::ScriptFile(nullptr, xmlFile))
                             ->loadFromXmlFile();
    FUZZ_CHECK(fromXml.isVoid() || fromXml.isObject() || fromXml.isArray());

    const auto xml = runa::ScriptingApi::Engine::decodeBase64ValueTree(juce::String::fromUTF8(
        reinterpret_cast<const char*>(data), static_cast<int>(runa::Utf8::isWellFormed(data, size) ? size : 0)));
    FUZZ_CHECK(xml.isEmpty() || xml.startsWith("<?xml"));
    return 0;
}
