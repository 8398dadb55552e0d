/*
 * Lays out and draws text through one face and borrows glyphs from system faces for the characters
 * it lacks. Layout picks the face for each character and packs a borrowed face's index into the
 * glyph number, so that the outline and edge table calls can find that face from the number alone.
 * A process-wide list keeps the borrowed faces, the answer for each character and the wrapped
 * system fonts. The glyph lock may be held while the list's own lock is taken, not the other way
 * round.
 */
#include "frontend/FallbackTypeface.h"

#include "core/platform/Platform.h"
#include "frontend/CustomFontEntry.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>

#if JUCE_LINUX || JUCE_BSD
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

namespace runa
{

namespace fallback_typeface_cpp
{
// a glyph of a system face: the bit, the face's index and its glyph number
constexpr int FallbackBit = 1 << 30;
// Bits 0 to 20 hold the glyph, bits 21 to 29 the face (512 values) and bit 30 the mark. Glyph 100
// of face 3 becomes 1073741824 + 3 * 2097152 + 100 = 1080033380. Changing one of these constants
// means changing the others with it.
constexpr int FaceShift = 21;
constexpr int MaxFaces = 512;
constexpr int GlyphMask = (1 << FaceShift) - 1;

// Needs sorted, disjoint ranges: the only one that can hold c is the last that starts at or before
// it. With {32, 126} and {160, 255}, 130 lands on the first range and fails against 126, while 20
// has no range before it.
bool contains(const FallbackTypeface::CharacterRanges& ranges, juce::juce_wchar c)
{
    const auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                                     [](juce::juce_wchar value, const auto& range) { return value < range.first; });
    return it != ranges.begin() && c <= std::prev(it)->second;
}

/** Held around every call into the faces a fallback typeface draws with:
    the toolkit's typefaces load glyphs on first use without a lock of
    their own. Faces are found and made before it is taken. */
std::mutex& glyphLock()
{
    // The mutex is not recursive, so a method that holds it must not call another one here that
    // takes it.
    static std::mutex m;
    return m;
}

// Matches parts of the style name, so "SemiBold Italic" counts as bold and "Medium" does not.
bool isBold(const juce::String& style)
{
    return style.containsIgnoreCase("Bold") || style.containsIgnoreCase("Black") || style.containsIgnoreCase("Heavy");
}

/** The system faces the fallback typefaces of the process draw with, and
    which has each character asked for. A face is read from its file once;
    nothing is held while a file is read or a face made. */
class SystemFaces : public juce::DeletedAtShutdown
{
public:
    // Clears the singleton pointer, so that getInstance() cannot hand out the deleted object.
    ~SystemFaces() override { clearSingletonInstance(); }

    /** The index of a face that has the character, sorted near the family;
        -1 when there is none. */
    int find(juce::juce_wchar c, const juce::String& family, bool bold)
    {
        const auto key = std::make_tuple(c, family.toStdString(), bold);

        {
            const std::lock_guard<std::mutex> sl(lock);

            // A stored -1 is an answer too: a character without a face is not searched for again.
            if (const auto it = found.find(key); it != found.end())
                return it->second;
        }

        const auto file = Platform::findFontFileForCharacter(c, family, bold);
        const int index = file != juce::File() ? faceOf(file) : -1;
        // The file found is checked against its own character map; a face that turns out to lack
        // the character is remembered as -1 for this key. The index test comes first because
        // charactersOf() does not check its range.
        const bool has = index >= 0 && contains(charactersOf(index), c);

        const std::lock_guard<std::mutex> sl(lock);
        // If another thread stored the same key meanwhile, emplace() keeps that entry and its
        // answer is returned.
        return found.emplace(key, has ? index : -1).first->second;
    }

    juce::Typeface::Ptr get(int index)
    {
        const std::lock_guard<std::mutex> sl(lock);
        return index >= 0 && index < static_cast<int>(faces.size()) ? faces[static_cast<size_t>(index)].typeface
                                                                    : nullptr;
    }

    /** A system font's typeface with the fallback, made once per name and style. */
    juce::Typeface::Ptr wrap(const juce::Typeface::Ptr& typeface)
    {
        const auto key = typeface->getName() + "|" + typeface->getStyle();

        {
            const std::lock_guard<std::mutex> sl(lock);

            if (const auto it = wrapped.find(key); it != wrapped.end())
                return it->second;
        }

        // The plain typeface stays the result when no file is found, the file cannot be read or
        // its characters are unknown. That outcome is stored as well, so the file is not tried
        // again for this name and style.
        juce::Typeface::Ptr result = typeface;
        juce::MemoryBlock data;
        const auto file = Platform::findFontFile(typeface->getName(), typeface->getStyle());

        if (file != juce::File() && file.loadFileAsData(data))
        {
            auto characters = FallbackTypeface::readCharacters(data.getData(), data.getSize());

            if (!characters.empty())
                result = new FallbackTypeface(typeface, std::move(characters));
        }

        const std::lock_guard<std::mutex> sl(lock);
        return wrapped.emplace(key, result).first->second;
    }

    JUCE_DECLARE_SINGLETON(SystemFaces, false)

private:
    // A null typeface marks a file that was tried and gave no usable face.
    struct Face
    {
        juce::String path;
        juce::Typeface::Ptr typeface;
        FallbackTypeface::CharacterRanges characters;
    };

    // Returns a copy, since another thread may append to the list and move its elements once the
    // lock is released.
    FallbackTypeface::CharacterRanges charactersOf(int index)
    {
        const std::lock_guard<std::mutex> sl(lock);
        return faces[static_cast<size_t>(index)].characters;
    }

    // The caller holds the lock. The result is the index of a usable face, -1 for a file already
    // tried without success, or -2 for a path not in the list, which tells faceOf() to load it.
    int indexOf(const juce::String& path) const
    {
        for (size_t i = 0; i < faces.size(); ++i)
            if (faces[i].path == path)
                return faces[i].typeface != nullptr ? static_cast<int>(i) : -1;

        return -2;
    }

    int faceOf(const juce::File& file)
    {
        const auto path = file.getFullPathName();

        {
            const std::lock_guard<std::mutex> sl(lock);

            if (const int index = indexOf(path); index != -2)
                return index;
        }

        // The face is built without the list's lock and added at the end even when loading failed,
        // so that a bad file is read once and then answered with -1.
        Face face{path, nullptr, {}};
        juce::MemoryBlock data;

        if (file.loadFileAsData(data))
        {
            // the toolkit opens a collection's first face, whose characters these are
            face.characters = FallbackTypeface::readCharacters(data.getData(), data.getSize());

            if (!face.characters.empty())
            {
                // Only the making of the typeface is serialised by this lock; it is released
                // before the list's lock is taken below.
                const std::lock_guard<std::mutex> cl(CustomFontEntry::LazyTypeface::creationLock());
                face.typeface = juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
            }
        }

        const std::lock_guard<std::mutex> sl(lock);

        // made meanwhile by another thread, or too many
        if (const int index = indexOf(path); index != -2)
            return index;

        // Keeps the highest index at 511, the largest that fits the nine face bits of a glyph
        // number.
        if (static_cast<int>(faces.size()) >= MaxFaces)
            return -1;

        faces.push_back(std::move(face));
        return faces.back().typeface != nullptr ? static_cast<int>(faces.size()) - 1 : -1;
    }

    std::mutex lock;
    // Only ever appended to: the indexes stored in found and inside glyph numbers depend on the
    // order staying as it is.
    std::vector<Face> faces;
    std::map<std::tuple<juce::juce_wchar, std::string, bool>, int> found;
    std::map<juce::String, juce::Typeface::Ptr> wrapped;
};

JUCE_IMPLEMENT_SINGLETON(SystemFaces)

} // namespace fallback_typeface_cpp

// The base class copies name and style before the pointer is moved into face. The bold flag must
// therefore read face, not the emptied parameter, and relies on face being declared before it.
FallbackTypeface::FallbackTypeface(juce::Typeface::Ptr typeface, CharacterRanges ownCharacters)
    : Typeface(typeface->getName(), typeface->getStyle()), face(std::move(typeface)),
      characters(std::move(ownCharacters)), bold(fallback_typeface_cpp::isBold(face->getStyle()))
{
    // Codes below 32 count as the face's own, so a line break or tab does not start a search for a
    // system face.
    for (juce::juce_wchar c = 0; c < 256; ++c)
        ownLatin[c] = c < 32 || fallback_typeface_cpp::contains(characters, c);
}

juce::Typeface::Ptr FallbackTypeface::fromFontData(const void* data, size_t size)
{
    auto typeface = juce::Typeface::createSystemTypefaceFor(data, size);

    if (typeface == nullptr)
        return nullptr;

    auto own = readCharacters(data, size);
    return own.empty() ? typeface : juce::Typeface::Ptr(new FallbackTypeface(typeface, std::move(own)));
}

// A null or already wrapped typeface comes back as it is, so calling this twice does not stack one
// fallback on another.
juce::Typeface::Ptr FallbackTypeface::wrapping(juce::Typeface::Ptr systemTypeface)
{
    if (systemTypeface == nullptr || dynamic_cast<FallbackTypeface*>(systemTypeface.get()) != nullptr)
        return systemTypeface;

    return fallback_typeface_cpp::SystemFaces::getInstance()->wrap(systemTypeface);
}

juce::Font FallbackTypeface::withFallback(const juce::Font& font)
{
    // The new font starts from the typeface alone, so height, horizontal scale and extra kerning
    // are carried over one by one.
    auto result = juce::Font(wrapping(font.getTypefacePtr())).withHeight(font.getHeight());
    result.setHorizontalScale(font.getHorizontalScale());
    result.setExtraKerningFactor(font.getExtraKerningFactor());
    return result;
}

// Walks the font's Unicode map in rising order and joins neighbours: 65, 66, 67, 97 become {65,
// 67} and {97, 97}. Without FreeType the result is empty, which makes fromFontData() and wrap()
// return the plain typeface.
FallbackTypeface::CharacterRanges FallbackTypeface::readCharacters(const void* data, size_t size)
{
    CharacterRanges ranges;

#if JUCE_LINUX || JUCE_BSD
    FT_Library library = nullptr;

    if (data == nullptr || size < 12 || FT_Init_FreeType(&library) != 0)
        return ranges;

    FT_Face ft = nullptr;

    // FreeType reads from the caller's bytes without copying them, so data has to stay alive until
    // FT_Done_Face().
    if (FT_New_Memory_Face(library, static_cast<const FT_Byte*>(data), static_cast<FT_Long>(size), 0, &ft) == 0 &&
        ft != nullptr)
    {
        // the characters of its Unicode map, as the toolkit's typeface maps them
        if (FT_Select_Charmap(ft, FT_ENCODING_UNICODE) == 0)
        {
            FT_UInt glyph = 0;

            // A glyph index of 0 is how FreeType reports the end of the map.
            for (auto c = FT_Get_First_Char(ft, &glyph); glyph != 0; c = FT_Get_Next_Char(ft, c, &glyph))
            {
                const auto w = static_cast<juce::juce_wchar>(c);

                // The second test drops a code that does not lie above the last range, which keeps
                // the list sorted and disjoint for contains().
                if (!ranges.empty() && ranges.back().second + 1 == w)
                    ranges.back().second = w;
                else if (ranges.empty() || w > ranges.back().second)
                    ranges.emplace_back(w, w);
            }
        }

        FT_Done_Face(ft);
    }

    FT_Done_FreeType(library);
#else
    juce::ignoreUnused(data, size);
#endif

    return ranges;
}

bool FallbackTypeface::hasOwnGlyph(juce::juce_wchar c) const noexcept
{
    if (c < 256)
        return ownLatin[c];

    return fallback_typeface_cpp::contains(characters, c);
}

int FallbackTypeface::findFallback(juce::juce_wchar c) const
{
    return fallback_typeface_cpp::SystemFaces::getInstance()->find(c, face->getName(), bold);
}

// Text the face covers is measured by the face directly. Otherwise the width is the last offset of
// the full layout, which takes the glyph lock itself, so the lock is not held here at that point.
float FallbackTypeface::getStringWidth(const juce::String& text)
{
    bool allOwn = true;

    for (auto p = text.getCharPointer(); allOwn && !p.isEmpty();)
        allOwn = hasOwnGlyph(p.getAndAdvance());

    if (allOwn)
    {
        const std::lock_guard<std::mutex> gl(fallback_typeface_cpp::glyphLock());
        return face->getStringWidth(text);
    }

    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    getGlyphPositions(text, glyphs, offsets);
    return offsets.isEmpty() ? 0.0f : offsets.getLast();
}

void FallbackTypeface::getGlyphPositions(const juce::String& text, juce::Array<int>& glyphs,
                                         juce::Array<float>& xOffsets)
{
    using namespace fallback_typeface_cpp;

    // the common case: the face has every character
    bool allOwn = true;

    for (auto p = text.getCharPointer(); allOwn && !p.isEmpty();)
        allOwn = hasOwnGlyph(p.getAndAdvance());

    if (allOwn)
    {
        const std::lock_guard<std::mutex> gl(glyphLock());
        face->getGlyphPositions(text, glyphs, xOffsets);
        return;
    }

    // the face of each character, found (and made) before the glyph lock
    std::vector<int> fallbacks;
    // One entry per character: -1 for the face itself, or when no system face has it, otherwise
    // the system face's index. Both later loops advance index together with p to stay in step.
    fallbacks.reserve(static_cast<size_t>(text.length()));

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        fallbacks.push_back(hasOwnGlyph(c) ? -1 : findFallback(c));
    }

    const std::lock_guard<std::mutex> gl(glyphLock());
    // There is one more offset than glyphs, the first being 0. If A and B are 0.6 wide in the face
    // and a borrowed character between them is 1.0 wide, the offsets are 0, 0.6, 1.6 and 2.2.
    xOffsets.add(0.0f);
    float x = 0.0f;
    auto p = text.getCharPointer();
    size_t index = 0;

    while (!p.isEmpty())
    {
        const auto c = *p;
        const int fallback = fallbacks[index];

        if (fallback < 0)
        {
            // a run for the face: what it has, and what nothing has (its box)
            const auto start = p;

            while (!p.isEmpty() && fallbacks[index] < 0)
            {
                ++p;
                ++index;
            }

            juce::Array<int> runGlyphs;
            juce::Array<float> runOffsets;
            // The run goes to the face in one call, which keeps the kerning between its
            // characters. Its offsets start at 0 again and are shifted by x below.
            face->getGlyphPositions(juce::String(start, p), runGlyphs, runOffsets);

            for (int i = 0; i < runGlyphs.size(); ++i)
            {
                glyphs.add(runGlyphs[i]);
                xOffsets.add(x + runOffsets[i + 1]);
            }

            x += runOffsets.isEmpty() ? 0.0f : runOffsets.getLast();
            continue;
        }

        ++p;
        ++index;
        juce::Array<int> one;
        juce::Array<float> oneOffsets;

        // Takes the list's lock inside the glyph lock; this fixes the order of the two.
        if (auto system = SystemFaces::getInstance()->get(fallback))
            system->getGlyphPositions(juce::String::charToString(c), one, oneOffsets);

        // Without a face or glyph the number is 0 and the advance 0, yet an entry is still added,
        // so glyphs and offsets keep matching.
        const int glyph = one.isEmpty() ? 0 : one.getFirst();
        x += oneOffsets.size() > 1 ? oneOffsets[1] : 0.0f;
        glyphs.add(glyph >= 0 && glyph <= GlyphMask ? (FallbackBit | (fallback << FaceShift) | glyph) : glyph);
        xOffsets.add(x);
    }
}

bool FallbackTypeface::getOutlineForGlyph(int glyphNumber, juce::Path& path)
{
    using namespace fallback_typeface_cpp;

    const std::lock_guard<std::mutex> gl(glyphLock());

    if ((glyphNumber & FallbackBit) == 0)
        return face->getOutlineForGlyph(glyphNumber, path);

    // The shift leaves the mark as bit 9, and the mask removes it: 1080033380 >> 21 is 515, and
    // 515 & 511 is face 3. The low 21 bits give glyph 100.
    auto system = SystemFaces::getInstance()->get((glyphNumber >> FaceShift) & (MaxFaces - 1));
    return system != nullptr && system->getOutlineForGlyph(glyphNumber & GlyphMask, path);
}

juce::EdgeTable* FallbackTypeface::getEdgeTableForGlyph(int glyphNumber, const juce::AffineTransform& transform,
                                                        float fontHeight)
{
    using namespace fallback_typeface_cpp;

    const std::lock_guard<std::mutex> gl(glyphLock());

    if ((glyphNumber & FallbackBit) == 0)
        return face->getEdgeTableForGlyph(glyphNumber, transform, fontHeight);

    // Unpacks the number as getOutlineForGlyph() does; an index without a face gives null.
    auto system = SystemFaces::getInstance()->get((glyphNumber >> FaceShift) & (MaxFaces - 1));
    return system != nullptr ? system->getEdgeTableForGlyph(glyphNumber & GlyphMask, transform, fontHeight) : nullptr;
}

} // namespace runa
