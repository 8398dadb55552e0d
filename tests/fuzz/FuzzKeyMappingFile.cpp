// Untrusted shortcut settings files of key-mapping windows: the bytes are the
// file. Loading must fail cleanly or apply them, and whatever mapping results
// must be written back in a form that loads again.

#include "core/gui/TopLevelWindowWithKeyMappings.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstddef>
#include <cstdint>

namespace
{

class FuzzShortcutWindow : public juce::Component, public runa::TopLevelWindowWithKeyMappings
{
public:
    explicit FuzzShortcutWindow(juce::File f) : file(std::move(f)) {}

    void initialiseAllKeyPresses() override
    {
        addShortcut(this, "Editing", "save", "Save", juce::KeyPress('s', juce::ModifierKeys::commandModifier, 0));
        addShortcut(this, "Editing", "goto", "Goto line", juce::KeyPress('g', juce::ModifierKeys::ctrlModifier, 0));
        addShortcut(this, "View", "fold", "Fold all", juce::KeyPress(juce::KeyPress::F5Key));
    }

    juce::File getKeyPressSettingFile() const override { return file; }

private:
    juce::File file;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Kept alive to the end: JUCE's shutdown must not race the other statics.
    static auto* gui = new juce::ScopedJuceInitialiser_GUI();
#if defined(__SANITIZE_ADDRESS__)
    static const bool ignored = (__lsan_ignore_object(gui), true);
    juce::ignoreUnused(ignored);
#endif
    static const auto folder = fuzzfolder::makeProcessFolder("runa-fuzz-key-mappings-");
    juce::ignoreUnused(gui);

    const auto file = folder.getChildFile("KeyPresses.xml");
    file.replaceWithData(data, size);

    FuzzShortcutWindow window(file);

    if (window.loadKeyPressMap().wasOk())
    {
        FUZZ_CHECK(window.saveKeyPressMap().wasOk());

        FuzzShortcutWindow again(file);
        FUZZ_CHECK(again.loadKeyPressMap().wasOk());
    }

    return 0;
}
