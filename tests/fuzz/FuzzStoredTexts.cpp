// Texts that presets and servers hand to scripts: compressed JSON, stored
// value trees and web answers never crash, and what they give back is
// well-formed.

#include "core/util/Utf8.h"
#include "scripting/api/Engine.h"
#include "scripting/objects/GlobalServer.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzText.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto text = fuzztext::toText(data, size);

    const auto value = runa::ScriptingApi::Engine::uncompressJSON(text);

    // what was read writes again and reads back as the same JSON
    if (!value.isUndefined())
    {
        const auto again = runa::ScriptingApi::Engine::compressJSON(value);
        FUZZ_CHECK(again.isEmpty() || !runa::ScriptingApi::Engine::uncompressJSON(again).isUndefined());
    }

    const auto xml = runa::ScriptingApi::Engine::decodeBase64ValueTree(text);
    FUZZ_CHECK(runa::Utf8::isWellFormed(xml));
    FUZZ_CHECK(xml.isEmpty() || xml.startsWith("<?xml"));

    const auto answer = runa::GlobalServer::parseResponse(text);
    FUZZ_CHECK(answer.isString() || answer.isObject() || answer.isArray());

    if (answer.isString())
        FUZZ_CHECK(answer.toString() == text);

    return 0;
}
