#include "frontend/FallbackTypeface.h"

#include "core/platform/Platform.h"
#include "frontend/CustomFontRegistry.h"
#include "tests/RenderedImage.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <thread>
#include <vector>

namespace runa
{
namespace
{

const char* const DejaVuSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

juce::MemoryBlock loadFontFile(const char* path)
{
    juce::MemoryBlock data;
    EXPECT_TRUE(juce::File(path).loadFileAsData(data)) << path << " is missing (fonts-dejavu-core)";
    return data;
}

juce::String utf8(const char* text)
{
    return juce::String(juce::CharPointer_UTF8(text));
}

/** The text in white on black at 24 px, as the software renderer draws it
    (laid out here: the toolkit keeps the layouts of drawn lines by the
    font's name, not its typeface). */
juce::Image drawn(const juce::Typeface::Ptr& typeface, const juce::String& text)
{
    juce::Image image(juce::Image::RGB, 160, 40, true);
    juce::Graphics g(image);
    g.fillAll(juce::Colours::black);
    g.setColour(juce::Colours::white);
    juce::GlyphArrangement line;
    line.addLineOfText(juce::Font(typeface).withHeight(24.0f), text, 4.0f, 30.0f);
    line.draw(g);
    return image;
}

// What the face has draws as the face draws it; what it lacks comes from a
// system face that has it instead of the face's box; what no face has
// keeps the box.
TEST(FallbackTypeface, TakesWhatTheFaceLacksFromASystemFace)
{
    ASSERT_NE(Platform::findFontFileForCharacter(0x97f3, "DejaVu Serif", false), juce::File())
        << "no system font has Chinese characters: the test needs one (fonts-wqy-zenhei)";

    const auto data = loadFontFile(DejaVuSerif);
    const auto plain = juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
    const auto withFallback = FallbackTypeface::fromFontData(data.getData(), data.getSize());
    ASSERT_NE(dynamic_cast<FallbackTypeface*>(withFallback.get()), nullptr);
    EXPECT_EQ(withFallback->getName(), plain->getName());
    EXPECT_EQ(withFallback->getStyle(), plain->getStyle());

    // a character no face has: the plane-16 private use area
    const auto box = drawn(plain, utf8("\xf4\x8f\xbf\xbd"));

    struct Case
    {
        const char* what;
        const char* text;
        bool asTheFaceDraws;
    };

    for (const auto& c : {Case{"Latin", "Violin \xc3\xbc", true}, Case{"Chinese", "\xe9\x9f\xb3", false},
                          Case{"Chinese after Latin", "\xe9\x9f\xb3\xe8\x89\xb2 \xc3\xbc", false},
                          Case{"what no face has", "\xf4\x8f\xbf\xbd", true}})
    {
        SCOPED_TRACE(c.what);
        const auto text = utf8(c.text);
        const auto ours = drawn(withFallback, text);
        const auto theFaces = drawn(plain, text);

        if (c.asTheFaceDraws)
        {
            EXPECT_TRUE(test::samePixels(ours, theFaces));
            EXPECT_EQ(withFallback->getStringWidth(text), plain->getStringWidth(text));
        }
        else
        {
            EXPECT_FALSE(test::samePixels(ours, theFaces)) << "drawn as the face's boxes";
            EXPECT_FALSE(test::samePixels(drawn(withFallback, utf8("\xe9\x9f\xb3")), box));
        }

        // one glyph a character, the offsets rising
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        withFallback->getGlyphPositions(text, glyphs, offsets);
        EXPECT_EQ(glyphs.size(), text.length());
        ASSERT_EQ(offsets.size(), glyphs.size() + 1);

        for (int i = 0; i < glyphs.size(); ++i)
            EXPECT_GT(offsets[i + 1], offsets[i]) << i;

        EXPECT_FLOAT_EQ(offsets.getLast(), withFallback->getStringWidth(text));
    }

    // the Chinese glyph has an outline of its own
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    withFallback->getGlyphPositions(utf8("\xe9\x9f\xb3"), glyphs, offsets);
    juce::Path outline, boxOutline;
    ASSERT_TRUE(withFallback->getOutlineForGlyph(glyphs[0], outline));
    plain->getOutlineForGlyph(0x97f3, boxOutline);
    EXPECT_FALSE(outline.isEmpty());
    EXPECT_NE(outline.toString(), boxOutline.toString());
}

// Threads that lay out characters no face has given yet find the same system
// face for them, each once.
TEST(FallbackTypeface, ThreadsFindTheSystemFacesTogether)
{
    const auto data = loadFontFile(DejaVuSerif);
    const auto typeface = FallbackTypeface::fromFontData(data.getData(), data.getSize());
    const char* const texts[] = {"\xe5\xbc\x93 \xe7\x90\xb4", "\xe7\x90\xb4 \xe5\xbc\x93", "\xe6\xbc\xa2\xe5\xad\x97",
                                 "\xe5\xad\x97\xe6\xbc\xa2"};
    std::vector<juce::Array<int>> glyphs(std::size(texts));
    std::vector<std::thread> threads;

    for (size_t i = 0; i < std::size(texts); ++i)
        threads.emplace_back(
            [&, i]
            {
                juce::Array<float> offsets;
                typeface->getGlyphPositions(utf8(texts[i]), glyphs[i], offsets);
            });

    for (auto& t : threads)
        t.join();

    // the same character, the same glyph, whichever thread found its face
    EXPECT_EQ(glyphs[0][0], glyphs[1][2]);
    EXPECT_EQ(glyphs[0][2], glyphs[1][0]);
    EXPECT_EQ(glyphs[2][0], glyphs[3][1]);

    for (const auto& g : glyphs)
        for (const auto glyph : g)
        {
            juce::Path outline;
            EXPECT_TRUE(glyph == ' ' || (typeface->getOutlineForGlyph(glyph, outline) && !outline.isEmpty()));
        }
}

// The interface's embedded faces are made with the fallback; a system font
// gets it from the file its font configuration names.
TEST(FallbackTypeface, TheEmbeddedAndTheSystemFacesFallBack)
{
    const auto data = loadFontFile(DejaVuSerif);
    juce::ValueTree fonts("CustomFonts");
    juce::ValueTree f("Font");
    f.setProperty("Name", "{PROJECT_FOLDER}DejaVuSerif.ttf", nullptr);
    f.setProperty("Data", juce::var(data), nullptr);
    f.setProperty("FontId", "QO Serif", nullptr);
    fonts.appendChild(f, nullptr);

    CustomFontRegistry registry;
    ASSERT_TRUE(registry.restore(fonts).wasOk());
    const auto embedded = registry.getFontFromString("QO Serif", 15.0f).getTypefacePtr();
    ASSERT_NE(dynamic_cast<FallbackTypeface*>(embedded.get()), nullptr);
    EXPECT_FALSE(dynamic_cast<FallbackTypeface&>(*embedded).hasOwnGlyph(0x97f3));
    EXPECT_TRUE(dynamic_cast<FallbackTypeface&>(*embedded).hasOwnGlyph(0xfc));

    const auto system = FallbackTypeface::withFallback(juce::Font(15.0f));
    ASSERT_NE(dynamic_cast<FallbackTypeface*>(system.getTypefacePtr().get()), nullptr);
    EXPECT_EQ(system.getHeight(), 15.0f);
    EXPECT_FALSE(test::samePixels(drawn(system.getTypefacePtr(), utf8("\xe9\x9f\xb3")),
                                  drawn(juce::Font(15.0f).getTypefacePtr(), utf8("\xe9\x9f\xb3"))));

    // bytes that are no font give no typeface to fall back from
    const char junk[] = "not a font at all, not at all";
    EXPECT_TRUE(FallbackTypeface::readCharacters(junk, sizeof(junk)).empty());
}

} // namespace
} // namespace runa
