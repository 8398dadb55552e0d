// The plug-in processor's expansion mode: the product runs with expansions
// disabled; the other modes are set up through the same function, and the
// current expansion travels with the plug-in state.

#include "frontend/plugin/FrontendProcessor.h"

#include "frontend/ProjectIdentity.h"
#include "frontend/plugin/FrontendFactory.h"
#include "resources/files/FrontendHandler.h"
#include "resources/files/PoolReference.h"
#include "tests/resources/files/ExpansionTestFolders.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace runa
{
namespace
{

std::unique_ptr<FrontendProcessor> createExpansionTestProcessor()
{
    auto* p = createFrontendProcessor(nullptr, nullptr);
    auto* fp = dynamic_cast<FrontendProcessor*>(p);

    if (fp == nullptr)
        delete p;

    return std::unique_ptr<FrontendProcessor>(fp);
}

juce::MemoryBlock stateBlockOf(const juce::ValueTree& v)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    v.writeToStream(out);
    return block;
}

/** A fresh expansions folder for each test. */
class FrontendProcessorExpansions : public ::testing::Test
{
protected:
    void SetUp() override { expansionsFolder().deleteRecursively(); }
    void TearDown() override { expansionsFolder().deleteRecursively(); }

    static juce::File expansionsFolder() { return FrontendHandler::getAppDataDirectory().getChildFile("Expansions"); }

    /** A plug-in processor whose files-only expansion "Strings" is the current one; null when that fails. */
    static std::unique_ptr<FrontendProcessor> createWithCurrentStrings()
    {
        auto fp = createExpansionTestProcessor();

        if (fp == nullptr)
            return nullptr;

        auto& handler = fp->getExpansionHandler();
        FrontendProcessor::setupExpansionHandler(*fp, "FilesOnly");
        test::writeExpansionFolder(*fp, "Strings", "Strings");

        if (!handler.scanExpansionFolder() || !handler.setCurrentExpansion("Strings"))
        {
            ADD_FAILURE() << "the expansion \"Strings\" did not become the current one";
            return nullptr;
        }

        return fp;
    }
};

TEST_F(FrontendProcessorExpansions, TheProductRunsWithExpansionsDisabled)
{
    ASSERT_EQ(getExpansionType(), "Disabled");

    // expansion folders on disk before the plug-in starts
    for (const auto* name : {"Strings", "Brass"})
    {
        auto folder = expansionsFolder().getChildFile(name);
        folder.createDirectory();
        folder.getChildFile("expansion_info.xml")
            .replaceWithText(juce::String("<ExpansionInfo Name=\"") + name + "\"/>\n");
    }

    auto fp = createExpansionTestProcessor();
    ASSERT_NE(fp, nullptr);

    auto& handler = fp->getExpansionHandler();
    EXPECT_FALSE(handler.isEnabled());
    EXPECT_TRUE(handler.hasCreateFunction());
    EXPECT_EQ(handler.getNumExpansions(), 0);
    EXPECT_EQ(handler.getNumUninitialisedExpansions(), 0);
    EXPECT_FALSE(handler.scanExpansionFolder());
    EXPECT_EQ(handler.getExpansionForWildcardReference("{EXP::Strings}knob.png"), nullptr);

    EXPECT_EQ(PoolReference(fp.get(), "{EXP::Strings}knob.png", FileHandlerBase::Images).getMode(),
              PoolReference::Invalid);
    EXPECT_FALSE(fp->createControlData().hasProperty("CurrentExpansion"));
}

TEST_F(FrontendProcessorExpansions, ExpansionTypesSetTheHandlerUp)
{
    struct Case
    {
        const char* type;
        bool enabled;
        bool hasCreateFunction;
        int numAfterScan;
    };

    const Case cases[] = {
        {"FilesOnly", true, true, 1},
        {"Disabled", false, true, 0},
        // the script-encrypted kind is not built here: the key is set, no folder is made an expansion
        {"Encrypted", true, false, 0},
        // texts are compared exactly; anything else leaves the defaults
        {"filesonly", true, false, 0},
        {"Full", true, false, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        expansionsFolder().deleteRecursively();

        MainController mc;
        test::writeExpansionFolder(mc, "Strings", "Strings");

        FrontendProcessor::setupExpansionHandler(mc, c.type);

        auto& handler = mc.getExpansionHandler();
        EXPECT_EQ(handler.isEnabled(), c.enabled);
        EXPECT_EQ(handler.hasCreateFunction(), c.hasCreateFunction);
        EXPECT_EQ(handler.getEncryptionKey(), getExpansionKey());

        handler.scanExpansionFolder();
        ASSERT_EQ(handler.getNumExpansions(), c.numAfterScan);

        if (c.numAfterScan > 0)
        {
            EXPECT_EQ(handler.getExpansion(0)->getExpansionType(), Expansion::FileBased);
            EXPECT_EQ(handler.getExpansion(0)->getName(), "Strings");
        }
    }
}

TEST_F(FrontendProcessorExpansions, TheCurrentExpansionTravelsWithThePluginState)
{
    auto fp = createWithCurrentStrings();
    ASSERT_NE(fp, nullptr);

    auto& handler = fp->getExpansionHandler();

    const auto saved = fp->createControlData();
    EXPECT_EQ(saved["CurrentExpansion"].toString(), "Strings");

    handler.setCurrentExpansion(nullptr, juce::sendNotificationSync);
    ASSERT_FALSE(handler.hasCurrentExpansion());

    const auto block = stateBlockOf(saved);
    fp->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    ASSERT_NE(handler.getCurrentExpansion(), nullptr);
    EXPECT_EQ(handler.getCurrentExpansion()->getName(), "Strings");

    // an unknown name or none clears it
    for (const juce::var& name : {juce::var("Brass"), juce::var()})
    {
        auto v = saved.createCopy();

        if (name.isVoid())
            v.removeProperty("CurrentExpansion", nullptr);
        else
            v.setProperty("CurrentExpansion", name, nullptr);

        handler.setCurrentExpansion("Strings");
        const auto other = stateBlockOf(v);
        fp->setStateInformation(other.getData(), static_cast<int>(other.getSize()));
        EXPECT_EQ(handler.getCurrentExpansion(), nullptr) << name.toString();
    }
}

/** Records on which threads it was told of a new current expansion. */
struct CurrentExpansionRecorder : public ExpansionHandler::Listener
{
    void currentExpansionChanged(Expansion* e) override
    {
        calls.push_back({e, juce::MessageManager::getInstance()->isThisTheMessageThread()});
    }

    struct Call
    {
        Expansion* expansion;
        bool onMessageThread;
    };

    std::vector<Call> calls;
};

// Interface objects listen to the handler: a host restoring on its own thread
// must not call them there.
TEST_F(FrontendProcessorExpansions, RestoredExpansionListenersAreToldOnTheMessageThread)
{
    auto fp = createWithCurrentStrings();
    ASSERT_NE(fp, nullptr);

    auto& handler = fp->getExpansionHandler();
    const auto block = stateBlockOf(fp->createControlData());
    handler.setCurrentExpansion(nullptr, juce::sendNotificationSync);

    CurrentExpansionRecorder recorder;
    handler.addListener(&recorder);

    std::thread host([&] { fp->setStateInformation(block.getData(), static_cast<int>(block.getSize())); });
    host.join();

    ASSERT_NE(handler.getCurrentExpansion(), nullptr);
    EXPECT_TRUE(recorder.calls.empty()) << "nothing is called on the host's thread";
    EXPECT_EQ(handler.getNotifier().getPendingEventType(), ExpansionHandler::Notifier::CurrentExpansionChanged);

    // the message loop delivers it
    handler.getNotifier().handleUpdateNowIfNeeded();
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].expansion, handler.getCurrentExpansion());
    EXPECT_TRUE(recorder.calls[0].onMessageThread);

    // restored on the message thread it is told at once
    handler.setCurrentExpansion(nullptr, juce::dontSendNotification);
    recorder.calls.clear();
    fp->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_TRUE(recorder.calls[0].onMessageThread);

    handler.removeListener(&recorder);
}

} // namespace
} // namespace runa
