// The plug-in processor built from the embedded resources: the module tree it
// restores, the embedded resources and identity, the "ControlData" state
// (round trip, bad blobs, a restore while blocks render) and the suspension of
// the interface timers while no editor is open.

#include "frontend/plugin/FrontendProcessor.h"
#include "core/compression/ZCompressor.h"
#include "core/objects/TempoListener.h"
#include "frontend/KillStateHandler.h"
#include "frontend/ModuleChangeScheduler.h"
#include "frontend/OverlayMessageBroadcaster.h"
#include "frontend/ProjectIdentity.h"
#include "frontend/SampleManager.h"
#include "frontend/UserPresetHandler.h"
#include "frontend/plugin/FrontendFactory.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/midi/MidiProcessorChain.h"
#include "modules/modulators/ModulatorChain.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "resources/files/FrontendHandler.h"
#include "resources/presets/ModuleStateManager.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "scripting/objects/JavascriptThreadPool.h"
#include "tests/core/threads/MessageLoopHelpers.h"
#include "weavenet/hardcoded/HardcodedMasterFX.h"
#include "weavenet/hardcoded/HardcodedSwappableEffect.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

// Builds the processor through the same entry a plug-in host reaches and passes ownership to the
// caller. The result is null when the entry gives null or another processor type, so callers check
// it before use.
std::unique_ptr<FrontendProcessor> createProcessor()
{
    auto* p = createFrontendProcessor(nullptr, nullptr);
    auto* fp = dynamic_cast<FrontendProcessor*>(p);

    // After a failed cast p is the last pointer to the object, so it is deleted here or it would
    // leak. Deleting a null p does nothing.
    if (fp == nullptr)
        delete p;

    return std::unique_ptr<FrontendProcessor>(fp);
}

// Copies one embedded blob into memory. The caller owns the stream it asks for, hence the
// unique_ptr, and an index without a blob gives an empty block instead of an error.
juce::MemoryBlock readResource(int index)
{
    juce::MemoryBlock block;
    std::unique_ptr<juce::MemoryInputStream> stream(getEmbeddedResource(index));

    if (stream != nullptr)
        stream->readIntoMemoryBlock(block);

    return block;
}

// The Provider chooses the compression dictionary and has to be the one the blob was written with.
// A mismatch or a missing blob is recorded as a failure but does not stop the test, so the caller
// goes on with the tree as expand left it.
template <typename Provider>
juce::ValueTree expandResource(int index)
{
    juce::ValueTree tree;
    zstd::ZCompressor<Provider> compressor(2, 19);
    EXPECT_TRUE(compressor.expand(readResource(index), tree).wasOk()) << "resource " << index;
    return tree;
}

// Saves through the same call a host uses, so comparing two of these blocks compares what the host
// would store, byte for byte.
juce::MemoryBlock stateOf(FrontendProcessor& fp)
{
    juce::MemoryBlock block;
    fp.getStateInformation(block);
    return block;
}

// Reads the state back in the plain ValueTree binary form. Tests edit this tree and write it out
// again with writeToStream to get a block that setStateInformation accepts.
juce::ValueTree treeOf(const juce::MemoryBlock& block)
{
    return juce::ValueTree::readFromData(block.getData(), block.getSize());
}

// Dispatches messages for the given time on the calling thread, which has to be the message
// thread. JUCE timers and asynchronous updates are delivered while it runs, so tests that wait for
// them call this instead of sleeping.
void runMessageLoop(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

/** Renders a few blocks of a sine; true when every output sample is finite. */
bool rendersFinite(FrontendProcessor& fp, int numBlocks = 4, int blockSize = 256)
{
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;

    for (int b = 0; b < numBlocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            // The phase runs on across blocks: with 256 samples, block 1 starts at sample 256,
            // where block 0 stopped. The input therefore has no jump at a block border.
            const auto x = 0.3f * std::sin(0.05f * static_cast<float>(b * blockSize + i));
            buffer.setSample(0, i, x);
            buffer.setSample(1, i, x);
        }

        // Processing is in place, so the buffer holds the output afterwards. That is why the sine
        // is written again for each block.
        fp.processBlock(buffer, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                if (!std::isfinite(buffer.getSample(c, i)))
                    return false;
    }

    return true;
}

/** Renders blocks until a restore's fade is over and the engine runs again
    (at most 5 s); true when every sample was finite and it does. */
bool renderUntilRunning(FrontendProcessor& fp)
{
    auto& ksh = fp.getKillStateHandler();
    const auto end = juce::Time::getMillisecondCounter() + 5000;
    bool finite = true;

    // A block is rendered before the first check, because the fade and the restore waiting behind
    // it move on with the rendered blocks. Testing first could also see Running before a block has
    // picked up the restore.
    do
    {
        // The call stands on the left of the && so that a block is rendered in each pass. The
        // other way round, one bad block would end the rendering and the loop would sit out its
        // five seconds.
        finite = rendersFinite(fp, 1) && finite;
        juce::Thread::sleep(1);
    } while ((ksh.getState() != MainController::KillStateHandler::State::Running || ksh.getNumPendingRestores() > 0) &&
             juce::Time::getMillisecondCounter() < end);

    // A loop that ran into the time limit leaves another state than Running, which gives false
    // even when the samples were all finite.
    return finite && ksh.getState() == MainController::KillStateHandler::State::Running;
}

/** Runs f on another thread that holds the message manager lock, as the
    calls of a host without a run loop do; the message loop runs meanwhile. */
void runOnThreadHoldingTheMessageManagerLock(const std::function<void()>& f)
{
    std::atomic<bool> done{false};
    std::thread t(
        [&]
        {
            {
                // Taking this lock from another thread needs the message thread to answer, so the
                // caller keeps its loop going. The inner scope gives the lock back before done is
                // set, and the thread holds nothing when it is joined.
                const juce::MessageManagerLock mml;
                f();
            }

            done.store(true);
        });

    // Joining straight away would deadlock: the thread would wait for the message loop and the
    // message loop for the thread. The loop runs in slices of 5 ms so that done is noticed soon.
    while (!done.load())
        runMessageLoop(5);

    t.join();
}

// Gives null for an empty effect chain, for two or more effects and for a single effect of another
// type. A non-null result thus also says that the chain holds exactly one effect.
HardcodedMasterFX* getMasterEffect(FrontendProcessor& fp)
{
    auto* handler = fp.getMainSynthChain()->getEffectChain()->getHandler();
    return handler->getNumProcessors() == 1 ? dynamic_cast<HardcodedMasterFX*>(handler->getProcessor(0)) : nullptr;
}

//==============================================================================
TEST(FrontendProcessor, BuildsTheMasterChainFromTheEmbeddedModuleTree)
{
    auto fp = createProcessor();
    ASSERT_NE(fp, nullptr);

    auto* chain = fp->getMainSynthChain();
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->getId(), "QuarnOrvel");
    EXPECT_EQ(chain->getMidiProcessorChain()->getHandler()->getNumProcessors(), 1);
    EXPECT_EQ(chain->getGainChain()->getHandler()->getNumProcessors(), 0);

    // the interface describes its host parameters, so its script waits for a first use
    auto* ui = JavascriptMidiProcessor::findFrontInterfaceProcessor(fp.get());
    ASSERT_NE(ui, nullptr) << "\"Interface\" is not the front interface";
    EXPECT_EQ(ui->getId(), "Interface");
    EXPECT_TRUE(fp->areScriptsDeferred());
    // The checks on the compile result, the watched files and the content size below depend on
    // this call, since the interface script is still deferred after construction.
    fp->compileDeferredScripts();
    EXPECT_TRUE(ui->isCompiledOk()) << ui->getLastResult().getErrorMessage();
    EXPECT_EQ(ui->getNumWatchedFiles(), 9) << "QuarnOrvel.js and the eight files it includes";
    EXPECT_EQ(ui->getScriptingContent()->getContentWidth(), 1280);
    EXPECT_EQ(ui->getScriptingContent()->getContentHeight(), 760);
    EXPECT_EQ(chain->getPitchChain()->getHandler()->getNumProcessors(), 0);

    auto* engine = getMasterEffect(*fp);
    ASSERT_NE(engine, nullptr) << "\"QO Engine\" did not restore as a hardcoded master effect";
    EXPECT_EQ(engine->getId(), "QO Engine");
    EXPECT_EQ(engine->getCurrentEffectId(), "quarn_orvel");
    EXPECT_TRUE(engine->getHardcodedError().wasOk()) << engine->getHardcodedError().getErrorMessage();

    // the embedded streams were there, so no pool file was looked for
    EXPECT_FALSE(fp->hasOverlayMessage()) << fp->getCurrentOverlayMessage();

    // the sample check found everything (there are no samples), so audio runs
    EXPECT_FALSE(fp->isAudioProcessingSuspended());

    // Rate and block size are set before the first block; the render below stays under the 512
    // samples announced here, at 256 per block.
    fp->prepareToPlay(48000.0, 512);
    EXPECT_TRUE(rendersFinite(*fp));
}

TEST(FrontendProcessor, AnswersTheHostQueries)
{
    auto fp = createProcessor();
    ASSERT_NE(fp, nullptr);

    EXPECT_EQ(fp->getName(), "QuarnOrvel");
    EXPECT_TRUE(fp->acceptsMidi());
    EXPECT_FALSE(fp->producesMidi());
    EXPECT_FALSE(fp->isMidiEffect());
    EXPECT_FALSE(fp->supportsMPE());
    EXPECT_TRUE(fp->hasEditor());
    EXPECT_EQ(fp->getNumPrograms(), 1);
    EXPECT_EQ(fp->getProgramName(0), "Default");
    EXPECT_EQ(fp->getTailLengthSeconds(), 0.0);
    EXPECT_EQ(fp->getTotalNumInputChannels(), 2);
    EXPECT_EQ(fp->getTotalNumOutputChannels(), 2);
    EXPECT_EQ(createStandaloneProcessor(), nullptr);
}

TEST(FrontendProcessor, MissingPoolFilesBecomeACriticalOverlayMessage)
{
    // built directly, not by the creation entry, which registers the type of
    // the master effect
    registerHardcodedModuleTypes();
    registerScriptModuleTypes();

    // Index 8 is the blob with the module tree, and it needs the preset dictionary. Expanding it
    // here allows the processor to be constructed without the pool streams.
    const auto moduleTree = expandResource<PresetDictionaryProvider>(8);
    FrontendProcessor fp(moduleTree, nullptr, nullptr, {}, nullptr);

    // The path is asked of the processor itself, so the expected text fits whatever root folder
    // the machine running the test gives it.
    const auto expectedFile =
        fp.getSampleManager().getProjectHandler().getRootFolder().getChildFile("ImageResources.dat");

    // the first missing file is critical, so it stays the message
    EXPECT_EQ(fp.getCurrentOverlayState(), OverlayMessageBroadcaster::CriticalCustomErrorMessage);
    EXPECT_EQ(fp.getCurrentOverlayMessage(), "The file " + expectedFile.getFullPathName() + " can't be found.");
    // Missing pool files lead to a message and not to an abandoned construction: the module tree
    // is restored all the same.
    ASSERT_NE(getMasterEffect(fp), nullptr);
}

TEST(FrontendProcessor, HostBlocksLargerThanThePreparedSizeRender)
{
    auto fp = createProcessor();
    ASSERT_NE(fp, nullptr);

    fp->prepareToPlay(44100.0, 4096);
    // The engine works in pieces no larger than 512 samples although the host announced 4096, so
    // one host block spans at least eight of them.
    EXPECT_LE(fp->getProcessingBufferSize(), 512);
    EXPECT_TRUE(rendersFinite(*fp, 3, 4096));
    // 1000 is no multiple of 512: 512 + 488 leaves a shorter last piece, which the even 4096 does
    // not cover.
    EXPECT_TRUE(rendersFinite(*fp, 3, 1000));

    // rebuilding the tree prepares again with the host's values, not the
    // limited ones
    fp->setRateAndBufferSizeDetails(44100.0, 4096);
    fp->createPreset(expandResource<PresetDictionaryProvider>(8));
    EXPECT_EQ(fp->getHostBlockSize(), 4096);
    EXPECT_EQ(fp->getHostSampleRate(), 44100.0);
    EXPECT_LE(fp->getProcessingBufferSize(), 512);
    // The chain was rebuilt, so the effect is looked up again; a pointer taken before createPreset
    // could refer to a deleted module.
    EXPECT_NE(getMasterEffect(*fp), nullptr);
    EXPECT_TRUE(rendersFinite(*fp, 2, 4096));
}

TEST(FrontendProcessor, HostThreadsHoldingTheMessageManagerLockRestoreAndDestroy)
{
    auto fp = createProcessor();
    ASSERT_NE(fp, nullptr);
    fp->prepareToPlay(48000.0, 512);

    // whether the lock order lets the reset run here or not, the engine is
    // either still in its chain or queued for deletion, never both (it would
    // be deleted twice)
    runOnThreadHoldingTheMessageManagerLock([&] { fp->getMainSynthChain()->reset(); });
    // Read once and kept, so that the check below sets the state of the chain against the number
    // of queued deletions at the same point.
    const bool engineInChain = getMasterEffect(*fp) != nullptr;
    EXPECT_FALSE(engineInChain && fp->getModuleChangeScheduler().getNumPendingDeletions() > 0);

    // The edited values differ from those of a fresh state (Program 0, HostTempo -1), so a restore
    // that did nothing cannot pass the comparison with v further down.
    auto v = treeOf(stateOf(*fp));
    v.setProperty("Program", 5, nullptr);
    v.setProperty("HostTempo", 88.0, nullptr);
    v.setProperty("MidiChannelFilterData", 1 << 3, nullptr);
    juce::MemoryOutputStream out;
    v.writeToStream(out);

    // The lock count below is about the MIDI-learn restore, which runs for this child. Without it
    // the test would pass without reaching that code.
    ASSERT_TRUE(v.getChildWithName("MidiAutomation").isValid());
    // The reset above may already have been refused a lock, so the count is compared with its
    // value from here and not with zero.
    const int violationsBefore = fp->getKillStateHandler().getNumLockViolations();

    runOnThreadHoldingTheMessageManagerLock([&] { fp->setStateInformation(out.getData(), (int)out.getDataSize()); });
    EXPECT_EQ(fp->getCurrentProgramIndex(), 5);
    EXPECT_LE(fp->getKillStateHandler().getNumLockViolations(), violationsBefore + 1)
        << "at most the restore's own audio lock is refused; the MIDI-learn restore inside it counts it as held";
    EXPECT_EQ(fp->getMainSynthChain()->getChannelFilter().exportData(), 1 << 3);
    EXPECT_EQ(fp->getKillStateHandler().getLockOwner(LockHelpers::Type::AudioLock), ThreadRole::Free)
        << "the restore's audio lock is given back";
    // Saving again has to give the whole edited tree back, which covers the entries that have no
    // check of their own here.
    EXPECT_TRUE(treeOf(stateOf(*fp)).isEquivalentTo(v));
    EXPECT_FALSE(fp->getKillStateHandler().isRestoringState());
    EXPECT_TRUE(rendersFinite(*fp));

    // The processor is destroyed on the other thread while that thread holds the lock. The helper
    // joins the thread before it returns, so fp can be read on this one afterwards.
    runOnThreadHoldingTheMessageManagerLock([&] { fp = nullptr; });
    EXPECT_EQ(fp, nullptr);
}

TEST(FrontendProcessor, DestructionWaitsForTheRunningScriptJobBeforeClearingThePreset)
{
    auto fp = createProcessor();
    ASSERT_NE(fp, nullptr);
    auto* ui = JavascriptMidiProcessor::findFrontInterfaceProcessor(fp.get());
    ASSERT_NE(ui, nullptr);

    // A counted reference keeps the object alive beyond the processor. The job can then ask it
    // whether the property was cleared without touching freed memory.
    juce::DynamicObject::Ptr globals = fp->getGlobalVariableObject();
    std::atomic<bool> started{false}, globalsKept{false};
    // The flags are captured by reference and live in the test body, while globals is captured by
    // value and brings its own reference. The property is set before started, so once the test
    // sees started the property is there to be lost.
    auto job = [&started, &globalsKept, globals](JavascriptProcessor*)
    {
        globals->setProperty("kept", 1);
        started = true;
        // The sleep holds the job open for 300 ms, enough for the destructor to begin on the
        // test's thread. A destructor that did not wait would clear the property before the line
        // after it reads it.
        juce::Thread::sleep(300);
        globalsKept = globals->hasProperty("kept");
        return juce::Result::ok();
    };

    // a compile still queued drops callbacks, so the job goes in until it runs
    for (int attempt = 0; attempt < 10 && !started; ++attempt)
    {
        fp->getJavascriptThreadPool().pushJob(JavascriptThreadPool::Type::HighPriorityCallback, ui, job);

        // Each attempt waits up to 50 * 10 ms = 500 ms for the job to start before it is pushed
        // again, so ten attempts give up after about five seconds.
        for (int i = 0; i < 50 && !started; ++i)
            juce::Thread::sleep(10);
    }
    ASSERT_TRUE(started);

    // The destructor runs here, while the job still sleeps, and has to return after the job's last
    // read. That makes globalsKept final when it is checked.
    fp = nullptr;
    EXPECT_TRUE(globalsKept) << "the preset was cleared while the script job ran";
}

//==============================================================================
TEST(EmbeddedResources, IndexesGiveTheirBlobOrNull)
{
    struct Case
    {
        int index;
        bool present;
    };

    // The table covers gaps between used indexes (5 and 7), indexes past the last blob (9 and 12)
    // and a negative one. Each of these gives null, which callers have to expect.
    const Case cases[] = {{0, true}, {1, true},  {2, true}, {3, true},  {4, true},   {5, false},
                          {6, true}, {7, false}, {8, true}, {9, false}, {12, false}, {-1, false}};

    for (const auto& c : cases)
    {
        std::unique_ptr<juce::MemoryInputStream> stream(getEmbeddedResource(c.index));
        EXPECT_EQ(stream != nullptr, c.present) << "index " << c.index;

        if (stream != nullptr)
        {
            EXPECT_GT(stream->getTotalLength(), 0) << "index " << c.index;
        }
    }
}

TEST(EmbeddedResources, PoolsAreEmptyPoolDataStreams)
{
    // the image pool (1) holds the interface images
    for (int index : {0, 2, 3})
    {
        // An empty pool is 28 bytes long: an 8 byte integer with the size of the metadata frame,
        // then the frame itself with 20 bytes.
        const auto block = readResource(index);
        ASSERT_EQ(block.getSize(), 28u) << "index " << index;

        // The stream reads from block without copying it, so block has to stay alive and unchanged
        // while in is used.
        juce::MemoryInputStream in(block, false);
        const auto metadataSize = in.readInt64();
        ASSERT_EQ(metadataSize, 20) << "index " << index;

        juce::MemoryBlock frame;
        // The read position is just past the 8 byte size, so the next 20 bytes are the compressed
        // frame and nothing else.
        in.readIntoMemoryBlock(frame, static_cast<ssize_t>(metadataSize));

        juce::ValueTree metadata;
        // Pool metadata is compressed without a dictionary, unlike the trees at indexes 4, 6 and
        // 8.
        zstd::ZCompressor<zstd::NoDictionaryProvider<void>> compressor(2, 19);
        ASSERT_TRUE(compressor.expand(frame, metadata).wasOk()) << "index " << index;
        EXPECT_EQ(metadata.getType().toString(), "PoolData");
        EXPECT_EQ(metadata.getNumChildren(), 0);
        EXPECT_EQ(metadata.getNumProperties(), 0);
    }
}

TEST(EmbeddedResources, TreesExpandWithTheirDictionary)
{
    const auto presets = expandResource<UserPresetDictionaryProvider>(4);
    EXPECT_EQ(presets.getType().toString(), "UserPresets");
    EXPECT_EQ(presets.getNumChildren(), 0);

    const auto files = expandResource<JavascriptDictionaryProvider>(6);
    ASSERT_EQ(files.getType().toString(), "ExternalFiles");
    // The position of each child is part of the check, not just its presence: swapping two of them
    // in the blob fails the test.
    const char* expectedChildren[] = {"ExternalScripts", "CustomFonts",      "MarkdownDocs",
                                      "Networks",        "WebViewResources", "DefaultPreset"};
    ASSERT_EQ(files.getNumChildren(), 6);

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(files.getChild(i).getType().toString(), expectedChildren[i]);

    const auto modules = expandResource<PresetDictionaryProvider>(8);
    EXPECT_EQ(modules.getType().toString(), "Processor");
    EXPECT_EQ(modules["Type"].toString(), "SynthChain");
    EXPECT_EQ(modules["ID"].toString(), "QuarnOrvel");

    for (auto name : {"macro_controls", "MidiAutomation", "MPEData"})
        EXPECT_TRUE(modules.getChildWithName(name).isValid()) << name;

    // a frame of one dictionary does not expand over another
    juce::ValueTree wrong;
    zstd::ZCompressor<SampleMapDictionaryProvider> sampleMaps(2, 19);
    // Using the wrong dictionary is reported as a failed result instead of yielding a garbled
    // tree, so a mixed-up provider shows at once.
    EXPECT_TRUE(sampleMaps.expand(readResource(8), wrong).failed());
}

// A hash that multiplies by 31 at each character, as JUCE's binary data lookup does, shows how two
// names meet: underscore and p give 95 * 31 + 112 = 3057, backtick and Q give 96 * 31 + 81 = 3057.
// With the same letters around them the whole names get the same hash. Case counts as well, so
// infoerror_png finds nothing.
TEST(EmbeddedResources, NamedIconsAreFoundByTheHashOfTheirName)
{
    struct Case
    {
        const char* name;
        const char* fileName;
        bool found;
    };

    // "infoError`Qng" has the hash of "infoError_png" ('_' 'p' and '`' 'Q'
    // give the same sum), so it finds that icon: names are compared by hash
    const Case cases[] = {{"infoError_png", "infoError.png", true},
                          {"infoInfo_png", "infoInfo.png", true},
                          {"infoQuestion_png", "infoQuestion.png", true},
                          {"infoWarning_png", "infoWarning.png", true},
                          {"infoError`Qng", "infoError.png", true},
                          {"infoError", nullptr, false},
                          {"infoerror_png", nullptr, false},
                          {"", nullptr, false},
                          {nullptr, nullptr, false}};

    for (const auto& c : cases)
    {
        // Starts at -1 so that the check for 0 shows that a failed lookup writes the size. A
        // lookup that left it alone would still read -1.
        int size = -1;
        const char* data = getNamedResource(c.name, size);
        const auto label = juce::String(c.name != nullptr ? c.name : "(null)");

        if (!c.found)
        {
            EXPECT_EQ(data, nullptr) << label;
            EXPECT_EQ(size, 0) << label;
            continue;
        }

        ASSERT_NE(data, nullptr) << label;
        ASSERT_GT(size, 0) << label;

        const auto image = juce::ImageFileFormat::loadFrom(data, static_cast<size_t>(size));
        EXPECT_TRUE(image.isValid()) << label << " is no image";

        // the same bytes as the icon of that file name
        int expectedSize = 0;
        const char* const* list = getNamedResourceList();

        for (int i = 0; i < NumNamedResources; ++i)
        {
            if (juce::String(getNamedResourceOriginalFilename(list[i])) == c.fileName)
            {
                // The data is compared by address: both names have to lead to the same stored
                // bytes, not to an equal copy. The call also fills expectedSize, which stays 0
                // when no listed file name matches and then fails the size check below.
                EXPECT_EQ(getNamedResource(list[i], expectedSize), data) << label;
            }
        }

        EXPECT_EQ(size, expectedSize) << label;
    }
}

TEST(EmbeddedResources, OriginalFilenamesAreFoundByPointer)
{
    const char* const* list = getNamedResourceList();
    // The expected names stand in the order of the resource list, so this table changes together
    // with that list.
    const char* expected[] = {"infoError.png", "infoInfo.png", "infoQuestion.png", "infoWarning.png"};

    for (int i = 0; i < NumNamedResources; ++i)
    {
        EXPECT_STREQ(getNamedResourceOriginalFilename(list[i]), expected[i]);

        // an equal text elsewhere is not one of the constants
        const std::string copy(list[i]);
        // The copy has the same characters at another address and is not found. Callers have to
        // pass a pointer taken from the list itself, not a name they have put together.
        EXPECT_EQ(getNamedResourceOriginalFilename(copy.c_str()), nullptr) << copy;
    }

    EXPECT_EQ(getNamedResourceOriginalFilename(nullptr), nullptr);
}

TEST(ProjectIdentity, AccessorsGiveTheBuildsTexts)
{
    // The accessors are plain functions without arguments, so the table stores pointers to them
    // and one loop checks every text.
    struct Case
    {
        juce::String (*accessor)();
        const char* expected;
    };

    const Case cases[] = {{getProductName, "QuarnOrvel"}, {getCompanyName, "Quarn Weald"},
                          {getProductVersion, "1.2.0"},   {getExpansionKey, ""},
                          {getExpansionType, "Disabled"}, {getFrameworkVersion, "4.1.0"}};

    for (const auto& c : cases)
        EXPECT_EQ(c.accessor(), c.expected);

    EXPECT_TRUE(getCompanyWebsite().startsWith("https://"));
    EXPECT_TRUE(getCompanyCopyright().contains("Quarn Weald"));
}

TEST(DspFactories, TheCoreFactoryIsRegisteredOnce)
{
    DspFactory::Handler handler;
    registerStaticDspFactories(&handler);

    ASSERT_EQ(handler.getNumStaticFactories(), 1);
    auto* core = dynamic_cast<RunaCoreDspFactory*>(handler.getStaticFactory(0));
    ASSERT_NE(core, nullptr);
    // The count is fixed, so a module added to the core factory or dropped from it has to be
    // entered here too.
    EXPECT_EQ(core->getModuleList().size(), 12);

    // A null handler is accepted and the call returns; the test passes by getting past this line.
    registerStaticDspFactories(nullptr);
}

//==============================================================================
class FrontendProcessorState : public ::testing::Test
{
protected:
    // With GoogleTest a fatal failure in SetUp skips the test body, so the tests below use fp
    // without checking it. The 256 samples prepared here match the default block size of
    // rendersFinite.
    void SetUp() override
    {
        fp = createProcessor();
        ASSERT_NE(fp, nullptr);
        fp->prepareToPlay(48000.0, 256);
    }

    std::unique_ptr<FrontendProcessor> fp;
};

TEST_F(FrontendProcessorState, AFreshStateHoldsTheAlwaysWrittenEntries)
{
    const auto v = treeOf(stateOf(*fp));

    ASSERT_EQ(v.getType().toString(), "ControlData");
    EXPECT_EQ(v["Version"].toString(), "1.2.0");
    EXPECT_EQ(static_cast<int>(v["Program"]), 0);
    // -1 stands for no stored tempo: blocks then follow the host's tempo, as the tempo test below
    // shows.
    EXPECT_EQ(static_cast<double>(v["HostTempo"]), -1.0);
    EXPECT_TRUE(v.hasProperty("MidiChannelFilterData"));
    EXPECT_TRUE(v.hasProperty("UserPreset"));
    // The entry depends on a current expansion, and this build runs with expansions disabled.
    EXPECT_FALSE(v.hasProperty("CurrentExpansion"));
    EXPECT_TRUE(v.getChildWithName("InterfaceData").isValid());
}

TEST_F(FrontendProcessorState, RoundTripIsExact)
{
    auto v = treeOf(stateOf(*fp));
    // The file is never created. The temp directory just supplies an absolute path that is valid
    // on the platform, and the path has to survive the trip even though nothing can be loaded from
    // it.
    const auto presetFile = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("Bright.preset");

    v.setProperty("Program", 3, nullptr);
    v.setProperty("HostTempo", 97.5, nullptr);
    // Bits 2 and 5 give 4 + 32 = 36. Two separate bits show that the whole mask is carried and not
    // a single channel number.
    v.setProperty("MidiChannelFilterData", (1 << 2) | (1 << 5), nullptr);
    v.setProperty("UserPreset", presetFile.getFullPathName(), nullptr);

    juce::MemoryOutputStream out;
    v.writeToStream(out);
    fp->setStateInformation(out.getData(), static_cast<int>(out.getDataSize()));

    const auto back = treeOf(stateOf(*fp));
    EXPECT_TRUE(back.isEquivalentTo(v)) << back.toXmlString() << "\nexpected\n" << v.toXmlString();
    EXPECT_EQ(fp->getCurrentProgramIndex(), 3);
    EXPECT_EQ(fp->getUserPresetHandler().getCurrentlyLoadedFile(), presetFile);
    EXPECT_EQ(fp->getMainSynthChain()->getChannelFilter().exportData(), (1 << 2) | (1 << 5));

    // and the bytes of a second save are the bytes of the first
    EXPECT_EQ(stateOf(*fp), stateOf(*fp));
}

/** Adjusts restored states and records what the handler tells it. */
struct StateRestoreListener : public MainController::UserPresetHandler::Listener
{
    explicit StateRestoreListener(MainController::UserPresetHandler& h) : handler(h) {}

    void onPresetLoaded(const juce::File&) override { ++numLoaded; }
    void onPresetListChanged() override {}

    // ValueTree objects share their data, so the change goes into a deep copy and the caller's
    // tree stays as it was. The fixed Program 5 lets a test tell the adjusted tree from the one
    // that was passed in.
    juce::ValueTree adjustPresetTree(const juce::ValueTree& v, const juce::File&) override
    {
        // The flag is read at this moment because it is set just for the length of the restore;
        // after setStateInformation has returned it is false again.
        internalDuringAdjust = handler.isInternalPresetLoad();
        auto copy = v.createCopy();
        copy.setProperty("Program", 5, nullptr);
        return copy;
    }

    void loadCustomState(const juce::var& state) override { customStates.add(state); }

    // The var takes a counted reference to the new object, so nothing here deletes it. The same
    // 0.75 is expected back in loadCustomState after a save and a restore.
    juce::var saveCustomState(const juce::String&) override
    {
        auto* o = new juce::DynamicObject();
        o->setProperty("gain", 0.75);
        return juce::var(o);
    }

    MainController::UserPresetHandler& handler;
    int numLoaded = 0;
    bool internalDuringAdjust = false;
    juce::Array<juce::var> customStates;
};

TEST_F(FrontendProcessorState, StateManagersWriteTheirChildrenInTheTableOrder)
{
    auto* chain = fp->getMainSynthChain();
    // The chain is registered as a module so that the Modules child has an entry, whose ID is read
    // at the end of the test.
    fp->getModuleStateManager().addModule(chain->getId(), chain);

    const auto v = treeOf(stateOf(*fp));
    juce::StringArray types;

    for (auto c : v)
        types.add(c.getType().toString());

    // Children come out in a fixed order whatever order the managers were registered in during
    // this test: registering the module last still puts Modules first.
    EXPECT_EQ(types.joinIntoString(","), "Modules,MidiAutomation,InterfaceData,MPEData");
    EXPECT_EQ(v.getChild(0).getChild(0).getProperty("ID").toString(), chain->getId());
}

TEST_F(FrontendProcessorState, RestoreIsAnInternalLoadThatListenersAdjustAndAreToldOf)
{
    auto& handler = fp->getUserPresetHandler();
    StateRestoreListener l(handler);
    handler.addListener(&l);

    const auto state = stateOf(*fp);
    fp->setStateInformation(state.getData(), static_cast<int>(state.getSize()));

    EXPECT_TRUE(l.internalDuringAdjust);
    EXPECT_FALSE(handler.isInternalPresetLoad());
    EXPECT_EQ(fp->getCurrentProgramIndex(), 5) << "the adjusted tree is the one restored";
    // The announcement may come through the message loop, so the test lets the loop run until it
    // has arrived instead of checking straight after the restore.
    ASSERT_TRUE(test::runMessageLoopUntil([&] { return l.numLoaded == 1; }));

    // with the custom data model the listeners' object replaces the interface data
    handler.setUseCustomUserPresetModel(true, false);
    const auto v = treeOf(stateOf(*fp));
    EXPECT_FALSE(v.getChildWithName("InterfaceData").isValid());
    ASSERT_TRUE(v.getChildWithName("CustomJSON").isValid());

    const auto custom = stateOf(*fp);
    fp->setStateInformation(custom.getData(), static_cast<int>(custom.getSize()));
    // No message loop runs between the restore and this check, so the custom state has to be
    // handed over inside setStateInformation, and exactly once.
    ASSERT_EQ(l.customStates.size(), 1);
    EXPECT_DOUBLE_EQ(static_cast<double>(l.customStates.getFirst()["gain"]), 0.75);

    // The handler belongs to the fixture's processor and outlives this test body, so the listener
    // on the stack is removed before it goes out of scope.
    handler.setUseCustomUserPresetModel(false, false);
    handler.removeListener(&l);
}

TEST_F(FrontendProcessorState, AListenerGivingBackNoTreeLeavesTheStateAlone)
{
    // Returns an invalid tree from the adjust step, which the restore takes as a refusal: nothing
    // is applied and no load is announced.
    struct DroppingListener : public MainController::UserPresetHandler::Listener
    {
        void onPresetLoaded(const juce::File&) override { ++numLoaded; }
        void onPresetListChanged() override {}
        juce::ValueTree adjustPresetTree(const juce::ValueTree&, const juce::File&) override { return {}; }

        int numLoaded = 0;
    };

    // Program 4 is restored before the listener is added, since the listener would drop this
    // restore too. It gives the later check a value that is neither the default 0 nor the refused
    // 6.
    auto v = treeOf(stateOf(*fp));
    v.setProperty("Program", 4, nullptr);
    juce::MemoryOutputStream first;
    v.writeToStream(first);
    fp->setStateInformation(first.getData(), static_cast<int>(first.getDataSize()));
    const auto before = stateOf(*fp);

    DroppingListener l;
    auto& handler = fp->getUserPresetHandler();
    handler.addListener(&l);

    v.setProperty("Program", 6, nullptr);
    juce::MemoryOutputStream second;
    v.writeToStream(second);
    fp->setStateInformation(second.getData(), static_cast<int>(second.getDataSize()));

    EXPECT_EQ(fp->getCurrentProgramIndex(), 4);
    EXPECT_EQ(stateOf(*fp), before);
    EXPECT_FALSE(fp->getKillStateHandler().isRestoringState());
    // The condition never comes true, so this runs the loop for the full 100 ms. A late
    // announcement would need that time to arrive and be counted.
    test::runMessageLoopUntil([] { return false; }, 100);
    EXPECT_EQ(l.numLoaded, 0) << "nothing was restored, so nothing is announced";

    handler.removeListener(&l);
}

TEST_F(FrontendProcessorState, RestoredHostTempoOverridesTheHostOnceBlocksRenderAgain)
{
    // Reports a steady 140 BPM, a value none of the restored tempos uses, so each result tells
    // whether the host or the state supplied it.
    struct FixedTempoPlayHead : public juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm(140.0);
            return info;
        }
    };

    struct TempoRecorder : public TempoListener
    {
        void tempoChanged(double newTempo) override { lastTempo = newTempo; }
        double lastTempo = 0.0;
    };

    FixedTempoPlayHead playHead;
    TempoRecorder recorder;
    fp->setPlayHead(&playHead);
    fp->addTempoListener(&recorder);

    // The play head is read while a block is processed, so one block has to be rendered before
    // getBpm can give the host's 140.
    ASSERT_TRUE(rendersFinite(*fp, 1));
    ASSERT_EQ(fp->getBpm(), 140.0);

    // Changes one property of the current state and restores the whole, so the rest of the state
    // stays the same from case to case.
    const auto restoreTempo = [this](double tempo)
    {
        auto v = treeOf(stateOf(*fp));
        v.setProperty("HostTempo", tempo, nullptr);
        juce::MemoryOutputStream out;
        v.writeToStream(out);
        fp->setStateInformation(out.getData(), static_cast<int>(out.getDataSize()));
    };

    struct Case
    {
        double restored;
        double expected;
    };

    // The order matters: 90 replaces the host's 140, then -1 has to remove that override and bring
    // 140 back, and 72.5 shows that an override can be set again after it was cleared.
    for (const auto c : {Case{90.0, 90.0}, Case{-1.0, 140.0}, Case{72.5, 72.5}})
    {
        restoreTempo(c.restored);
        // The tempo is taken up by rendered blocks, not by the restore call itself, so the checks
        // wait until the fade is over and the engine runs.
        EXPECT_TRUE(renderUntilRunning(*fp));
        EXPECT_EQ(fp->getBpm(), c.expected) << c.restored;
        EXPECT_EQ(recorder.lastTempo, c.expected) << c.restored;
        EXPECT_EQ(static_cast<double>(treeOf(stateOf(*fp))["HostTempo"]), c.restored);
    }

    // a tempo that is no number of beats follows the host
    restoreTempo(90.0);
    // Coming right after 90, infinity must neither be used as a tempo nor leave the 90 standing:
    // blocks go back to the host's 140 and the state saves -1.
    restoreTempo(std::numeric_limits<double>::infinity());
    EXPECT_TRUE(renderUntilRunning(*fp));
    EXPECT_EQ(fp->getBpm(), 140.0);
    EXPECT_EQ(static_cast<double>(treeOf(stateOf(*fp))["HostTempo"]), -1.0);

    // Both objects are locals of this test, while the fixture keeps the processor until after the
    // body has ended. Leaving them attached would give it dangling pointers.
    fp->removeTempoListener(&recorder);
    fp->setPlayHead(nullptr);
}

TEST_F(FrontendProcessorState, ChannelFilterMinusOneLeavesTheFilterAlone)
{
    auto v = treeOf(stateOf(*fp));
    v.setProperty("MidiChannelFilterData", 1 << 4, nullptr);
    auto bytes = v.toXmlString(); // keep a readable copy for failures
    juce::MemoryOutputStream out;
    v.writeToStream(out);
    fp->setStateInformation(out.getData(), static_cast<int>(out.getDataSize()));
    ASSERT_EQ(fp->getMainSynthChain()->getChannelFilter().exportData(), 1 << 4) << bytes;

    // As a mask, -1 would have every bit set and open all channels. It is taken as no value
    // instead, so the filter keeps the 16 (1 << 4) restored before it.
    v.setProperty("MidiChannelFilterData", -1, nullptr);
    juce::MemoryOutputStream second;
    v.writeToStream(second);
    fp->setStateInformation(second.getData(), static_cast<int>(second.getDataSize()));
    EXPECT_EQ(fp->getMainSynthChain()->getChannelFilter().exportData(), 1 << 4);
}

TEST_F(FrontendProcessorState, BadBlobsRestoreNothingAndTheProcessorRuns)
{
    // first a state that differs from the defaults, so that a restore of
    // anything would show
    auto v = treeOf(stateOf(*fp));
    v.setProperty("Program", 2, nullptr);
    v.setProperty("HostTempo", 140.0, nullptr);
    juce::MemoryOutputStream good;
    v.writeToStream(good);
    // The constructor copies the bytes, so the block does not depend on the stream it was written
    // to.
    const juce::MemoryBlock valid(good.getData(), good.getDataSize());

    // Program 7 and tempo 60 against the 2 and 140 of the good state: the damaged blobs are cut
    // from this one, so even a partly applied restore changes something the checks compare.
    juce::MemoryBlock differing;
    {
        auto other = v.createCopy();
        other.setProperty("Program", 7, nullptr);
        other.setProperty("HostTempo", 60.0, nullptr);
        juce::MemoryOutputStream out;
        other.writeToStream(out);
        differing = out.getMemoryBlock();
    }

    // The fixed seed gives the same noise in each run, so a failure can be repeated.
    juce::Random random(4711);
    juce::MemoryBlock noise(4096);

    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = static_cast<char>(random.nextInt(256));

    // A well-formed tree with a property the restore knows but another root type. The type has to
    // be checked before Program is read, or 7 would be taken over.
    juce::MemoryOutputStream foreign;
    juce::ValueTree("Processor").setProperty("Program", 7, nullptr).writeToStream(foreign);

    // a valid header followed by a child count far past the bytes
    juce::MemoryOutputStream hugeCount;
    // Follows the binary layout of a ValueTree: the type name, the number of properties, then the
    // number of children. The last claims 2147483647 children with no bytes behind it, so the
    // count must not decide how long reading goes on or how much is allocated.
    hugeCount.writeString("ControlData");
    hugeCount.writeCompressedInt(0);
    hugeCount.writeCompressedInt(0x7fffffff);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };

    const Case cases[] = {
        {"empty", {}},
        {"one byte", juce::MemoryBlock(differing.getData(), 1)},
        {"truncated", juce::MemoryBlock(differing.getData(), differing.getSize() / 2)},
        {"last byte missing", juce::MemoryBlock(differing.getData(), differing.getSize() - 1)},
        {"trailing bytes",
         [&]
         {
             // Works on a copy, as the other cases use the unchanged block. The tree in front of
             // the two extra bytes is complete, and the blob is refused all the same.
             auto b = differing;
             b.append("xy", 2);
             return b;
         }()},
        {"foreign tree", foreign.getMemoryBlock()},
        {"random bytes", noise},
        {"huge child count", hugeCount.getMemoryBlock()},
    };

    for (const auto& c : cases)
    {
        // Each case starts from the good state again, so a blob that did change something fails
        // its own case and not the ones after it.
        fp->setStateInformation(valid.getData(), static_cast<int>(valid.getSize()));
        const auto before = stateOf(*fp);

        fp->setStateInformation(c.bytes.getData(), static_cast<int>(c.bytes.getSize()));

        EXPECT_EQ(stateOf(*fp), before) << c.name;
        EXPECT_EQ(fp->getCurrentProgramIndex(), 2) << c.name;
        EXPECT_FALSE(fp->getKillStateHandler().isRestoringState()) << c.name;
        EXPECT_TRUE(rendersFinite(*fp, 2)) << c.name;
    }

    // A null pointer with a size that claims 100 bytes is ignored. The program is still 2 from the
    // last good restore in the loop.
    fp->setStateInformation(nullptr, 100);
    EXPECT_EQ(fp->getCurrentProgramIndex(), 2);
}

TEST_F(FrontendProcessorState, RestoresWhileBlocksRender)
{
    std::vector<juce::MemoryBlock> states;

    for (int program : {1, 2, 3})
    {
        auto v = treeOf(stateOf(*fp));
        v.setProperty("Program", program, nullptr);
        // Programs 1, 2 and 3 get the masks 2, 4 and 8, so each restore in the loop below changes
        // the filter while blocks read it.
        v.setProperty("MidiChannelFilterData", 1 << program, nullptr);

        // without these the restore takes no lock of its own before it
        // changes the channel filter the audio thread reads
        v.removeChild(v.getChildWithName("MidiAutomation"), nullptr);
        v.removeChild(v.getChildWithName("MPEData"), nullptr);

        juce::MemoryOutputStream out;
        v.writeToStream(out);
        states.push_back(out.getMemoryBlock());
    }

    std::atomic<bool> stop{false};
    // The audio thread reports through atomics and the checks are made after the join, so the
    // test's thread does all the asserting.
    std::atomic<bool> finite{true};
    std::atomic<int> blocks{0};

    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 256);
            juce::MidiBuffer midi;

            while (!stop.load())
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 256; ++i)
                        buffer.setSample(c, i, 0.25f * std::sin(0.01f * static_cast<float>(i)));

                fp->processBlock(buffer, midi);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 256; ++i)
                        if (!std::isfinite(buffer.getSample(c, i)))
                            finite.store(false);

                blocks.fetch_add(1);
            }
        });

    // Waits for the first finished block. Otherwise the restores could be over before the thread
    // has started, and nothing would overlap.
    while (blocks.load() == 0)
        std::this_thread::yield();

    for (int round = 0; round < 60; ++round)
    {
        const auto& s = states[static_cast<size_t>(round) % states.size()];
        fp->setStateInformation(s.getData(), static_cast<int>(s.getSize()));
        // A save follows each restore at once, so reading the state also runs against the audio
        // thread and not just writing it.
        juce::MemoryBlock saved;
        fp->getStateInformation(saved);
    }

    stop.store(true);
    audio.join();

    EXPECT_TRUE(finite.load());
    EXPECT_GT(blocks.load(), 0);
    EXPECT_GT(fp->getUptime(), 0.0) << "no block got past the kill state";
    // Rounds count from 0 to 59 and 59 % 3 = 2, which picks the state with Program 3.
    EXPECT_EQ(fp->getCurrentProgramIndex(), 3); // the last round restored states[2]
    EXPECT_FALSE(fp->getKillStateHandler().isRestoringState());
}

// A host restores the state while blocks play, or between two blocks: the
// effect's input never comes out unprocessed; one block fades out, the engine
// is silent while the state changes and fades back in. Offline, the silence
// is one block, however long the restore takes.
TEST_F(FrontendProcessorState, ARestoreFadesOutIsSilentAndFadesInNeverPassingTheInput)
{
    using S = MainController::KillStateHandler::State;

    struct Row
    {
        const char* name;
        bool offline;
        bool blocksDuringTheRestore;
        int silentBlocks; // -1: any number
    };

    const Row rows[] = {
        {"real time, blocks playing", false, true, -1},
        {"offline, blocks playing", true, true, 1},
        {"between two blocks", false, false, -1},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);

        // Each row replaces the fixture's processor, so it starts with a running engine and
        // without restores left over from the row before.
        fp = createProcessor();
        ASSERT_NE(fp, nullptr);
        // Set before prepareToPlay, so the processor is prepared in the mode the row asks for.
        fp->setNonRealtime(row.offline);
        fp->prepareToPlay(48000.0, 256);
        const auto state = stateOf(*fp);
        auto& ksh = fp->getKillStateHandler();

        // What one block left behind: the engine state read right after it, whether each output
        // sample was exactly zero, and whether each equalled its input.
        struct Block
        {
            S state;
            bool silent;
            bool dry;
        };

        std::vector<Block> blocks;
        std::mutex blocksLock;
        std::atomic<bool> pause{false}, stop{false};
        std::atomic<int> numBlocks{0};

        std::thread audio(
            [&]
            {
                juce::AudioBuffer<float> buffer(2, 256), input(2, 256);
                juce::MidiBuffer midi;

                for (int n = 0; !stop.load(); ++n)
                {
                    if (pause.load())
                    {
                        juce::Thread::sleep(1);
                        continue;
                    }

                    // At 0.03 radians per sample a block covers 256 * 0.03 = 7.68 radians, more
                    // than one full period. No input block is all zeros, so a silent output cannot
                    // be mistaken for a dry one.
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < 256; ++i)
                            input.setSample(c, i, 0.25f * std::sin(0.03f * static_cast<float>(n * 256 + i)));

                    buffer.makeCopyOf(input);
                    fp->processBlock(buffer, midi);

                    bool silent = true, dry = true;

                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < 256; ++i)
                        {
                            silent = silent && buffer.getSample(c, i) == 0.0f;
                            dry = dry && buffer.getSample(c, i) == input.getSample(c, i);
                        }

                    {
                        // The lock covers the push alone. The block is stored before numBlocks is
                        // raised, so the vector holds at least as many entries as the counter
                        // says.
                        const std::lock_guard<std::mutex> l(blocksLock);
                        blocks.push_back({ksh.getState(), silent, dry});
                    }

                    numBlocks.fetch_add(1);

                    if (!row.offline)
                        juce::Thread::sleep(1);
                }
            });

        while (numBlocks.load() < 20)
            juce::Thread::sleep(1);

        pause.store(!row.blocksDuringTheRestore);
        // The audio thread looks at pause between blocks. The 5 ms let a block already under way
        // finish, so that in the paused row the restore falls between two blocks.
        juce::Thread::sleep(5);
        // Also the index of the first block that counts for this row, since blocks are stored in
        // the order they are numbered.
        const int before = numBlocks.load();
        fp->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        pause.store(false);

        const auto end = juce::Time::getMillisecondCounter() + 10000;

        // Running alone would not do, as the engine may still be running before a block has picked
        // the restore up. The wait therefore also needs an empty queue and 20 further blocks, and
        // gives up after ten seconds.
        while ((ksh.getState() != S::Running || ksh.getNumPendingRestores() > 0 || numBlocks.load() < before + 20) &&
               juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep(1);

        stop.store(true);
        audio.join();

        std::vector<S> seen;
        int silent = 0;

        for (std::size_t i = static_cast<std::size_t>(before); i < blocks.size(); ++i)
        {
            const auto& b = blocks[i];
            EXPECT_FALSE(b.dry) << "block " << i << " passed the input through";

            // Blocks rendered before the fade begins are skipped; once a state has been recorded,
            // Running counts again as the end of the sequence.
            if (seen.empty() && b.state == S::Running)
                continue;

            // Runs of the same state are joined into one. Running, FadingOut, Suspended,
            // Suspended, FadingIn, Running, Running becomes FadingOut, Suspended, FadingIn,
            // Running, which is the expected list.
            if (seen.empty() || seen.back() != b.state)
                seen.push_back(b.state);

            if (b.state == S::Suspended)
            {
                EXPECT_TRUE(b.silent) << "block " << i;
                ++silent;
            }
        }

        EXPECT_EQ(seen, (std::vector<S>{S::FadingOut, S::Suspended, S::FadingIn, S::Running}));

        // In real time the number of silent blocks depends on how long the restore takes, so it is
        // checked just for the offline row, where it has to be 1.
        if (row.silentBlocks >= 0)
        {
            EXPECT_EQ(silent, row.silentBlocks);
        }
    }
}

//==============================================================================
class FrontendProcessorSuspension : public ::testing::Test
{
protected:
    // The engine is not prepared for playing: the timer suspension depends on editors and on the
    // message loop, not on rendered blocks.
    void SetUp() override
    {
        fp = createProcessor();
        ASSERT_NE(fp, nullptr);
    }

    bool suspended() const { return fp->areInterfaceTimersSuspended(); }

    std::unique_ptr<FrontendProcessor> fp;
};

TEST_F(FrontendProcessorSuspension, TimersSuspendHalfASecondAfterConstruction)
{
    EXPECT_FALSE(suspended());
    // 700 ms leave a margin of 200 ms over the half second delay. The suspension is carried out by
    // the message loop, so a plain sleep would not bring it about.
    runMessageLoop(700);
    EXPECT_TRUE(suspended());
}

TEST_F(FrontendProcessorSuspension, EditorsKeepTimersRunningUntilTheLastCloses)
{
    runMessageLoop(700);
    ASSERT_TRUE(suspended());

    fp->incActiveEditors();
    EXPECT_FALSE(suspended()) << "opening an editor resumes at once";
    fp->incActiveEditors();
    // Two opens and one close leave a count of 1, so this close must not start the delay.
    fp->decActiveEditors();
    runMessageLoop(700);
    EXPECT_FALSE(suspended()) << "one editor is still open";
    EXPECT_EQ(fp->getNumActiveEditors(), 1);

    fp->decActiveEditors();
    // 150 ms lie well inside the delay that the last close started. Together with the next 600 ms
    // they make 750 ms, which is past it.
    runMessageLoop(150);
    EXPECT_FALSE(suspended()) << "too early";
    runMessageLoop(600);
    EXPECT_TRUE(suspended());

    // more closes than opens do not count below zero
    fp->decActiveEditors();
    // The count stops at 0. Had it gone to -1, the next open would bring it to 0 and the timers
    // would stay suspended with an editor on screen.
    EXPECT_EQ(fp->getNumActiveEditors(), 0);
    fp->incActiveEditors();
    EXPECT_FALSE(suspended());
    EXPECT_EQ(fp->getNumActiveEditors(), 1);
}

TEST_F(FrontendProcessorSuspension, OpeningAnEditorInsideTheDelayCancelsTheSuspension)
{
    fp->incActiveEditors();
    fp->decActiveEditors();
    runMessageLoop(200);
    // Opened 200 ms into the delay. The 700 ms that follow go past the point where the pending
    // suspension was due, so it has to be cancelled and not merely postponed.
    fp->incActiveEditors();
    runMessageLoop(700);
    EXPECT_FALSE(suspended());
}

TEST_F(FrontendProcessorSuspension, AStateRestoreResumesTimersForItsDuration)
{
    runMessageLoop(700);
    ASSERT_TRUE(suspended());

    const auto state = stateOf(*fp);
    // The restore wakes the timers although no editor is open. The message loop does not run
    // before the next check, so the new suspension cannot have happened yet.
    fp->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_FALSE(suspended()) << "suspended again only after the delay";

    runMessageLoop(700);
    EXPECT_TRUE(suspended());
}

} // namespace
} // namespace runa
