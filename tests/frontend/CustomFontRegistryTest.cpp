/*
 * Checks fonts along the whole path from raw file bytes to a controller. Small helpers build value
 * trees from installed TrueType files, and the tests feed these to a registry, which turns each
 * usable child into a named entry with a lazily made typeface and a table of character widths. The
 * entry tests compare widths read from the file with those of a JUCE typeface. The registry tests
 * cover name lookup, refusal of damaged data, sharing between registries, and loading that waits
 * for the first lookup, also from several threads. The last tests repeat the main steps through
 * the controller, with its console messages and embedded documents.
 */
#include "frontend/CustomFontRegistry.h"
#include "frontend/CodeHandler.h"
#include "frontend/CustomFontEntry.h"
#include "tests/frontend/ControllerWithChain.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

const char* const LatoRegular = "/usr/share/fonts/truetype/lato/Lato-Regular.ttf";
const char* const LatoBold = "/usr/share/fonts/truetype/lato/Lato-Bold.ttf";
const char* const SansMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// EXPECT is used because gtest's ASSERT macros need a function returning void. A missing file
// therefore marks the test as failed but still returns an empty block, and the caller runs on with
// it.
juce::MemoryBlock loadFontFile(const char* path)
{
    juce::MemoryBlock data;
    EXPECT_TRUE(juce::File(path).loadFileAsData(data)) << path << " is missing (fonts-lato, fonts-dejavu-core)";
    return data;
}

/** A "Font" child as the resource generator writes it. */
juce::ValueTree fontChild(const char* path, const juce::String& alias = {})
{
    const auto data = loadFontFile(path);
    juce::ValueTree f("Font");
    // The file name's extension matters to the registry, which refuses a child by it even when the
    // bytes are a good font, and error messages quote this property unchanged.
    f.setProperty("Name", "{PROJECT_FOLDER}" + juce::File(path).getFileName(), nullptr);
    f.setProperty("Data", juce::var(data), nullptr);
    f.setProperty("Size", static_cast<int>(data.getSize()), nullptr);

    // Without the property the registry lists the font under the name held in the file, so the
    // plain Lato Bold child shows up as "Lato".
    if (alias.isNotEmpty())
        f.setProperty("FontId", alias, nullptr);

    return f;
}

// A ValueTree is a handle to a shared node, and a node has one parent at a time. A child that goes
// into a second tree must therefore have left the first, for instance because that tree was a
// temporary.
juce::ValueTree fontTree(std::initializer_list<juce::ValueTree> children)
{
    juce::ValueTree t("CustomFonts");

    for (const auto& c : children)
        t.appendChild(c, nullptr);

    return t;
}

juce::Typeface::Ptr typefaceOf(const char* path)
{
    const auto data = loadFontFile(path);
    return juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
}

//==============================================================================
TEST(CustomFontEntry, MeasuresBlankToTildeAndNothingElse)
{
    auto tf = typefaceOf(LatoRegular);
    ASSERT_NE(tf, nullptr);
    const CustomFontEntry e(tf, "QO Serif");

    for (int c = 0; c < CustomFontEntry::NumAdvances; ++c)
    {
        // The table holds widths for the printable ASCII range, both ends included. Control
        // characters below 32 and delete at 127 keep a zero entry. The widths are those of a font
        // of height 1, which getStringWidth later scales.
        if (c >= 32 && c <= 126)
        {
            EXPECT_FLOAT_EQ(e.getAdvance(c), tf->getStringWidth(juce::String::charToString(c))) << c;
            EXPECT_GT(e.getAdvance(c), 0.0f) << c;
        }
        else
        {
            EXPECT_EQ(e.getAdvance(c), 0.0f) << c;
        }
    }

    EXPECT_EQ(e.getName(), "QO Serif");
    EXPECT_EQ(CustomFontEntry(tf, {}).getName(), "Lato");
    // A name matches as a whole, either the one given to the entry or the typeface's own. The
    // style is no part of it, so "Lato Bold" fails.
    EXPECT_TRUE(e.matches("QO Serif"));
    EXPECT_TRUE(e.matches("Lato"));
    EXPECT_FALSE(e.matches("Lato Bold"));
}

// Reads the widths straight from the font bytes and checks them against the ones JUCE reports for
// the same bytes. The registry can then measure text without making a typeface, as long as both
// ways agree.
TEST(CustomFontEntry, AdvancesReadFromTheFileMatchTheTypeface)
{
    const char* const fonts[] = {LatoRegular, LatoBold, SansMono, "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                                 "/usr/share/fonts/truetype/lato/Lato-Black.ttf"};

    for (const auto* path : fonts)
    {
        const auto data = loadFontFile(path);
        CustomFontEntry::Advances advances{};
        ASSERT_TRUE(CustomFontEntry::measureFontData(data, advances)) << path;

        // a typeface of its own, so none of its glyphs were loaded before
        const auto tf = juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
        // With a table passed in, the entry answers from that table, so the loop compares the file
        // reader's numbers and not the typeface with itself.
        const CustomFontEntry measured(tf, {}, advances);

        for (int c = 0; c < CustomFontEntry::NumAdvances; ++c)
        {
            const float expected = c >= 32 && c <= 126 ? tf->getStringWidth(juce::String::charToString(c)) : 0.0f;
            EXPECT_FLOAT_EQ(measured.getAdvance(c), expected) << path << ", character " << c;
        }
    }

    CustomFontEntry::Advances advances{};
    juce::MemoryBlock notAFont("not a font at all", 17);
    EXPECT_FALSE(CustomFontEntry::measureFontData(notAFont, advances));
    EXPECT_FALSE(CustomFontEntry::measureFontData({}, advances));
}

// An ascender below the descender gave negative widths, equal ones endless
// widths through the typeface.
TEST(CustomFontEntry, BrokenFontMetricsGiveNoNegativeOrEndlessWidths)
{
    struct Case
    {
        const char* name;
        std::int16_t ascender, descender;
    };

    // Taking the height as ascender minus descender, the two cases give -200 - 800 = -1000 and 100
    // - 100 = 0 units, a negative scale and a division by zero.
    for (const auto& c : {Case{"ascender below the descender", -200, 800}, Case{"no height", 100, 100}})
    {
        SCOPED_TRACE(c.name);
        auto data = loadFontFile(SansMono);
        auto* bytes = static_cast<std::uint8_t*>(data.getData());
        // The table count is a big-endian 16-bit number at byte 4. The directory starts at byte 12
        // with 16 bytes per record: tag, checksum, offset and length, four bytes each.
        const auto numTables = (bytes[4] << 8) | bytes[5];

        // the ascender and descender of the "hhea" table, big-endian
        for (int i = 0; i < numTables; ++i)
        {
            const auto* entry = bytes + 12 + 16 * i;

            if (std::memcmp(entry, "hhea", 4) != 0)
                continue;

            auto* hhea = bytes + ((entry[8] << 24) | (entry[9] << 16) | (entry[10] << 8) | entry[11]);
            const std::int16_t values[] = {c.ascender, c.descender};

            for (int v = 0; v < 2; ++v)
            {
                // The cast to unsigned makes the shift work on the two's complement bits. For
                // example, -200 becomes 0xff38 and is stored as ff 38 at bytes 4 and 5, and 800
                // becomes 03 20 at bytes 6 and 7.
                hhea[4 + 2 * v] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(values[v]) >> 8);
                hhea[5 + 2 * v] = static_cast<std::uint8_t>(values[v] & 0xff);
            }
        }

        CustomFontEntry::Advances advances{};
        // Whether the measuring reports success is left open for these files. The table starts
        // zeroed and goes into the entry either way, and what counts is the width that comes out.
        CustomFontEntry::measureFontData(data, advances);
        const CustomFontEntry entry(juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize()), {},
                                    advances);

        const auto width = entry.getStringWidth("Bow the strings", 14.0f, 0.0f);
        EXPECT_TRUE(std::isfinite(width) && width >= 0.0f) << width;
    }
}

// Compares the registry's measuring of installed fonts with an entry that asks the typeface
// character by character. The regular, monospaced and bold fonts must agree over the whole table,
// including the zero entries.
TEST(CustomFontEntry, SystemTypefaceAdvancesMatchTheTypeface)
{
    const juce::Font fonts[] = {juce::Font(), juce::Font(juce::Font::getDefaultMonospacedFontName(), 12.0f, 0),
                                juce::Font(12.0f, juce::Font::bold)};

    for (const auto& font : fonts)
    {
        const auto tf = font.getTypefacePtr();
        ASSERT_NE(tf, nullptr);
        const auto advances = CustomFontRegistry::measureSystemTypeface(tf);
        const CustomFontEntry throughTypeface(tf, {});

        for (int c = 0; c < CustomFontEntry::NumAdvances; ++c)
            EXPECT_FLOAT_EQ(advances[static_cast<size_t>(c)], throughTypeface.getAdvance(c))
                << tf->getName() << " " << tf->getStyle() << ", character " << c;
    }

    // without a typeface nothing is measured
    const auto none = CustomFontRegistry::measureSystemTypeface(nullptr);
    EXPECT_EQ(none[static_cast<size_t>('a')], 0.0f);
}

// The rule under test is width = height * (sum of advances + number of characters * spacing).
// Spacing is thus relative to the height and also follows the last character.
TEST(CustomFontEntry, StringWidthsSumTheAdvancesPlusTheSpacing)
{
    const CustomFontEntry e(typefaceOf(LatoRegular), {});
    const float space = e.getAdvance(' ');
    const float a = e.getAdvance('A');
    const float b = e.getAdvance('b');

    struct Case
    {
        const char* text;
        float height;
        float spacing;
        float expected;
    };

    // Worked through for "A\nb" at height 2 and spacing 0.5: the newline has no advance but counts
    // as a character, so the sum is a + b + 3 * 0.5, doubled to 2 * (a + b + 1.5). The tab at
    // height 10 and spacing 1 gives 10 * (0 + 1) = 10.
    const Case cases[] = {
        {"", 10.0f, 1.0f, 0.0f},
        {"   ", 10.0f, 1.0f, 10.0f * (3.0f * space + 3.0f)},
        {"Ab", 10.0f, 1.0f, 10.0f * (a + b + 2.0f)},
        {"Ab", 1.0f, 0.0f, a + b},
        {"\t", 10.0f, 1.0f, 10.0f}, // control characters add the spacing only
        {"A\nb", 2.0f, 0.5f, 2.0f * (a + b + 1.5f)},
        {"\x7f", 3.0f, 0.0f, 0.0f}, // delete has no advance
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(e.getStringWidth(c.text, c.height, c.spacing), c.expected) << c.text;

    // beyond the table: the mean lowercase advance
    float lowercase = 0.0f;

    for (int c = 'a'; c <= 'z'; ++c)
        lowercase += e.getAdvance(c);

    EXPECT_FLOAT_EQ(e.getFallbackAdvance(), lowercase / 26.0f);
    EXPECT_GT(e.getFallbackAdvance(), 0.0f);
    // The two characters are built from their code points, since a juce::String made from a plain
    // char literal expects ASCII. Each counts once with the fallback advance and once with the
    // spacing.
    EXPECT_FLOAT_EQ(
        e.getStringWidth(juce::String::charToString(0xe9) + juce::String::charToString(0x4e2d), 10.0f, 1.0f),
        10.0f * (2.0f * e.getFallbackAdvance() + 2.0f));

    // without a typeface every width is the spacing
    EXPECT_FLOAT_EQ(CustomFontEntry().getStringWidth("abc", 2.0f, 1.0f), 6.0f);
}

//==============================================================================
TEST(CustomFontRegistry, LoadsInOrderAndResolvesNames)
{
    CustomFontRegistry r;
    const auto tree =
        fontTree({fontChild(LatoRegular, "QO Serif"), fontChild(LatoBold), fontChild(SansMono, "Consolas")});
    EXPECT_TRUE(r.restore(tree).wasOk());

    juce::StringArray names;
    names.add("before");
    r.fillWithCustomFonts(names);
    // The names are appended, so what the caller had in the array stays in front, followed by the
    // fonts in tree order.
    EXPECT_EQ(names.joinIntoString("|"), "before|QO Serif|Lato|Consolas");

    ASSERT_NE(r.getFont("Consolas"), nullptr);
    EXPECT_EQ(r.getFont("Consolas")->getName(), "DejaVu Sans Mono");
    // Both Lato files carry the typeface name "Lato", but the regular one is registered under its
    // alias. The lookup therefore finds the bold file, whose listed name is "Lato" for want of an
    // alias.
    EXPECT_EQ(r.getFont("Lato")->getStyle(), "Bold");
    EXPECT_EQ(r.getFont("DejaVu Sans Mono"), nullptr); // names only, not typeface names
    EXPECT_EQ(r.getFont("Oxygen"), nullptr);           // the default entry is not listed

    // the stored tree comes back as a copy
    auto exported = r.exportAsValueTree();
    EXPECT_TRUE(exported.isEquivalentTo(tree));
    exported.removeAllChildren(nullptr);
    EXPECT_EQ(r.exportAsValueTree().getNumChildren(), 3);

    // a second tree replaces the fonts
    EXPECT_TRUE(r.restore(fontTree({fontChild(SansMono)})).wasOk());
    EXPECT_EQ(r.getNumEntries(), 1);
    EXPECT_EQ(r.getFont("QO Serif"), nullptr);
    EXPECT_NE(r.getFont("DejaVu Sans Mono"), nullptr);
}

TEST(CustomFontRegistry, BrokenChildrenAreSkippedOrEndTheLoading)
{
    CustomFontRegistry r;

    // The bytes are a complete Lato Bold, so the file name alone causes the refusal. The next
    // child is the reverse, an accepted extension with unreadable bytes.
    juce::ValueTree woff = fontChild(LatoBold, "Web");
    woff.setProperty("Name", "{PROJECT_FOLDER}web.woff", nullptr);

    juce::ValueTree garbage("Font");
    garbage.setProperty("Name", "{PROJECT_FOLDER}broken.ttf", nullptr);
    garbage.setProperty("Data", juce::var(juce::MemoryBlock("not a font", 10)), nullptr);

    // The property exists but holds text where binary data is expected. This kind of child ends
    // the loading, while the two above are passed over.
    juce::ValueTree withoutData("Font");
    withoutData.setProperty("Name", "{PROJECT_FOLDER}missing.ttf", nullptr);
    withoutData.setProperty("Data", "text", nullptr);

    const auto result = r.restore(fontTree({fontChild(LatoRegular, "QO Serif"), woff, garbage, fontChild(SansMono),
                                            withoutData, fontChild(LatoBold, "QO Serif Bold")}));

    // fonts before the child without binary data stay, the ones after are not loaded
    juce::StringArray names;
    r.fillWithCustomFonts(names);
    EXPECT_EQ(names.joinIntoString("|"), "QO Serif|DejaVu Sans Mono");

    ASSERT_TRUE(result.failed());
    // The messages of all skipped children are joined by line breaks in tree order. The child that
    // ended the loading adds no message of its own.
    EXPECT_EQ(result.getErrorMessage(), "Error loading font {PROJECT_FOLDER}web.woff: unsupported format. Use .TTF\n"
                                        "Error loading font {PROJECT_FOLDER}broken.ttf: no readable font data");

    // the whole tree is stored all the same
    EXPECT_EQ(r.exportAsValueTree().getNumChildren(), 6);
}

// Fonts with equal bytes are shared between registries, and this pins down who owns them: the
// registries do. Whatever makes the sharing possible must not keep a font alive by itself, or the
// last check would fail.
TEST(CustomFontRegistry, AFontNoRegistryHoldsAnyMoreIsLetGo)
{
    // a host that loads states of ever new fonts keeps only the ones in use
    std::weak_ptr<const CustomFontEntry::LazyTypeface> kept;

    {
        auto child = fontChild(SansMono, "Kept");
        auto data = loadFontFile(SansMono);
        // The zeroed padding makes these bytes differ from the plain file other tests load, so a
        // font still held elsewhere cannot be mistaken for this one. The font's tables all lie
        // before it and stay readable.
        data.setSize(data.getSize() + 64, true);
        child.setProperty("Data", juce::var(data), nullptr);

        CustomFontRegistry r;
        ASSERT_TRUE(r.restore(fontTree({child})).wasOk());
        // The weak pointer adds no owner and the returned shared pointer is gone after this
        // statement, so the check below shows that the registry itself holds the font.
        kept = r.getLazyFont("Kept");
        ASSERT_FALSE(kept.expired());

        CustomFontRegistry other;
        ASSERT_TRUE(other.restore(fontTree({child})).wasOk());
        EXPECT_EQ(other.getLazyFont("Kept"), kept.lock()) << "shared while both hold it";

        // Restoring a tree without children empties the first registry, leaving the second as the
        // last owner until the block ends and destroys both.
        ASSERT_TRUE(r.restore(fontTree({})).wasOk());
        EXPECT_FALSE(kept.expired()) << "the other registry still holds it";
    }

    EXPECT_TRUE(kept.expired());
}

TEST(CustomFontRegistry, AFontWhoseTablesClaimMoreThanTheFileHoldsIsRefused)
{
    const auto font = loadFontFile(SansMono);
    ASSERT_TRUE(CustomFontEntry::tablesFitTheData(font));

    const auto* bytes = static_cast<const juce::uint8*>(font.getData());
    const int numTables = juce::ByteOrder::bigEndianShort(bytes + 4);
    // The cases below rewrite the second record and the last one, which must both exist and should
    // not be the same.
    ASSERT_GT(numTables, 2);

    // each field of a table record in turn, and the directory itself
    struct Case
    {
        const char* what;
        std::function<void(juce::MemoryBlock&)> change;
    };

    // Writes a 32-bit value with the highest byte first, as font files store it. For i = 0 the
    // shift is 24, so 0x7fffffff at position 40 gives 7f ff ff ff in bytes 40 to 43.
    const auto put32 = [](juce::MemoryBlock& b, size_t at, juce::uint32 v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<size_t>(i)] = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
    };

    // The first case hits the length of the second record, at 12 + 16 + 12 = 40. The second uses
    // an offset so near the 32-bit limit that adding a length of 16 or more wraps round to a small
    // number, which a check in 32 bits would accept. In the third the count becomes at least
    // 0x7f00 = 32512, whose directory alone would need 12 + 16 * 32512 = 520204 bytes.
    const Case cases[] = {
        {"a length past the end", [&](juce::MemoryBlock& b) { put32(b, 12 + 16 + 12, 0x7fffffff); }},
        {"an offset past the end", [&](juce::MemoryBlock& b) { put32(b, 12 + 16 * (numTables - 1) + 8, 0xfffffff0); }},
        {"more tables than the directory holds", [&](juce::MemoryBlock& b) { b[4] = '\x7f'; }},
        {"the file cut inside its last table", [&](juce::MemoryBlock& b) { b.setSize(b.getSize() / 2); }},
        {"a collection naming a font past the end",
         [&](juce::MemoryBlock& b)
         {
             b.setSize(16);
             put32(b, 0, 0x74746366);
             put32(b, 4, 0x00010000);
             put32(b, 8, 1);
             put32(b, 12, 0x00ffffff);
         }},
    };

    for (const auto& c : cases)
    {
        // Each case starts from a fresh copy, so damage from one does not carry over to the next.
        auto data = font;
        c.change(data);
        EXPECT_FALSE(CustomFontEntry::tablesFitTheData(data)) << c.what;

        juce::ValueTree child("Font");
        child.setProperty("Name", "{PROJECT_FOLDER}claims.ttf", nullptr);
        child.setProperty("Data", juce::var(data), nullptr);

        CustomFontRegistry r;
        const auto result = r.restore(fontTree({child}));
        EXPECT_EQ(result.getErrorMessage(), "Error loading font {PROJECT_FOLDER}claims.ttf: no readable font data")
            << c.what;
        EXPECT_EQ(r.getNumEntries(), 0) << c.what;
    }
}

TEST(CustomFontRegistry, FontsFromStrings)
{
    CustomFontRegistry r;
    ASSERT_TRUE(r.restore(fontTree({fontChild(LatoRegular, "QO Serif"), fontChild(SansMono, "Consolas")})).wasOk());
    auto serif = r.getFont("QO Serif");

    // a style suffix of a registered name: that typeface in the style
    auto bold = r.getFontFromString("QO Serif Bold", 20.0f);
    // The full name "QO Serif Bold" is not registered here, so the suffix is split off, the rest
    // finds the alias, and the style is applied to that typeface.
    EXPECT_EQ(bold.getTypefaceName(), "Lato");
    EXPECT_TRUE(bold.isBold());
    EXPECT_FALSE(bold.isItalic());
    EXPECT_FLOAT_EQ(bold.getHeight(), 20.0f);

    auto both = r.getFontFromString("QO Serif Bold Italic", 12.0f);
    EXPECT_TRUE(both.isBold());
    EXPECT_TRUE(both.isItalic());
    EXPECT_EQ(both.getTypefaceName(), "Lato");

    // an alias gives its typeface as it is
    auto plain = r.getFontFromString("QO Serif", 16.0f);
    EXPECT_EQ(plain.getTypefacePtr(), serif);
    EXPECT_FLOAT_EQ(plain.getHeight(), 16.0f);

    ASSERT_TRUE(
        r.restore(fontTree({fontChild(LatoRegular, "QO Serif"), fontChild(LatoBold, "QO Serif Bold")})).wasOk());
    // Now the whole string is a registered name, and this takes precedence over splitting off the
    // suffix. Otherwise the regular file would be used with a bold style added.
    auto ownBold = r.getFontFromString("QO Serif Bold", 20.0f);
    EXPECT_EQ(ownBold.getTypefacePtr(), r.getFont("QO Serif Bold"));
    EXPECT_EQ(ownBold.getTypefaceStyle(), "Bold"); // the typeface's own style, nothing added

    // an unknown name is left to the system
    auto unknown = r.getFontFromString("NoSuchFont Italic", 11.0f);
    EXPECT_EQ(unknown.getTypefaceName(), "NoSuchFont");
    EXPECT_TRUE(unknown.isItalic());
    EXPECT_FALSE(unknown.isBold());

    // "Default" is the global font unchanged, its height included
    r.setGlobalFont("QO Serif");
    EXPECT_FLOAT_EQ(r.getFontFromString("Default", 30.0f).getHeight(), 14.0f);
    EXPECT_EQ(r.getFontFromString("Default", 30.0f).getTypefaceName(), "Lato");
}

TEST(CustomFontRegistry, GlobalFont)
{
    CustomFontRegistry r;
    ASSERT_TRUE(r.restore(fontTree({fontChild(SansMono, "Consolas")})).wasOk());

    // Until a font is chosen the global one is the JUCE default typeface at height 13, while a
    // chosen font comes at height 14.
    EXPECT_FLOAT_EQ(r.getGlobalFont().getHeight(), 13.0f);
    EXPECT_EQ(r.getGlobalFont().getTypefaceName(), juce::Font().getTypefaceName());

    r.setGlobalFont("Consolas");
    EXPECT_FLOAT_EQ(r.getGlobalFont().getHeight(), 14.0f);
    EXPECT_EQ(r.getGlobalFont().getTypefaceName(), "DejaVu Sans Mono");

    r.setGlobalFont("");
    EXPECT_FLOAT_EQ(r.getGlobalFont().getHeight(), 13.0f);
    EXPECT_EQ(r.getGlobalFont().getTypefaceName(), juce::Font().getTypefaceName());
}

TEST(CustomFontRegistry, StringWidthsPickTheFirstMatchingEntryOrTheDefault)
{
    CustomFontRegistry r;
    ASSERT_TRUE(r.restore(fontTree({fontChild(LatoRegular, "QO Serif"), fontChild(SansMono, "Consolas")})).wasOk());

    // These reference entries measure through the typefaces, whereas the registry uses the widths
    // it took from the files, so the comparison also checks the two sources against each other.
    const CustomFontEntry serif(r.getFont("QO Serif"), {});
    const CustomFontEntry mono(r.getFont("Consolas"), {});
    const CustomFontEntry fallback(juce::Font().getTypefacePtr(), "Oxygen");

    struct Case
    {
        const char* fontName;
        const CustomFontEntry* entry;
    };

    // Measuring accepts more names than getFont does: the typeface's own name works next to the
    // alias. A name that matches nothing is measured with the default typeface.
    const Case cases[] = {
        {"QO Serif", &serif},   {"Lato", &serif}, // the typeface's own name
        {"Consolas", &mono},    {"DejaVu Sans Mono", &mono},
        {"Unknown", &fallback}, {"", &fallback},
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(r.getStringWidth("Width 42!", c.fontName, 13.0f, 0.5f),
                        c.entry->getStringWidth("Width 42!", 13.0f, 0.5f))
            << c.fontName;

    EXPECT_NE(r.getStringWidth("iiii", "QO Serif", 10.0f, 0.0f), r.getStringWidth("iiii", "Consolas", 10.0f, 0.0f));
    EXPECT_EQ(r.getStringWidth("", "QO Serif", 10.0f, 2.0f), 0.0f);
}

// The typefaces are shared by the whole process, so the font here gets bytes
// of its own (trailing padding the font's tables never reach) to be new.
TEST(CustomFontRegistry, TypefacesAreMadeOnceOnFirstUseWhicheverThreadAsks)
{
    auto child = fontChild(LatoBold, "QO Serif");
    auto data = loadFontFile(LatoBold);
    // The padding is a multiple of 4 between 4 and 16000 bytes and varies with the clock, so a
    // repeated run in one process will hardly meet a font already made. A tick count of 12345
    // gives 345 * 4 + 4 = 1384.
    const auto padding = static_cast<size_t>(juce::Time::getHighResolutionTicks() % 4000) * 4 + 4;
    data.setSize(data.getSize() + padding, true);
    child.setProperty("Data", juce::var(data), nullptr);

    CustomFontRegistry r;
    ASSERT_TRUE(r.restore(fontTree({child})).wasOk());

    // loading, listing and measuring take what the file holds
    const auto lazy = r.getLazyFont("QO Serif");
    ASSERT_NE(lazy, nullptr);
    EXPECT_EQ(lazy->getName(), "Lato");
    EXPECT_EQ(lazy->getStyle(), "Bold");
    EXPECT_GT(r.getStringWidth("Bow", "QO Serif", 13.0f, 0.0f), 0.0f);
    EXPECT_GT(r.getStringWidth("Bow", "Lato", 13.0f, 0.0f), 0.0f);
    // Up to here nothing needed glyphs, since name, style and widths all came from the file.
    // Making the typeface at load time would break this check.
    EXPECT_FALSE(lazy->isMade());

    constexpr int numThreads = 8;
    // The vectors have their full size before the threads start and each thread writes its own
    // index, so the slots need no lock.
    std::vector<juce::Typeface::Ptr> fromGetFont(numThreads), fromString(numThreads);
    std::atomic<int> waiting{numThreads};
    std::vector<std::thread> threads;

    for (int i = 0; i < numThreads; ++i)
        threads.emplace_back(
            [&, i]
            {
                // Each thread counts itself in and spins until the counter reaches zero, so that
                // all of them ask for the typeface at nearly the same moment.
                waiting.fetch_sub(1);

                while (waiting.load() > 0)
                    std::this_thread::yield();

                // half start through the font, half through a name with a style
                if (i % 2 == 0)
                    fromGetFont[static_cast<size_t>(i)] = r.getFont("QO Serif");
                else
                    fromString[static_cast<size_t>(i)] = r.getFontFromString("QO Serif", 12.0f).getTypefacePtr();

                if (i % 2 == 0)
                    fromString[static_cast<size_t>(i)] = r.getFontFromString("QO Serif", 12.0f).getTypefacePtr();
                else
                    fromGetFont[static_cast<size_t>(i)] = r.getFont("QO Serif");
            });

    for (auto& t : threads)
        t.join();

    EXPECT_TRUE(lazy->isMade());
    const auto made = lazy->get();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getName(), "Lato");
    EXPECT_EQ(made->getStyle(), "Bold");

    for (int i = 0; i < numThreads; ++i)
    {
        EXPECT_EQ(fromGetFont[static_cast<size_t>(i)], made) << i;
        EXPECT_EQ(fromString[static_cast<size_t>(i)], made) << i;
    }

    // another registry with the same bytes shares the typeface
    CustomFontRegistry other;
    ASSERT_TRUE(other.restore(fontTree({child})).wasOk());
    EXPECT_EQ(other.getLazyFont("QO Serif"), lazy);
    EXPECT_EQ(other.getFont("QO Serif"), made);
}

TEST(CustomFontRegistry, AFontSourceIsReadOnceAtTheFirstLookupWhicheverThreadAsks)
{
    const auto tree = fontTree({fontChild(LatoRegular, "QO Serif"), fontChild(SansMono)});

    struct Lookup
    {
        const char* name;
        std::function<void(const CustomFontRegistry&)> ask;
    };

    juce::StringArray names;
    // All of these are called on a const registry, so the pending read has to happen inside const
    // methods. A new lookup method that skips it would see an empty registry.
    const Lookup lookups[] = {
        {"fillWithCustomFonts", [&](const CustomFontRegistry& r) { r.fillWithCustomFonts(names); }},
        {"getFont", [](const CustomFontRegistry& r) { r.getFont("QO Serif"); }},
        {"getLazyFont", [](const CustomFontRegistry& r) { r.getLazyFont("QO Serif"); }},
        {"getFontFromString", [](const CustomFontRegistry& r) { r.getFontFromString("QO Serif Bold", 10.0f); }},
        {"getStringWidth", [](const CustomFontRegistry& r) { r.getStringWidth("Ab", "QO Serif", 10.0f, 0.0f); }},
        {"getNumEntries", [](const CustomFontRegistry& r) { r.getNumEntries(); }},
        {"exportAsValueTree", [](const CustomFontRegistry& r) { r.exportAsValueTree(); }}};

    for (const auto& l : lookups)
    {
        CustomFontRegistry r;
        int reads = 0;
        int reports = 0;
        // The first function supplies the tree and the second receives the result of loading it.
        // Neither may run before a lookup, and later lookups must not run them again.
        r.restoreOnFirstUse(
            [&]
            {
                ++reads;
                return tree;
            },
            [&](const juce::Result& result)
            {
                ++reports;
                EXPECT_TRUE(result.wasOk()) << l.name;
            });
        EXPECT_EQ(reads, 0) << l.name;

        l.ask(r);
        EXPECT_EQ(reads, 1) << l.name;
        EXPECT_EQ(reports, 1) << l.name;
        EXPECT_EQ(r.getNumEntries(), 2) << l.name;
        EXPECT_EQ(r.getLazyFont("DejaVu Sans Mono"), r.getLazyFont("DejaVu Sans Mono")) << l.name;
        EXPECT_EQ(reads, 1) << l.name;
    }

    // a restore before the first use replaces the pending one
    {
        CustomFontRegistry r;
        bool read = false;
        r.restoreOnFirstUse(
            [&]
            {
                read = true;
                return tree;
            });
        ASSERT_TRUE(r.restore(fontTree({fontChild(LatoBold)})).wasOk());
        EXPECT_EQ(r.getNumEntries(), 1);
        // Even the entry count above, which is a lookup, must not bring back the source that
        // restore replaced.
        EXPECT_FALSE(read);
    }

    // threads asking together: one reads, all of them see the fonts
    CustomFontRegistry shared;
    std::atomic<int> reads{0};
    shared.restoreOnFirstUse(
        [&]
        {
            ++reads;
            // The delay keeps the read going while the other threads arrive, so a lookup that did
            // not wait for it would find no fonts and lower the count of successes.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return tree;
        });

    std::atomic<bool> go{false};
    std::atomic<int> seen{0};
    std::vector<std::thread> threads;

    for (int i = 0; i < 8; ++i)
        threads.emplace_back(
            [&, i]
            {
                while (!go.load())
                    std::this_thread::yield();

                // An unknown name is measured with the default font, so a positive width alone
                // proves nothing about loading. The entry count after it confirms that both fonts
                // are there.
                const bool found = i % 2 == 0 ? shared.getLazyFont("QO Serif") != nullptr
                                              : shared.getStringWidth("Ab", "QO Serif", 10.0f, 0.0f) > 0.0f &&
                                                    shared.getNumEntries() == 2;
                seen += found ? 1 : 0;
            });

    go = true;

    for (auto& t : threads)
        t.join();

    EXPECT_EQ(reads.load(), 1);
    EXPECT_EQ(seen.load(), 8);
}

//==============================================================================
TEST(MainControllerFonts, RestoresFontsAndReportsBrokenOnesToTheConsole)
{
    test::ControllerWithChain mc;
    // Messages may already be pending after construction, so the tests compare with this number
    // instead of expecting an absolute count.
    const int before = mc.getConsoleHandler().getNumPendingMessages();

    juce::ValueTree woff = fontChild(LatoBold);
    woff.setProperty("Name", "{PROJECT_FOLDER}web.woff", nullptr);
    mc.restoreCustomFontValueTree(fontTree({fontChild(LatoRegular, "QO Serif"), woff}));

    juce::StringArray names;
    mc.fillWithCustomFonts(names);
    EXPECT_EQ(names.joinIntoString("|"), "QO Serif");
    EXPECT_EQ(mc.getConsoleHandler().getNumPendingMessages(), before + 1);
    // The refused child is part of the export too, because the tree is kept as it was given and
    // not rebuilt from the loaded fonts.
    EXPECT_EQ(mc.exportCustomFontsAsValueTree().getNumChildren(), 2);

    EXPECT_NE(mc.getFont("QO Serif"), nullptr);
    EXPECT_TRUE(mc.getFontFromString("QO Serif Bold", 10.0f).isBold());
    EXPECT_FLOAT_EQ(mc.getStringWidth("Ab", "QO Serif", 10.0f, 1.0f),
                    CustomFontEntry(mc.getFont("QO Serif"), {}).getStringWidth("Ab", 10.0f, 1.0f));

    mc.setGlobalFont("QO Serif");
    EXPECT_FLOAT_EQ(mc.getGlobalFont().getHeight(), 14.0f);
    mc.setGlobalFont({});
    EXPECT_FLOAT_EQ(mc.getGlobalFont().getHeight(), 13.0f);
}

// With delayed loading the error message is delayed as well: it reaches the console with the first
// lookup and not when the source is handed over.
TEST(MainControllerFonts, FontsRestoredOnFirstUseReportBrokenOnesThen)
{
    test::ControllerWithChain mc;
    const int before = mc.getConsoleHandler().getNumPendingMessages();

    juce::ValueTree woff = fontChild(LatoBold);
    woff.setProperty("Name", "{PROJECT_FOLDER}web.woff", nullptr);
    const auto tree = fontTree({fontChild(LatoRegular, "QO Serif"), woff});
    mc.restoreCustomFontsOnFirstUse([tree] { return tree; });
    EXPECT_EQ(mc.getConsoleHandler().getNumPendingMessages(), before);

    EXPECT_NE(mc.getFont("QO Serif"), nullptr);
    EXPECT_EQ(mc.getConsoleHandler().getNumPendingMessages(), before + 1);
}

TEST(MainControllerFonts, EmbeddedMarkdownDocuments)
{
    test::ControllerWithChain mc;
    EXPECT_EQ(mc.getEmbeddedMarkdownContent("{PROJECT_FOLDER}index.md"), "");

    juce::ValueTree docs("MarkdownDocs");

    auto addDoc = [&docs](const juce::String& id, const juce::String& content)
    {
        juce::ValueTree d("MarkdownContent");
        d.setProperty("ID", id, nullptr);
        d.setProperty("Content", content, nullptr);
        docs.appendChild(d, nullptr);
    };

    addDoc("{PROJECT_FOLDER}index.md", "# Start");
    addDoc("{PROJECT_FOLDER}manual\\bowing.md", "Bow *gently*");
    // Backslashes in the stored IDs are turned into forward slashes at this point, but the
    // argument of a lookup is not. The manual page is therefore found by "manual/bowing.md" and
    // not by the spelling it was added with.
    mc.setEmbeddedMarkdownDocs(docs);

    EXPECT_EQ(mc.getEmbeddedMarkdownContent("{PROJECT_FOLDER}index.md"), "# Start");
    EXPECT_EQ(mc.getEmbeddedMarkdownContent("{PROJECT_FOLDER}manual/bowing.md"), "Bow *gently*");
    EXPECT_EQ(mc.getEmbeddedMarkdownContent("{PROJECT_FOLDER}manual\\bowing.md"), "");
    EXPECT_EQ(mc.getEmbeddedMarkdownContent("{PROJECT_FOLDER}other.md"), "");

    // an invalid tree keeps the documents
    mc.setEmbeddedMarkdownDocs(juce::ValueTree());
    EXPECT_EQ(mc.getEmbeddedMarkdownContent("{PROJECT_FOLDER}index.md"), "# Start");
}

} // namespace
} // namespace runa
