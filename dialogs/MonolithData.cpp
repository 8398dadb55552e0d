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

bool writeBlock(juce::OutputStream& output, int marker, const juce::MemoryBlock& block)
{
    output.writeInt(marker);
    output.writeInt64(static_cast<juce::int64>(block.getSize()));
    return output.write(block.getData(), block.getSize());
}

juce::String toJSONText(const juce::var& v)
{
    return juce::JSON::toString(v, false, 15);
}

/** Expands a frame that states its size within the limit; false for
    anything else. */
bool expandFrame(const juce::MemoryBlock& compressed, juce::int64 limit, juce::MemoryBlock& expanded)
{
    const auto contentSize = ZSTD_getFrameContentSize(compressed.getData(), compressed.getSize());

    if (contentSize == ZSTD_CONTENTSIZE_ERROR || contentSize == ZSTD_CONTENTSIZE_UNKNOWN ||
        contentSize > static_cast<unsigned long long>(limit))
        return false;

    Compressor c(1, MonolithCompressionLevel);
    return c.expand(compressed, expanded).wasOk();
}

juce::String versionText(int major, int minor, int patch)
{
    return juce::String(major) + "." + juce::String(minor) + "." + juce::String(patch);
}

} // namespace

juce::String MonolithData::getMarkerName(int marker)
{
    switch (marker)
    {
    case BeginJSON:
        return "MonolithBeginJSON";
    case EndJSON:
        return "MonolithEndJSON";
    case BeginAssets:
        return "MonolithBeginAssets";
    case AssetJSONStart:
        return "MonolithAssetJSONStart";
    case AssetJSONEnd:
        return "MonolithAssetJSONEnd";
    case AssetStart:
        return "MonolithAssetStart";
    case AssetEnd:
        return "MonolithAssetEnd";
    case EndAssets:
        return "MonolithEndAssets";
    case VersionNumber:
        return "Version Number";
    default:
        return {};
    }
}

juce::int64 MonolithData::expectMarker(Marker marker, bool throwOnMismatch)
{
    if (input->getNumBytesRemaining() < 4)
    {
        input->setPosition(input->getTotalLength());

        if (throwOnMismatch)
            throw "Expected marker " + getMarkerName(marker);

        return 0;
    }

    if (input->readInt() != marker)
    {
        if (throwOnMismatch)
            throw "Expected marker " + getMarkerName(marker);

        return 0;
    }

    if (marker == BeginJSON || marker == AssetJSONStart || marker == AssetStart)
    {
        if (input->getNumBytesRemaining() < 8)
            throw juce::String("Failed to read 8 bytes");

        return input->readInt64();
    }

    return 0;
}

juce::MemoryBlock MonolithData::readBlock(juce::int64 size, juce::int64 limit)
{
    const auto remaining = input->getNumBytesRemaining();

    if (size < 0 || size > limit || (remaining >= 0 && size > remaining))
        throw juce::String("Failed to read ") + juce::String(size) + " bytes";

    juce::MemoryBlock block;

    if (input->readIntoMemoryBlock(block, static_cast<ssize_t>(size)) != static_cast<size_t>(size))
        throw juce::String("Failed to read ") + juce::String(size) + " bytes";

    return block;
}

juce::var MonolithData::readJSON(juce::int64 size)
{
    const auto compressed = readBlock(size, MaxCompressedSize);
    juce::MemoryBlock expanded;

    if (!expandFrame(compressed, MaxDocumentSize, expanded))
        throw juce::String("The dialog data is not a valid compressed document");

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

juce::var MonolithData::getJSON()
{
    if (input->getNumBytesRemaining() < 4 || input->readInt() != BeginJSON)
        return {};

    if (input->getNumBytesRemaining() < 8)
        throw juce::String("Failed to read 8 bytes");

    return readJSON(input->readInt64());
}

juce::int64 MonolithData::readHeader(bool tolerateHeaderErrors)
{
    const bool hasVersion = input->getNumBytesRemaining() >= 4 && input->readInt() == VersionNumber;

    if (!hasVersion)
    {
        if (!tolerateHeaderErrors)
            throw "Expected marker " + getMarkerName(VersionNumber);

        // an earlier payload: the failed test took the begin-JSON marker
        if (input->getNumBytesRemaining() < 8)
            throw juce::String("Failed to read 8 bytes");

        const auto size = input->readInt64();
        return size == -1 ? expectMarker(BeginJSON, true) : size;
    }

    if (input->getNumBytesRemaining() < 12)
        throw juce::String("Failed to read 12 bytes");

    const int major = input->readInt();
    const int minor = input->readInt();
    const int patch = input->readInt();

    if (major != VersionMajor || minor != VersionMinor || patch != VersionPatch)
    {
        if (!tolerateHeaderErrors)
            throw "Version mismatch. " + juce::String("Payload Build Version") + ": " +
                versionText(major, minor, patch) + ", " + "Installer version" + ": " +
                versionText(VersionMajor, VersionMinor, VersionPatch);

        // skip the version end and the begin-JSON marker
        if (input->getNumBytesRemaining() < 16)
            throw juce::String("Failed to read 16 bytes");

        input->readInt();
        input->readInt();
        return input->readInt64();
    }

    expectMarker(MonolithVersionEnd, true);
    return expectMarker(BeginJSON, true);
}

std::unique_ptr<Dialog> MonolithData::createDialog(State& state, bool tolerateHeaderErrors)
{
    const auto document = readJSON(readHeader(tolerateHeaderErrors));

    if (document.getDynamicObject() == nullptr)
        throw juce::String("The payload holds no dialog document");

    expectMarker(EndJSON, true);
    expectMarker(BeginAssets, true);

    Asset::List assets;

    for (;;)
    {
        // a well-formed payload ends with the end-assets marker
        if (input->getNumBytesRemaining() < 4)
            throw "Expected marker " + getMarkerName(EndAssets);

        const auto jsonSize = expectMarker(AssetJSONStart, false);

        if (jsonSize == 0)
            break;

        auto info = readJSON(jsonSize);

        if (info.getDynamicObject() == nullptr)
            throw juce::String("The payload holds a broken asset");

        expectMarker(AssetJSONEnd, true);

        if (input->getNumBytesRemaining() < 4)
            throw "Expected marker " + getMarkerName(AssetStart);

        bool raw = false;
        juce::int64 dataSize = 0;

        if (const int flag = input->readInt(); flag == AssetUncompressed)
        {
            raw = true;
            dataSize = expectMarker(AssetStart, true);
        }
        else
        {
            if (flag != AssetStart)
                throw "Expected marker " + getMarkerName(AssetStart);

            if (input->getNumBytesRemaining() < 8)
                throw juce::String("Failed to read 8 bytes");

            dataSize = input->readInt64();
        }

        auto data = readBlock(dataSize, MaxAssetSize);

        // bytes that are no frame are used as they are
        if (!raw)
            if (juce::MemoryBlock expanded; expandFrame(data, MaxAssetSize, expanded))
                data = std::move(expanded);

        info.getDynamicObject()->setProperty("Data", data);
        assets.add(Asset::fromJSON(info, state.currentRootDirectory));
        expectMarker(AssetEnd, true);
    }

    if (input->getPosition() != input->getTotalLength())
        throw juce::String("Not EOF");

    state.reset(document);
    state.assets.addArray(assets);

    const bool noPages = document.getProperty("Children", {}).size() == 0;
    return std::make_unique<Dialog>(document, state, noPages);
}

juce::Result MonolithData::exportMonolith(State& state, juce::OutputStream& output, bool compressAssets,
                                          State::Job* job)
{
    juce::var document;
    auto* d = juce::MessageManager::existsAndIsCurrentThread() ? state.getFirstDialog() : nullptr;

    if (d != nullptr)
        document = d->exportAsJSON();
    else
        document = state.getDocument();

    auto* source = document.getDynamicObject();

    if (source == nullptr)
        return juce::Result::fail("There is no dialog to export");

    auto* o = new juce::DynamicObject();

    for (const auto& nv : source->getProperties())
        if (nv.name != juce::Identifier("GlobalState") && nv.name != juce::Identifier("Assets"))
            o->setProperty(nv.name, nv.value);

    const auto json = compressText(toJSONText(juce::var(o)));

    if (job != nullptr)
        job->setMessage("Exporting monolith");

    output.writeInt(VersionNumber);
    output.writeInt(VersionMajor);
    output.writeInt(VersionMinor);
    output.writeInt(VersionPatch);
    output.writeInt(MonolithVersionEnd);
    writeBlock(output, BeginJSON, json);
    output.writeInt(EndJSON);
    output.writeInt(BeginAssets);

    for (auto* asset : state.assets)
    {
        if (!asset->isAvailableOnCurrentOS())
            continue;

        if (job != nullptr)
            job->setMessage("Exporting asset " + asset->id);

        const auto& data = asset->data;
        const auto infoObject = asset->toJSON(false, state.currentRootDirectory);
        auto* info = infoObject.getDynamicObject();
        info->removeProperty("Filename");

        // stored text names a file only as an absolute path
        const auto f = Platform::getAbsoluteFile(asset->filename);

        if (f.existsAsFile())
            info->setProperty("Filename", f.getFileName());

        writeBlock(output, AssetJSONStart, compressText(toJSONText(infoObject)));
        output.writeInt(AssetJSONEnd);

        bool written = false;

        if (compressAssets)
        {
            written = writeBlock(output, AssetStart, compressBytes(data));
        }
        else
        {
            output.writeInt(AssetUncompressed);
            written = writeBlock(output, AssetStart, data);
        }

        if (!written)
            return juce::Result::fail("Error writing asset " + asset->id);

        output.writeInt(AssetEnd);
    }

    output.writeInt(EndAssets);
    output.flush();
    return juce::Result::ok();
}

//==============================================================================

juce::var readDialogDataFile(juce::InputStream& input)
{
    const auto start = input.getPosition();
    const bool hasVersion = input.getNumBytesRemaining() >= 4 && input.readInt() == MonolithData::VersionNumber;
    input.setPosition(start);

    MonolithData reader(&input);

    if (hasVersion)
        return reader.readJSON(reader.readHeader(false));

    return reader.getJSON();
}

juce::Result writeInstallerData(State& state, juce::OutputStream& output, bool compressAssets)
{
    return MonolithData::exportMonolith(state, output, compressAssets);
}

} // namespace runa::multipage
