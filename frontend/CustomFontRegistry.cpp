#include "frontend/CustomFontRegistry.h"

#include "core/platform/Platform.h"

#include <cstring>
#include <functional>
#include <iterator>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace runa
{

namespace custom_font_registry_cpp
{

/** The typefaces of font data, with their measured advances, shared by every
    registry of the process while one holds them: the plug-in's instances
    carry the same fonts, and reading a font file's names and advances opens
    the whole file. Only fonts in use are known (a font no registry holds any
    more is forgotten), found by a hash of their bytes. The typefaces
    themselves are made on first use. */
class SharedTypefaces : public juce::DeletedAtShutdown
{
public:
    struct Made
    {
        std::shared_ptr<const CustomFontEntry::LazyTypeface> typeface;
        CustomFontEntry::Advances advances{};
    };

    ~SharedTypefaces() override { clearSingletonInstance(); }

    /** The typeface of the data, read the first time these bytes come while
        none holds them; null when they hold no readable font. */
    Made get(const juce::MemoryBlock& data)
    {
        const auto hash =
            std::hash<std::string_view>()(std::string_view(static_cast<const char*>(data.getData()), data.getSize()));

        const std::lock_guard<std::mutex> sl(lock);

        for (auto it = known.begin(); it != known.end();)
            it = it->second.typeface.expired() ? known.erase(it) : std::next(it);

        for (auto [it, end] = known.equal_range(hash); it != end; ++it)
        {
            auto typeface = it->second.typeface.lock();

            // a lazy typeface keeps the bytes, so they are not held twice
            const auto& key = !typeface->getData().isEmpty() ? typeface->getData() : it->second.bytes;

            if (key.getSize() == data.getSize() && std::memcmp(key.getData(), data.getData(), data.getSize()) == 0)
                return {typeface, it->second.advances};
        }

        Made made;
        juce::String family, style;

        // the toolkit's own loader does not survive data it cannot open, so
        // it only gets fonts that could be measured
        if (CustomFontEntry::measureFontData(data, made.advances, &family, &style))
        {
            if (family.isNotEmpty())
            {
                made.typeface = std::make_shared<const CustomFontEntry::LazyTypeface>(data, family, style);
            }
            else
            {
                // no names from the file: the typeface has to tell them now
                const std::lock_guard<std::mutex> cl(CustomFontEntry::LazyTypeface::creationLock());
                made.typeface = std::make_shared<const CustomFontEntry::LazyTypeface>(
                    juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize()));
            }
        }

        if (made.typeface != nullptr)
            known.emplace(hash, Known{made.typeface, made.advances,
                                      made.typeface->getData().isEmpty() ? data : juce::MemoryBlock()});

        return made;
    }

    JUCE_DECLARE_SINGLETON(SharedTypefaces, false)

private:
    struct Known
    {
        std::weak_ptr<const CustomFontEntry::LazyTypeface> typeface;
        CustomFontEntry::Advances advances{};
        juce::MemoryBlock bytes; // only where the typeface does not keep them
    };

    std::mutex lock;
    std::unordered_multimap<std::size_t, Known> known;
};

JUCE_IMPLEMENT_SINGLETON(SharedTypefaces)

} // namespace custom_font_registry_cpp

CustomFontRegistry::CustomFontRegistry() = default;
CustomFontRegistry::~CustomFontRegistry() = default;

juce::Result CustomFontRegistry::restore(const juce::ValueTree& customFonts)
{
    {
        const std::lock_guard<std::mutex> pl(pendingLock);
        pending.store(false, std::memory_order_release);
        pendingSource = nullptr;
        pendingReport = nullptr;
    }

    return load(customFonts);
}

void CustomFontRegistry::restoreOnFirstUse(std::function<juce::ValueTree()> source,
                                           std::function<void(const juce::Result&)> report)
{
    const std::lock_guard<std::mutex> pl(pendingLock);
    pendingSource = std::move(source);
    pendingReport = std::move(report);
    pending.store(pendingSource != nullptr, std::memory_order_release);
}

void CustomFontRegistry::restorePending() const
{
    if (!pending.load(std::memory_order_acquire))
        return;

    auto& self = const_cast<CustomFontRegistry&>(*this);
    std::function<void(const juce::Result&)> report;
    auto result = juce::Result::ok();

    {
        // a second thread asking meanwhile waits here until the fonts are in
        const std::lock_guard<std::mutex> pl(pendingLock);

        if (!pending.load(std::memory_order_relaxed))
            return;

        const auto source = std::move(self.pendingSource);
        report = std::move(self.pendingReport);
        self.pendingSource = nullptr;
        self.pendingReport = nullptr;

        result = self.load(source());
        pending.store(false, std::memory_order_release);
    }

    // outside the lock: the report may log through code that asks for fonts
    if (report)
        report(result);
}

juce::Result CustomFontRegistry::load(const juce::ValueTree& customFonts)
{
    static const juce::Identifier dataId("Data");
    static const juce::Identifier nameId("Name");
    static const juce::Identifier fontIdId("FontId");

    std::vector<CustomFontEntry> loaded;
    juce::StringArray errors;

    for (const auto& child : customFonts)
    {
        const auto& data = child.getProperty(dataId);

        if (!data.isBinaryData())
            break;

        const auto name = child.getProperty(nameId).toString();

        if (name.endsWithIgnoreCase(".woff"))
        {
            errors.add("Error loading font " + name + ": unsupported format. Use .TTF");
            continue;
        }

        const auto* block = data.getBinaryData();
        std::shared_ptr<const CustomFontEntry::LazyTypeface> typeface;
        CustomFontEntry::Advances advances{};

        if (block != nullptr)
        {
            const auto made = custom_font_registry_cpp::SharedTypefaces::getInstance()->get(*block);
            typeface = made.typeface;
            advances = made.advances;
        }

        // an unreadable file still gives a typeface, but one without a name
        if (typeface == nullptr || typeface->getName().isEmpty())
        {
            errors.add("Error loading font " + name + ": no readable font data");
            continue;
        }

        const auto alias = child.getProperty(fontIdId).toString();
        loaded.emplace_back(typeface, alias.isNotEmpty() ? juce::Identifier(alias) : juce::Identifier(), advances);
    }

    {
        const juce::ScopedWriteLock sl(lock);
        // shared, not copied: the font data runs to megabytes per instance
        storedTree = customFonts;
        entries = std::move(loaded);
    }

    return errors.isEmpty() ? juce::Result::ok() : juce::Result::fail(errors.joinIntoString("\n"));
}

juce::ValueTree CustomFontRegistry::exportAsValueTree() const
{
    restorePending();

    const juce::ScopedReadLock sl(lock);
    return storedTree.createCopy();
}

void CustomFontRegistry::fillWithCustomFonts(juce::StringArray& names) const
{
    restorePending();

    const juce::ScopedReadLock sl(lock);

    for (const auto& e : entries)
        names.add(e.getName());
}

const CustomFontEntry* CustomFontRegistry::findByName(const juce::String& name) const
{
    for (const auto& e : entries)
        if (e.getName() == name)
            return &e;

    return nullptr;
}

juce::Typeface::Ptr CustomFontRegistry::getFont(const juce::String& name) const
{
    restorePending();

    const juce::ScopedReadLock sl(lock);

    if (auto* e = findByName(name))
        return e->getTypeface();

    return nullptr;
}

std::shared_ptr<const CustomFontEntry::LazyTypeface> CustomFontRegistry::getLazyFont(const juce::String& name) const
{
    restorePending();

    const juce::ScopedReadLock sl(lock);

    if (auto* e = findByName(name))
        return e->getLazyTypeface();

    return nullptr;
}

juce::Font CustomFontRegistry::getFontFromString(const juce::String& name, float height) const
{
    restorePending();

    if (name == "Default")
        return getGlobalFont();

    const juce::ScopedReadLock sl(lock);

    for (const auto& e : entries)
        if (!e.id.isNull() && e.id.toString() == name)
            return juce::Font(e.getTypeface()).withHeight(height);

    auto plainName = name;
    bool bold = false;
    bool italic = false;

    // either order: "X Bold Italic" and "X Italic Bold"
    for (int i = 0; i < 2; ++i)
    {
        if (plainName.endsWith(" Italic"))
        {
            italic = true;
            plainName = plainName.dropLastCharacters(7);
        }

        if (plainName.endsWith(" Bold"))
        {
            bold = true;
            plainName = plainName.dropLastCharacters(5);
        }
    }

    juce::Font f = [&]
    {
        if (auto* e = findByName(plainName))
            return juce::Font(e->getTypeface()).withHeight(height);

        return juce::Font(plainName, height, juce::Font::plain);
    }();

    if (bold)
        f.setBold(true);

    if (italic)
        f.setItalic(true);

    return f;
}

void CustomFontRegistry::setGlobalFont(const juce::String& name)
{
    auto f = name.isEmpty() ? juce::Font(DefaultGlobalFontHeight) : getFontFromString(name, NamedGlobalFontHeight);

    const juce::ScopedWriteLock sl(lock);
    globalFont = f;
}

juce::Font CustomFontRegistry::getGlobalFont() const
{
    const juce::ScopedReadLock sl(lock);
    return globalFont;
}

CustomFontEntry::Advances CustomFontRegistry::measureSystemTypeface(const juce::Typeface::Ptr& typeface)
{
    // Measuring through the typeface loads every glyph's outline and kerning
    // pairs; the advances of its font file are read directly when the file
    // can be found and agrees with the typeface on a few glyphs.
    if (typeface != nullptr)
    {
        const auto file = Platform::findFontFile(typeface->getName(), typeface->getStyle());
        juce::MemoryBlock data;
        CustomFontEntry::Advances advances{};

        if (file != juce::File() && file.loadFileAsData(data) && CustomFontEntry::measureFontData(data, advances))
        {
            bool agrees = true;

            for (const auto c : {'M', 'i', '0'})
                agrees = agrees &&
                         advances[static_cast<size_t>(c)] == typeface->getStringWidth(juce::String::charToString(c));

            if (agrees)
                return CustomFontEntry(typeface, {}, advances).getAdvances();
        }
    }

    return CustomFontEntry(typeface, {}).getAdvances();
}

const CustomFontEntry& CustomFontRegistry::getDefaultEntry() const
{
    // the caller holds the read lock; the entry is made once, on first use,
    // under the lock every typeface is made under
    const std::lock_guard<std::mutex> sl(CustomFontEntry::LazyTypeface::creationLock());

    if (defaultEntry == nullptr)
    {
        // the default typeface is the process's, so its advances are measured
        // once per process, not by every controller
        static CustomFontEntry::Advances measured{};
        static juce::String measuredTypeface;

        const auto typeface = juce::Font().getTypefacePtr();
        const auto key = typeface != nullptr ? typeface->getName() + "|" + typeface->getStyle() : juce::String();

        if (key != measuredTypeface || key.isEmpty())
        {
            measured = measureSystemTypeface(typeface);
            measuredTypeface = key;
        }

        defaultEntry = std::make_unique<CustomFontEntry>(typeface, juce::Identifier("Oxygen"), measured);
    }

    return *defaultEntry;
}

float CustomFontRegistry::getStringWidth(const juce::String& text, const juce::String& fontName, float height,
                                         float extraSpacing) const
{
    restorePending();

    const juce::ScopedReadLock sl(lock);

    for (const auto& e : entries)
        if (e.matches(fontName))
            return e.getStringWidth(text, height, extraSpacing);

    return getDefaultEntry().getStringWidth(text, height, extraSpacing);
}

int CustomFontRegistry::getNumEntries() const
{
    restorePending();

    const juce::ScopedReadLock sl(lock);
    return static_cast<int>(entries.size());
}

} // namespace runa
