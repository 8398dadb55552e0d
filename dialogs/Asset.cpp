#include "dialogs/Asset.h"

#include "core/compression/ZCompressor.h"
#include "core/gui/CheckedImageReader.h"
#include "core/platform/Platform.h"
#include "core/util/StoredNumber.h"
#include "css/Parser.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace runa::multipage
{

namespace
{

using Compressor = zstd::ZCompressor<zstd::NoDictionaryProvider<void>>;
constexpr int CompressionLevel = 19;
constexpr size_t ChunkSize = 8192;

juce::MemoryBlock readData(const juce::var& v)
{
    if (const auto* mb = v.getBinaryData())
        return *mb;

    // a document read back from JSON text carries the bytes as base64
    juce::MemoryBlock mb;

    if (v.isString())
        mb.fromBase64Encoding(v.toString());

    return mb;
}

/** Whether FreeType reads a face from the bytes: the toolkit's typeface
    crashes on bytes it cannot read. */
bool isReadableFontData(const juce::MemoryBlock& data)
{
    FT_Library library = nullptr;

    if (FT_Init_FreeType(&library) != 0)
        return false;

    FT_Face face = nullptr;
    const bool ok = FT_New_Memory_Face(library, static_cast<const FT_Byte*>(data.getData()),
                                       static_cast<FT_Long>(data.getSize()), 0, &face) == 0;

    if (face != nullptr)
        FT_Done_Face(face);

    FT_Done_FreeType(library);
    return ok;
}

} // namespace

Asset::Type Asset::getTypeForFile(const juce::File& f)
{
    if (juce::ImageFileFormat::findImageFormatForFileExtension(f) != nullptr)
        return Type::Image;

    const auto ext = f.getFileExtension();

    if (ext == ".txt" || ext == ".md" || ext == ".js" || ext == ".html")
        return Type::Text;

    if (ext == ".ttf" || ext == ".otf")
        return Type::Font;

    if (ext == ".css")
        return Type::CSS;

    if (ext == ".zip")
        return Type::Archive;

    return Type::File;
}

juce::String Asset::getTypeName(int t)
{
    static const char* names[] = {"Image", "File", "Font", "Text", "CSS", "Archive"};
    return juce::isPositiveAndBelow(t, 6) ? juce::String(names[t]) : juce::String();
}

juce::String Asset::getOSName(int o)
{
    switch (o)
    {
    case 1:
        return "Win";
    case 2:
        return "Mac";
    case 3:
        return "Linux";
    default:
        return "All";
    }
}

Asset::Ptr Asset::fromFile(const juce::File& f)
{
    Ptr a = new Asset();
    a->type = static_cast<int>(getTypeForFile(f));
    a->filename = f.getFullPathName();
    a->id = "asset_" + juce::String(static_cast<juce::uint64>(a->filename.hashCode64()));
    a->loadFromFile();
    return a;
}

Asset::Ptr Asset::fromJSON(const juce::var& obj, const juce::File& rootFolder)
{
    const int jsonType = StoredNumber::toInt(obj.getProperty("Type", 0));
    const auto jsonId = obj.getProperty("ID", "").toString();
    const auto name = obj.getProperty("Filename", "").toString();
    const bool relative = obj.getProperty("RelativePath", false);

    // payload records carry both: their own bytes win over a file of that name
    if (!obj.hasProperty("Data") && name.isNotEmpty() && rootFolder.isDirectory())
    {
        const auto f = relative ? Platform::getChildFile(rootFolder, name) : Platform::getAbsoluteFile(name);

        if (f != juce::File())
        {
            auto a = fromFile(f);
            a->id = jsonId;
            a->useRelativePath = relative;
            a->os = StoredNumber::toInt(obj.getProperty("OperatingSystem", 0));
            return a;
        }
    }

    Ptr a = new Asset();
    a->type = jsonType;
    a->id = jsonId;
    a->filename = name;
    a->useRelativePath = relative;
    a->os = StoredNumber::toInt(obj.getProperty("OperatingSystem", 0));
    a->data = readData(obj.getProperty("Data", {}));

    juce::MemoryBlock expanded;

    // bytes that are not a frame are used as they are
    if (a->data.getSize() > 0 && expandBlock(a->data, expanded).wasOk())
        a->data = std::move(expanded);

    if (a->data.getSize() == 1)
        a->os = static_cast<int>(TargetOS::LeftOut);

    return a;
}

juce::var Asset::toJSON(bool embedData, const juce::File& rootFolder) const
{
    auto* o = new juce::DynamicObject();
    o->setProperty("Type", type);
    o->setProperty("ID", id);
    o->setProperty("RelativePath", useRelativePath);
    o->setProperty("OperatingSystem", os);

    if (embedData)
    {
        juce::MemoryBlock compressed;
        compressBlock(data, compressed);
        o->setProperty("Data", compressed);
    }
    else
        o->setProperty("Filename", getRelativeFileName(rootFolder));

    return juce::var(o);
}

juce::String Asset::getRelativeFileName(const juce::File& rootFolder) const
{
    if (!useRelativePath)
        return filename;

    return juce::File(filename).getRelativePathFrom(rootFolder).replaceCharacter('\\', '/');
}

bool Asset::isAvailableOnCurrentOS() const
{
    return os == static_cast<int>(TargetOS::All) || os == static_cast<int>(Platform::getOperatingSystem());
}

juce::File Asset::getFile() const
{
    return Platform::getAbsoluteFile(filename);
}

void Asset::loadFromFile()
{
    juce::MemoryBlock mb;

    if (getFile().loadFileAsData(mb))
        data = std::move(mb);
}

juce::String Asset::toText(bool reload) const
{
    if (type != static_cast<int>(Type::Text) && type != static_cast<int>(Type::CSS))
        return {};

    if (reload && getFile().existsAsFile())
        return getFile().loadFileAsString();

    if (!juce::CharPointer_UTF8::isValidString(static_cast<const char*>(data.getData()),
                                               static_cast<int>(data.getSize())))
        return {};

    return juce::String::fromUTF8(static_cast<const char*>(data.getData()), static_cast<int>(data.getSize()));
}

juce::Font Asset::toFont() const
{
    if (type != static_cast<int>(Type::Font) || !isReadableFontData(data))
        return juce::Font(13.0f);

    if (auto tf = juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize()))
        return juce::Font(tf);

    return juce::Font(13.0f);
}

juce::Image Asset::toImage() const
{
    if (type != static_cast<int>(Type::Image))
        return {};

    return CheckedImageReader::load(data.getData(), data.getSize());
}

simple_css::StyleSheet::Collection Asset::toStyleSheet(const juce::String& extraCode) const
{
    simple_css::Parser p(toText(false) + extraCode);
    p.parse();
    return p.getCSSValues();
}

bool Asset::writeToFile(const juce::File& target, State::Job& job) const
{
    if (!isAvailableOnCurrentOS())
        throw juce::Result::fail("Trying to access an asset that isn't included in the current OS");

    target.deleteFile();
    juce::FileOutputStream out(target, 16384);

    if (!out.openedOk())
        throw juce::Result::fail("Error at writing file: " + out.getStatus().getErrorMessage());

    const auto total = data.getSize();
    const auto* bytes = static_cast<const char*>(data.getData());
    size_t written = 0;

    while (written < total)
    {
        const auto n = juce::jmin(ChunkSize, total - written);
        job.setProgress(static_cast<double>(written) / static_cast<double>(total));

        if (!out.write(bytes + written, n) || juce::Thread::currentThreadShouldExit())
            throw juce::Result::fail("File write operation failed at " +
                                     juce::String(static_cast<juce::int64>(written / 1024)) + "kb. Disk full?");

        written += n;
    }

    out.flush();
    return written == total;
}

void Asset::writeCppData(juce::OutputStream& out, const juce::String& nl, State::Job& job) const
{
    job.setProgress(0.0);
    job.setMessage("Compressing " + id);

    juce::MemoryBlock array;

    if (isAvailableOnCurrentOS())
    {
        compressBlock(data, array);
        job.setMessage("Embedding " + id);
    }
    else
    {
        out << nl << "// do not include for current OS...";
        array.setSize(1, true);
    }

    const auto length = array.getSize();
    out << nl << "static const unsigned char " << id << "[" << juce::String(static_cast<juce::int64>(length))
        << "] = { ";

    const auto* b = static_cast<const juce::uint8*>(array.getData());

    for (size_t i = 0; i < length; ++i)
    {
        if (i > 0)
            out << ",";

        out << juce::String(static_cast<int>(b[i]));

        if (i % 40 == 39)
        {
            job.setProgress(0.5 + 0.5 * static_cast<double>(i) / static_cast<double>(length));
            out << nl;
        }
    }

    out << " };";
    out << nl << "static constexpr char " << id << "_Filename[" << juce::String(filename.length() + 1) << "] = \""
        << filename.replaceCharacter('\\', '/') << "\";";
    out << nl << "static constexpr Asset::Type " << id << "_Type = Asset::Type::" << getTypeName(type) << ";";
}

juce::Result Asset::compressBlock(const juce::MemoryBlock& input, juce::MemoryBlock& output)
{
    Compressor c(2, CompressionLevel);
    return c.compress(input, output);
}

juce::Result Asset::expandBlock(const juce::MemoryBlock& input, juce::MemoryBlock& output)
{
    Compressor c(2, CompressionLevel);
    return c.expand(input, output);
}

} // namespace runa::multipage
