#include "dialogs/MonolithData.h"

#include "core/compression/ZCompressor.h"
#include "core/platform/Platform.h"
#include "core/util/Utf8.h"
#include "dialogs/Dialog.h"

#include <zstd.h>

namespace runa::multipage
{

namespace
{

using Compressor = zstd::ZCompressor<zstd::NoDictionaryProvider<void>>;

constexpr int MonolithCompressionLevel = 19;

juce::MemoryBlock compressBytes(const juce::MemoryBlock& raw)
{
    Compressor c(0, MonolithCompressionLevel);
    juce::MemoryBlock out;
    c.compress(raw, out);
    return out;
}

juce::MemoryBlock compressText(const juce::String& text)
{
    juce::MemoryBlock raw(text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    return compressBytes(raw);
}

void writeBlock(juce::OutputStream& output, int marker, const juce::MemoryBlock& block)
{
    output.writeInt(marker);
    output.writeInt64(static_cast<juce::int64>(block.getSize()));
    output.write(block.getData(), block.getSize());
}

juce::String toJSONText(const juce::var& v)
{
    return juce::JSON::toString(v, false, 15);
}

} // namespace

juce::var readDialogDataFile(juce::InputStream& input)
{
    if (input.readInt() != MonolithData::BeginJSON)
        return {};

    const auto size = input.readInt64();
    const auto remaining = input.getNumBytesRemaining();

    if (size < 0 || size > MonolithData::MaxCompressedSize || (remaining >= 0 && size > remaining))
        throw juce::String("Failed to read ") + juce::String(size) + " bytes";

    juce::MemoryBlock compressed;

    if (input.readIntoMemoryBlock(compressed, static_cast<ssize_t>(size)) != static_cast<size_t>(size))
        throw juce::String("Failed to read ") + juce::String(size) + " bytes";

    const auto contentSize = ZSTD_getFrameContentSize(compressed.getData(), compressed.getSize());

    if (contentSize == ZSTD_CONTENTSIZE_ERROR || contentSize == ZSTD_CONTENTSIZE_UNKNOWN ||
        contentSize > static_cast<unsigned long long>(MonolithData::MaxDocumentSize))
        throw juce::String("The dialog data is not a valid compressed document");

    Compressor c(1, MonolithCompressionLevel);
    juce::MemoryBlock expanded;
    const auto r = c.expand(compressed, expanded);

    if (r.failed())
        throw r.getErrorMessage();

    // the text ends at its zero byte
    const auto* bytes = static_cast<const char*>(expanded.getData());
    const auto length = std::find(bytes, bytes + expanded.getSize(), '\0') - bytes;

    juce::String text;

    if (!Utf8::toText(bytes, static_cast<size_t>(length), text))
        throw juce::String("The dialog data is not UTF-8 text");

    juce::var document;
    const auto parsed = State::parseJSON(text, document);

    if (parsed.failed())
        throw parsed.getErrorMessage();

    return document;
}

juce::Result writeInstallerData(State& state, juce::OutputStream& output, bool compressAssets)
{
    juce::var document;
    auto* d = juce::MessageManager::existsAndIsCurrentThread() ? state.getFirstDialog() : nullptr;

    if (d != nullptr)
        document = d->exportAsJSON();
    else
        document = state.getDocument();

    auto* o = new juce::DynamicObject();

    if (auto* source = document.getDynamicObject())
        for (const auto& nv : source->getProperties())
            if (nv.name != juce::Identifier("GlobalState") && nv.name != juce::Identifier("Assets"))
                o->setProperty(nv.name, nv.value);

    writeBlock(output, MonolithData::BeginJSON, compressText(toJSONText(juce::var(o))));
    output.writeInt(MonolithData::EndJSON);
    output.writeInt(MonolithData::BeginAssets);

    for (auto* asset : state.assets)
    {
        if (!asset->isAvailableOnCurrentOS())
            continue;

        const auto& data = asset->data;
        const auto infoObject = asset->toJSON(false, state.currentRootDirectory);
        auto* info = infoObject.getDynamicObject();
        info->removeProperty("Filename");

        const auto f = Platform::getAbsoluteFile(asset->filename);

        if (f.existsAsFile())
            info->setProperty("Filename", f.getFileName());

        writeBlock(output, MonolithData::AssetJSONStart, compressText(toJSONText(infoObject)));
        output.writeInt(MonolithData::AssetJSONEnd);

        if (compressAssets)
            writeBlock(output, MonolithData::AssetStart, compressBytes(data));
        else
        {
            output.writeInt(MonolithData::AssetUncompressed);
            writeBlock(output, MonolithData::AssetStart, data);
        }

        output.writeInt(MonolithData::AssetEnd);
    }

    output.writeInt(MonolithData::EndAssets);
    output.flush();
    return juce::Result::ok();
}

} // namespace runa::multipage
