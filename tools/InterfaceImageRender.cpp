// Draws the product interface's images and writes them as PNG files into a folder, which it empties of PNG
// files first, so the folder holds exactly the images of this build:
//
//   runa_interface_image_render <output folder>

#include "tools/InterfaceImageRenderer.h"
#include "tools/OutputFile.h"

#include <cstdio>

int main(int argc, char* argv[])
{
    const char* const usage = "usage: runa_interface_image_render <output folder>\n";
    const juce::String argument = argc == 2 ? juce::String::fromUTF8(argv[1]) : juce::String();

    if (argument == "--help" || argument == "-h")
    {
        std::printf("%s", usage);
        return 0;
    }

    // an option is never taken for a folder
    if (argc != 2 || argument.isEmpty() || argument.startsWith("-"))
    {
        if (argument.startsWith("-"))
            std::fprintf(stderr, "runa_interface_image_render: unknown option %s\n", argument.toRawUTF8());

        std::fprintf(stderr, "%s", usage);
        return 2;
    }

    const juce::File folder(argument);

    if (!folder.createDirectory())
    {
        std::fprintf(stderr, "runa_interface_image_render: can't create %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }

    for (const auto& old : folder.findChildFiles(juce::File::findFiles, false, "*.png"))
        old.deleteFile();

    for (const auto& entry : runa::InterfaceImageRenderer::renderAll())
    {
        const auto png = runa::InterfaceImageRenderer::encodePng(entry.image);
        const auto target = folder.getChildFile(entry.fileName);
        juce::String error = png.isEmpty() ? "cannot encode " + target.getFullPathName() : juce::String();

        // every write checked: a full disk fails the build here, not with a cut image in the plug-in
        if (error.isNotEmpty() || !runa::OutputFile::writeWhole(target, png.getData(), png.getSize(), error))
        {
            std::fprintf(stderr, "runa_interface_image_render: %s\n", error.toRawUTF8());
            return 1;
        }
    }

    return 0;
}
