/*
 * Checks the manager's status text, its library folder and its weak references, with a null
 * constructor argument throughout. The status doubles as the error state: it is filled until
 * init() succeeds, then empty, and later text replaces it.
 */
#include "core/platform/Platform.h"
#include "ui/data/RunaRLottieManager.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

TEST(RLottieManager, StartsUninitialisedAndInitClearsTheStatus)
{
    RunaRLottieManager m(nullptr);

    EXPECT_EQ(m.getStatusText(), "This Manager is not initialised. Call init() before using it");
    EXPECT_TRUE(m.init().isEmpty());
    EXPECT_TRUE(m.getStatusText().isEmpty());

    EXPECT_EQ(m.setStatusText("broken"), "broken");
    EXPECT_EQ(m.getStatusText(), "broken");
}

TEST(RLottieManager, TheFrameworkManagerLooksInTheSystemLibraryFolder)
{
    RunaRLottieManager m(nullptr);
    const RLottieManager& base = m;

    EXPECT_EQ(base.getLibraryFolder(), Platform::getSpecialFolder(Platform::SpecialFolder::SystemLibraries));
    EXPECT_TRUE(base.getLibraryFolder().isDirectory());
}

TEST(RLottieManager, WeakReferencesSeeTheManagerGo)
{
    auto m = std::make_unique<RunaRLottieManager>(nullptr);
    // The reference is taken through the base class and must still be cleared when the derived
    // object is destroyed.
    juce::WeakReference<RLottieManager> ref(m.get());

    EXPECT_EQ(ref.get(), m.get());
    m.reset();
    EXPECT_EQ(ref.get(), nullptr);
}

} // namespace
} // namespace runa
