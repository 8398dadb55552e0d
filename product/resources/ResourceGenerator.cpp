// Builds the plug-in's embedded resources from the readable files next to this
// program: the module tree, the external files and the factory user presets
// (value-tree XML, each compressed over its built-in dictionary), the four
// resource pools as pool data streams and the four message-dialog icons, drawn
// here and written as PNG. The external files' custom fonts name their font
// file in "Source"; its bytes go into "Data" and "Size", and the "CustomFonts"
// tree is written as a frame of its own. Each "ExternalScripts"
// child names its script file, relative to the source folder, in "FileName";
// the file's text goes into "Content". The image pool holds every PNG file of
// the image folder as "{PROJECT_FOLDER}" + its file name; the other pools are
// empty.
//
// runa_resource_generator <source folder> <output folder> <image folder>

#include "core/compression/ZCompressor.h"
#include "core/util/Utf8.h"
#include "resources/pools/PoolHelpers.h"
#include "resources/pools/SharedPoolBase.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdio>
#include <functional>
#include <map>

namespace
{

bool fail(const juce::String& message)
{
    std::fprintf(stderr, "runa_resource_generator: %s\n", message.toRawUTF8());
    return false;
}

bool readTree(const juce::File& source, const juce::Identifier& expectedType, juce::ValueTree& tree)
{
    auto xml = juce::parseXML(source);

    if (xml == nullptr)
        return fail(source.getFullPathName() + " is not valid XML");

    tree = juce::ValueTree::fromXml(*xml);

    if (!tree.isValid() || tree.getType() != expectedType)
        return fail(source.getFullPathName() + " does not hold a \"" + expectedType.toString() + "\" tree");

    return true;
}

bool writeBlock(const juce::File& target, const juce::MemoryBlock& data)
{
    if (!target.replaceWithData(data.getData(), data.getSize()))
        return fail("can't write " + target.getFullPathName());

    return true;
}

/** Replaces each "Source" of the "CustomFonts" children with the font file's
    bytes ("Data") and their number ("Size"). */
bool embedFonts(juce::ValueTree& externalFiles)
{
    auto fonts = externalFiles.getChildWithName("CustomFonts");

    for (auto font : fonts)
    {
        const auto sourcePath = font.getProperty("Source").toString();

        if (sourcePath.isEmpty())
            continue;

        const juce::File file(sourcePath);
        juce::MemoryBlock data;

        if (!juce::File::isAbsolutePath(sourcePath) || !file.loadFileAsData(data) || data.isEmpty())
            return fail("can't read the font file " + sourcePath + " (scripts/packages.txt lists its package)");

        if (!file.hasFileExtension("ttf;otf"))
            return fail(sourcePath + " is not a .ttf or .otf font");

        font.removeProperty("Source", nullptr);
        font.setProperty("Data", juce::var(data), nullptr);
        font.setProperty("Size", static_cast<int>(data.getSize()), nullptr);
    }

    return true;
}

/** Fills each "ExternalScripts" child's "Content" with the text of the script
    file its "FileName" names inside the source folder. */
bool embedScripts(const juce::File& sourceFolder, juce::ValueTree& externalFiles)
{
    for (auto script : externalFiles.getChildWithName("ExternalScripts"))
    {
        const auto name = script.getProperty("FileName").toString();
        const auto file = sourceFolder.getChildFile(name);
        juce::MemoryBlock data;
        juce::String text;

        if (name.isEmpty() || juce::File::isAbsolutePath(name) || !file.isAChildOf(sourceFolder))
            return fail("the script name \"" + name + "\" is not a path inside " + sourceFolder.getFullPathName());

        if (!file.loadFileAsData(data))
            return fail("can't read the script " + file.getFullPathName());

        if (!runa::Utf8::toText(data.getData(), data.getSize(), text))
            return fail(file.getFullPathName() + " is not UTF-8 text");

        script.setProperty("Content", text, nullptr);
    }

    return true;
}

template <typename Provider>
bool writeFrame(const juce::String& what, const juce::ValueTree& tree, const juce::File& target)
{
    zstd::ZCompressor<Provider> compressor(2, 19);
    juce::MemoryBlock frame;
    auto r = compressor.compress(tree, frame);

    if (r.failed())
        return fail(what + ": " + r.getErrorMessage());

    juce::ValueTree back;
    r = compressor.expand(frame, back);

    if (r.failed() || !back.isEquivalentTo(tree))
        return fail(what + " does not expand to the same tree");

    return writeBlock(target, frame);
}

template <typename Provider>
bool writeCompressedTree(const juce::File& source, const juce::Identifier& expectedType, const juce::File& target,
                         const std::function<bool(juce::ValueTree&)>& prepare = {})
{
    juce::ValueTree tree;

    if (!readTree(source, expectedType, tree))
        return false;

    if (prepare && !prepare(tree))
        return false;

    return writeFrame<Provider>(source.getFileName(), tree, target);
}

/** The external files without the font bytes, and the "CustomFonts" tree
    as a frame of its own, so a start-up that draws no text never expands
    the fonts. The external files keep an empty "CustomFonts" child. */
bool writeExternalFiles(const juce::File& source, const juce::File& output)
{
    juce::ValueTree tree;

    if (!readTree(source.getChildFile("ExternalFiles.xml"), "ExternalFiles", tree) || !embedScripts(source, tree) ||
        !embedFonts(tree))
        return false;

    const auto fonts = tree.getChildWithName("CustomFonts");
    const auto fontsCopy = fonts.createCopy();
    juce::ValueTree(fonts).removeAllChildren(nullptr);

    return writeFrame<runa::JavascriptDictionaryProvider>("ExternalFiles.xml", tree,
                                                          output.getChildFile("ExternalFiles.dat")) &&
           writeFrame<runa::JavascriptDictionaryProvider>("the custom fonts", fontsCopy,
                                                          output.getChildFile("CustomFonts.dat"));
}

/** The pool data stream of a pool without entries, as the pools write it. */
bool writeEmptyPool(const juce::File& target)
{
    runa::ImagePool pool(nullptr, nullptr);
    juce::MemoryBlock stream;
    const auto r = pool.getDataProvider()->writePoolData(new juce::MemoryOutputStream(stream, false), nullptr);

    if (r.failed())
        return fail("empty pool: " + r.getErrorMessage());

    if (stream.getSize() != 28)
        return fail("an empty pool must be 28 bytes, not " + juce::String(stream.getSize()));

    return writeBlock(target, stream);
}

/** Serves the image files to the pool by their reference text while it loads them. */
class ImageFolderProvider : public runa::PoolBase::DataProvider
{
public:
    using DataProvider::DataProvider;

    juce::MemoryInputStream* createInputStreamForReference(const juce::String& referenceString) override
    {
        const auto file = files.find(referenceString);

        if (file == files.end())
            return nullptr;

        return new juce::MemoryInputStream(file->second, true);
    }

    std::map<juce::String, juce::MemoryBlock> files;
};

/** The image pool of the folder's PNG files, in reference order, as a pool data stream. Every file must decode
    as an image: a broken one stops the build. */
bool writeImagePool(const juce::File& folder, const juce::File& target)
{
    runa::ImagePool pool(nullptr, nullptr);
    auto* provider = new ImageFolderProvider(&pool);
    pool.setDataProvider(provider);

    const auto files = folder.findChildFiles(juce::File::findFiles, false, "*.png");

    if (files.isEmpty())
        return fail("no PNG files in " + folder.getFullPathName());

    for (const auto& file : files)
    {
        const auto reference = "{PROJECT_FOLDER}" + file.getFileName();

        if (!file.loadFileAsData(provider->files[reference]))
            return fail("can't read " + file.getFullPathName());
    }

    for (const auto& file : provider->files)
    {
        const auto& referenceText = file.first;
        const runa::PoolReference reference(&pool, referenceText, runa::FileHandlerBase::Images);
        auto item = pool.loadFromReference(reference, runa::CacheStrong);

        if (item.getData() == nullptr || !item.getData()->isValid())
            return fail(referenceText + " is not a readable image");

        runa::PoolHelpers::fillMetadata(*item.getData(), item.get()->additionalData);
    }

    juce::MemoryBlock stream;
    const auto r = provider->writePoolData(new juce::MemoryOutputStream(stream, false), nullptr);

    if (r.failed())
        return fail("image pool: " + r.getErrorMessage());

    return writeBlock(target, stream);
}

//==============================================================================
// The dialog icons: a coloured badge with a white sign.

enum class IconKind
{
    Error,
    Info,
    Question,
    Warning
};

juce::Image drawIcon(IconKind kind)
{
    constexpr int Size = 48;
    juce::Image image(juce::Image::ARGB, Size, Size, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    const juce::Rectangle<float> area(2.0f, 2.0f, Size - 4.0f, Size - 4.0f);
    const auto white = juce::Colours::white;

    switch (kind)
    {
    case IconKind::Error:
    {
        g.setColour(juce::Colour(0xffc8372d));
        g.fillEllipse(area);
        juce::Path cross;
        cross.addRectangle(-3.0f, -13.0f, 6.0f, 26.0f);
        cross.addRectangle(-13.0f, -3.0f, 26.0f, 6.0f);
        cross.applyTransform(juce::AffineTransform::rotation(juce::MathConstants<float>::pi * 0.25f)
                                 .translated(Size * 0.5f, Size * 0.5f));
        g.setColour(white);
        g.fillPath(cross);
        break;
    }
    case IconKind::Info:
        g.setColour(juce::Colour(0xff2f6fb7));
        g.fillEllipse(area);
        g.setColour(white);
        g.fillEllipse(20.5f, 9.0f, 7.0f, 7.0f);
        g.fillRoundedRectangle(21.0f, 19.0f, 6.0f, 20.0f, 2.0f);
        break;

    case IconKind::Question:
    {
        g.setColour(juce::Colour(0xff3d8f5a));
        g.fillEllipse(area);
        juce::Path hook;
        hook.addCentredArc(24.0f, 18.0f, 7.0f, 7.0f, 0.0f, -juce::MathConstants<float>::halfPi,
                           juce::MathConstants<float>::pi, true);
        hook.lineTo(24.0f, 30.0f);
        g.setColour(white);
        g.strokePath(hook, juce::PathStrokeType(4.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.fillEllipse(21.0f, 34.0f, 6.0f, 6.0f);
        break;
    }
    case IconKind::Warning:
    {
        juce::Path triangle;
        triangle.addTriangle(24.0f, 3.0f, 45.0f, 43.0f, 3.0f, 43.0f);
        g.setColour(juce::Colour(0xffe0a21b));
        g.fillPath(triangle);
        g.setColour(white);
        g.fillRoundedRectangle(21.5f, 15.0f, 5.0f, 16.0f, 2.0f);
        g.fillEllipse(21.5f, 34.0f, 5.0f, 5.0f);
        break;
    }
    }

    return image;
}

bool writeIcon(IconKind kind, const juce::File& target)
{
    juce::MemoryOutputStream png;
    juce::PNGImageFormat format;

    if (!format.writeImageToStream(drawIcon(kind), png))
        return fail("can't encode " + target.getFileName());

    return writeBlock(target, png.getMemoryBlock());
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: runa_resource_generator <source folder> <output folder> <image folder>\n");
        return 2;
    }

    const juce::File source(juce::String::fromUTF8(argv[1]));
    const juce::File output(juce::String::fromUTF8(argv[2]));
    const juce::File images(juce::String::fromUTF8(argv[3]));

    if (!output.createDirectory())
    {
        fail("can't create " + output.getFullPathName());
        return 1;
    }

    bool ok = writeCompressedTree<runa::PresetDictionaryProvider>(source.getChildFile("ModuleTree.xml"), "Processor",
                                                                  output.getChildFile("ModuleTree.dat"));
    ok = ok && writeExternalFiles(source, output);
    ok = ok && writeCompressedTree<runa::UserPresetDictionaryProvider>(
                   source.getChildFile("UserPresets.xml"), "UserPresets", output.getChildFile("UserPresets.dat"));

    ok = ok && writeImagePool(images, output.getChildFile("ImagePool.dat"));

    for (auto name : {"AudioPool.dat", "SampleMapPool.dat", "MidiPool.dat"})
        ok = ok && writeEmptyPool(output.getChildFile(name));

    ok = ok && writeIcon(IconKind::Error, output.getChildFile("infoError.png"));
    ok = ok && writeIcon(IconKind::Info, output.getChildFile("infoInfo.png"));
    ok = ok && writeIcon(IconKind::Question, output.getChildFile("infoQuestion.png"));
    ok = ok && writeIcon(IconKind::Warning, output.getChildFile("infoWarning.png"));

    return ok ? 0 : 1;
}
