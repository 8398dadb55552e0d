// Untrusted general settings files: the bytes are the file's text. Whatever
// the element holds, the values taken over must be usable and must survive
// being written and read again unchanged.

#include "resources/settings/GlobalSettingManager.h"
#include "resources/support/XmlFileReader.h"
#include "tests/fuzz/FuzzCheck.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Never destroyed: its destructor would write the user's settings file.
    static auto* manager = new runa::GlobalSettingManager();
#if defined(__SANITIZE_ADDRESS__)
    static const bool ignored = (__lsan_ignore_object(manager), true);
    juce::ignoreUnused(ignored);
#endif

    const auto text = juce::String::fromUTF8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    juce::String error;
    auto xml = runa::XmlFileReader::parse(text, error);

    if (xml == nullptr)
        return 0;

    manager->restoreFromXml(*xml);

    const auto scale = manager->getGlobalScaleFactor();
    FUZZ_CHECK(std::isfinite(scale) && scale >= 0.25f && scale <= 2.0f);
    FUZZ_CHECK(manager->diskMode == 0 || manager->diskMode == 1);
    FUZZ_CHECK(manager->getChannelData() >= 0 && manager->getChannelData() < (1 << 17));
    const int m = manager->voiceAmountMultiplier;

    const int disk = manager->diskMode, channels = manager->getChannelData();
    const bool openGL = manager->useOpenGL;

    auto written = manager->createSettingsXml();
    auto reread = juce::parseXML(written->toString());
    FUZZ_CHECK(reread != nullptr);
    FUZZ_CHECK(manager->restoreFromXml(*reread).isEmpty());
    FUZZ_CHECK(manager->getGlobalScaleFactor() == scale && manager->diskMode == disk &&
               manager->getChannelData() == channels && manager->voiceAmountMultiplier == m &&
               manager->useOpenGL == openGL);
    return 0;
}
