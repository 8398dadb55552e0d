/*
 * Hands out three lazily loaded typefaces through one process-wide holder. Each getter goes
 * through get(), which reads the holder under a spin lock and, when none is there, lets
 * makeFromSource() build one from the registered source before it looks again. makeOnce() creates
 * the holder and JUCE deletes it at shutdown, after which a getter can build a new one. Where both
 * locks are needed, fontSourceLock is taken before holderLock.
 */
#include "frontend/GlobalTypefaces.h"

#include "frontend/CustomFontRegistry.h"

#include <mutex>

namespace runa
{

namespace
{

struct Holder : private juce::DeletedAtShutdown
{
    ~Holder() override;

    // made when a look first draws with them
    std::shared_ptr<const CustomFontEntry::LazyTypeface> bold, regular, code;
};

juce::SpinLock holderLock;
Holder* holder = nullptr;

// where the typefaces come from when a getter first asks and none are there
std::mutex fontSourceLock;
GlobalTypefaces::FontSource fontSource = nullptr;

void makeFromSource()
{
    // Held to the end, so of two getters that both found no holder, the second waits here and then
    // leaves at the holder check below.
    const std::lock_guard<std::mutex> sl(fontSourceLock);

    if (fontSource == nullptr)
        return;

    {
        const juce::SpinLock::ScopedLockType hl(holderLock);

        if (holder != nullptr)
            return;
    }

    // the fonts' typefaces are shared per process, so this registry's are
    // the instances' own
    CustomFontRegistry fonts;
    fonts.restore(fontSource());
    GlobalTypefaces::makeOnce(fonts);
}

Holder::~Holder()
{
    const juce::SpinLock::ScopedLockType sl(holderLock);

    if (holder == this)
        holder = nullptr;
}

template <typename Member>
juce::Typeface::Ptr get(Member member)
{
    std::shared_ptr<const CustomFontEntry::LazyTypeface> lazy;

    for (int attempt = 0; attempt < 2 && lazy == nullptr; ++attempt)
    {
        if (attempt == 1)
            makeFromSource();

        const juce::SpinLock::ScopedLockType sl(holderLock);

        if (holder != nullptr)
            lazy = holder->*member;
    }

    // Called after the spin lock is released, so other getters do not spin during the load; the
    // shared pointer keeps the lazy typeface alive even if the holder goes meanwhile.
    return lazy != nullptr ? lazy->get() : nullptr;
}

} // namespace

bool GlobalTypefaces::makeOnce(const CustomFontRegistry& fonts)
{
    {
        const juce::SpinLock::ScopedLockType sl(holderLock);

        if (holder != nullptr)
            return true;
    }

    auto bold = fonts.getLazyFont("Lato Bold");
    auto regular = fonts.getLazyFont("Lato");
    auto code = fonts.getLazyFont("Consolas");

    // All or nothing: one missing font leaves the holder unset, and a later call can try again.
    if (bold == nullptr || regular == nullptr || code == nullptr)
        return false;

    auto* made = new Holder();
    made->bold = bold;
    made->regular = regular;
    made->code = code;

    const juce::SpinLock::ScopedLockType sl(holderLock);
    holder = made;
    return true;
}

void GlobalTypefaces::makeOnFirstUse(FontSource source)
{
    const std::lock_guard<std::mutex> sl(fontSourceLock);
    fontSource = source;
}

juce::Typeface::Ptr GlobalTypefaces::globalBoldTypeface()
{
    return get(&Holder::bold);
}

juce::Typeface::Ptr GlobalTypefaces::globalRegularTypeface()
{
    return get(&Holder::regular);
}

// one monospace face is embedded; it serves both weights
juce::Typeface::Ptr GlobalTypefaces::globalCodeBoldTypeface()
{
    return get(&Holder::code);
}

juce::Typeface::Ptr GlobalTypefaces::globalCodeRegularTypeface()
{
    return get(&Holder::code);
}

} // namespace runa
