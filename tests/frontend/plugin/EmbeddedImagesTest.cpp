// The interface images the plug-in embeds: a "{PROJECT_FOLDER}" reference to
// each resolves through the restored image pool of a new plug-in instance.

#include "frontend/plugin/FrontendFactory.h"
#include "frontend/plugin/FrontendProcessor.h"

#include "frontend/SampleManager.h"
#include "resources/files/FrontendHandler.h"
#include "resources/pools/PoolCollection.h"

#include <gtest/gtest.h>

#include <memory>

namespace runa
{
namespace
{

// The file name below the project folder and the pixel size the image must have once it is loaded.
struct ImageCase
{
    const char* name;
    int width;
    int height;
};

// The order counts, since the references are compared with the pool's list by index. The knob
// images are 128 times as high as they are wide: 72 gives 9216 pixels and 48 gives 6144.
const ImageCase interfaceImages[] = {{"background.png", 1280, 760},    {"knob_large.png", 72, 72 * 128},
                                     {"knob_small.png", 48, 48 * 128}, {"meter_back.png", 12, 120},
                                     {"meter_fill.png", 12, 120},      {"switch.png", 56, 56}};

TEST(EmbeddedImages, ProjectReferencesResolveWithTheirSize)
{
    std::unique_ptr<juce::AudioProcessor> p(createFrontendProcessor(nullptr, nullptr));
    auto* fp = dynamic_cast<FrontendProcessor*>(p.get());
    ASSERT_NE(fp, nullptr);

    auto& pool = fp->getSampleManager().getProjectHandler().getPoolCollection()->getImagePool();
    const auto embedded = pool.getDataProvider()->getListOfEmbeddedReferences();

    // Fatal, because the loop below uses the pool's count to index interfaceImages.
    ASSERT_EQ(embedded.size(), static_cast<int>(std::size(interfaceImages)));

    for (int i = 0; i < embedded.size(); ++i)
        EXPECT_EQ(embedded[i].getReferenceString(), juce::String("{PROJECT_FOLDER}") + interfaceImages[i].name);

    for (const auto& c : interfaceImages)
    {
        const PoolReference reference(fp, juce::String("{PROJECT_FOLDER}") + c.name, FileHandlerBase::Images);
        auto item = pool.loadFromReference(reference, CacheWeak);

        ASSERT_NE(item.getData(), nullptr) << c.name;
        EXPECT_EQ(item.getData()->getWidth(), c.width) << c.name;
        EXPECT_EQ(item.getData()->getHeight(), c.height) << c.name;
        // The metadata gives the size as text, for the background "1280 px x 760 px". It has to
        // agree with the size of the decoded image checked above.
        EXPECT_EQ(pool.getDataProvider()->getMetadataForReference(reference)["Size"].toString(),
                  juce::String(c.width) + " px x " + juce::String(c.height) + " px")
            << c.name;
    }

    // a name the pool does not hold stays unresolved
    auto missing =
        pool.loadFromReference(PoolReference(fp, "{PROJECT_FOLDER}knob_huge.png", FileHandlerBase::Images), CacheWeak);
    // An unknown name is no error: the load returns an item without data, so callers have to check
    // getData() before using it.
    EXPECT_EQ(missing.getData(), nullptr);
}

} // namespace
} // namespace runa
