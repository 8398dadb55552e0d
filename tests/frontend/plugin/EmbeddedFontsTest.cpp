/*
 * Follows the embedded fonts through three stages: as packed data, as the fonts of a running
 * processor, and as typefaces shared by the whole process. The packed data is read without a
 * processor, and a typeface is made from the bytes of each entry. The later tests create
 * processors and look the fonts up by ID or through the global getters. There typeface pointers
 * are compared rather than names, because the point is that one object is reused and not loaded a
 * second time.
 */
#include "core/compression/ZCompressor.h"
#include "frontend/GlobalTypefaces.h"
#include "frontend/plugin/FrontendFactory.h"
#include "frontend/plugin/FrontendProcessor.h"
#include "resources/dialogs/DialogUtilities.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <iterator>
#include <memory>

namespace runa
{
namespace
{

juce::ValueTree expandExternalFiles()
{
    juce::MemoryBlock block;
    std::unique_ptr<juce::MemoryInputStream> stream(getEmbeddedResource(6));

    if (stream != nullptr)
        stream->readIntoMemoryBlock(block);

    juce::ValueTree tree;
    // A frame packed with a dictionary can only be expanded with that same dictionary, so the
    // provider type has to match the one used for packing.
    zstd::ZCompressor<JavascriptDictionaryProvider> compressor(2, 19);
    EXPECT_TRUE(compressor.expand(block, tree).wasOk());
    return tree;
}

TEST(EmbeddedFonts, TheFontFilesTravelInAFrameOfTheirOwn)
{
    // the external files keep an empty "CustomFonts" child
    const auto inExternalFiles = expandExternalFiles().getChildWithName("CustomFonts");
    ASSERT_TRUE(inExternalFiles.isValid());
    EXPECT_EQ(inExternalFiles.getNumChildren(), 0);

    const auto fonts = getEmbeddedCustomFonts();
    EXPECT_EQ(fonts.getType().toString(), "CustomFonts");

    struct Case
    {
        const char* name;
        const char* fontId;
        const char* typefaceName;
    };

    // The rows are in the order of the embedded children, as the loop pairs them by index. The ID
    // is what the interface asks for and may differ from the name inside the font: "Consolas"
    // delivers DejaVu Sans Mono, and both serif files call themselves "DejaVu Serif", so only
    // their IDs tell them apart.
    const Case cases[] = {{"{PROJECT_FOLDER}DejaVuSerif.ttf", "QO Serif", "DejaVu Serif"},
                          {"{PROJECT_FOLDER}DejaVuSerif-Bold.ttf", "QO Serif Bold", "DejaVu Serif"},
                          {"{PROJECT_FOLDER}Lato-Black.ttf", "QO Caps", "Lato"},
                          {"{PROJECT_FOLDER}Lato-Regular.ttf", "Lato", "Lato"},
                          {"{PROJECT_FOLDER}Lato-Bold.ttf", "Lato Bold", "Lato"},
                          {"{PROJECT_FOLDER}DejaVuSansMono.ttf", "Consolas", "DejaVu Sans Mono"}};

    // This has to be fatal, because the loop runs over the children and would read past the end of
    // cases if there were more of them.
    ASSERT_EQ(fonts.getNumChildren(), static_cast<int>(std::size(cases)));

    for (int i = 0; i < fonts.getNumChildren(); ++i)
    {
        const auto font = fonts.getChild(i);
        const auto& c = cases[i];
        EXPECT_EQ(font.getType().toString(), "Font");
        EXPECT_EQ(font["Name"].toString(), c.name);
        EXPECT_EQ(font["FontId"].toString(), c.fontId);
        EXPECT_FALSE(font.hasProperty("Source")) << "the generator's own property stays behind";

        // The pointer is null when the property is not binary data, hence the check before it is
        // dereferenced.
        const auto* data = font["Data"].getBinaryData();
        ASSERT_NE(data, nullptr) << c.name;
        EXPECT_EQ(static_cast<int>(font["Size"]), static_cast<int>(data->getSize()));

        auto tf = juce::Typeface::createSystemTypefaceFor(data->getData(), data->getSize());
        EXPECT_EQ(tf->getName(), c.typefaceName);
    }
}

TEST(EmbeddedFonts, ThePluginRegistersThemByName)
{
    std::unique_ptr<juce::AudioProcessor> p(createFrontendProcessor(nullptr, nullptr));
    auto* fp = dynamic_cast<FrontendProcessor*>(p.get());
    ASSERT_NE(fp, nullptr);

    juce::StringArray names;
    fp->fillWithCustomFonts(names);
    EXPECT_EQ(names.joinIntoString("|"), "QO Serif|QO Serif Bold|QO Caps|Lato|Lato Bold|Consolas");

    EXPECT_EQ(fp->getFont("Consolas")->getName(), "DejaVu Sans Mono");
    EXPECT_EQ(fp->getFontFromString("Lato Bold", 14.0f).getTypefacePtr(), fp->getFont("Lato Bold"));

    // a monospace font: every character is as wide as the next
    EXPECT_FLOAT_EQ(fp->getStringWidth("iiii", "Consolas", 10.0f, 0.0f),
                    fp->getStringWidth("WWWW", "Consolas", 10.0f, 0.0f));
    // The counterpart to the check above: in a proportional font the widths differ. Without it, a
    // measurement that gave the same width for every text would pass.
    EXPECT_GT(fp->getStringWidth("WWWW", "Lato", 10.0f, 0.0f), fp->getStringWidth("iiii", "Lato", 10.0f, 0.0f));
    EXPECT_EQ(fp->exportCustomFontsAsValueTree().getNumChildren(), 6);
}

TEST(EmbeddedFonts, TheStartUpMakesTheGlobalTypefacesOnce)
{
    std::unique_ptr<juce::AudioProcessor> first(createFrontendProcessor(nullptr, nullptr));
    // These references are kept for the pointer comparisons further down, after a second instance
    // was created and again after both are gone.
    const auto bold = GlobalTypefaces::globalBoldTypeface();
    const auto regular = GlobalTypefaces::globalRegularTypeface();
    ASSERT_NE(bold, nullptr);
    ASSERT_NE(regular, nullptr);

    struct Case
    {
        juce::Typeface::Ptr typeface;
        const char* name;
        const char* style;
    };

    // Both code typefaces have the style "Book", so asking for the bold one does not give a
    // heavier face.
    const Case cases[] = {{bold, "Lato", "Bold"},
                          {regular, "Lato", "Regular"},
                          {GlobalTypefaces::globalCodeBoldTypeface(), "DejaVu Sans Mono", "Book"},
                          {GlobalTypefaces::globalCodeRegularTypeface(), "DejaVu Sans Mono", "Book"}};

    for (const auto& c : cases)
    {
        ASSERT_NE(c.typeface, nullptr) << c.name;
        EXPECT_EQ(c.typeface->getName(), c.name);
        EXPECT_EQ(c.typeface->getStyle(), c.style) << c.name;
    }

    // a second instance loads its own fonts but leaves the global ones alone
    std::unique_ptr<juce::AudioProcessor> second(createFrontendProcessor(nullptr, nullptr));
    EXPECT_EQ(GlobalTypefaces::globalBoldTypeface(), bold);
    EXPECT_EQ(GlobalTypefaces::globalRegularTypeface(), regular);

    // the looks' fonts are made from them, and outlive the instance that loaded them
    first.reset();
    // Both processors are gone from here on, so the fonts below can only come from what the
    // globals hold themselves.
    second.reset();
    const auto f = getCurrentBoldFont(14.0f);
    EXPECT_EQ(f.getTypefacePtr(), bold);
    EXPECT_FLOAT_EQ(f.getHeight(), 14.0f);
    EXPECT_EQ(getCurrentRegularFont(13.0f).getTypefacePtr(), regular);
}

} // namespace
} // namespace runa
