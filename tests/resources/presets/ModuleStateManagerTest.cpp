/*
 * Checks how module states are stored in presets, stripped of chosen properties, restored, and
 * saved to or loaded from single-module files and clipboard XML. The first tests work on bare
 * value trees and show the path format that links collecting a removed property to putting it
 * back. The manager tests register synths, export a preset, change the live module and restore, so
 * a restored or unchanged bypass flag shows whether the preset was applied. The remaining tests
 * cover module renaming, module files with their older layout, and helpers that clean a tree.
 * ValueTree variables are handles to shared nodes, so a change made by a tested function is
 * visible through them.
 */
#include "resources/presets/ModuleStateManager.h"

#include "core/valuetree/BinaryTreeReader.h"
#include "frontend/CustomAutomationData.h"
#include "frontend/UserPresetHandler.h"
#include "tests/TemporaryFolder.h"
#include "tests/frontend/ControllerWithChain.h"
#include "tests/modules/core/TestModules.h"

#include <gtest/gtest.h>

#include <thread>

namespace runa
{
namespace
{

using StoredModuleData = ModuleStateManager::StoredModuleData;

/** Processor(Bypassed) > ChildProcessors > Processor(Bypassed) > Tables. */
juce::ValueTree createModuleState()
{
    // The outer module is bypassed and the inner one isn't, so a value collected from the wrong
    // depth would show.
    juce::ValueTree root("Processor");
    root.setProperty("ID", "Gain", nullptr);
    root.setProperty("Bypassed", true, nullptr);

    juce::ValueTree children("ChildProcessors");
    juce::ValueTree child("Processor");
    child.setProperty("ID", "Inner", nullptr);
    child.setProperty("Bypassed", false, nullptr);
    child.addChild(juce::ValueTree("Tables"), -1, nullptr);
    children.addChild(child, -1, nullptr);
    root.addChild(children, -1, nullptr);

    return root;
}

TEST(StoredModuleDataTest, CollectRemovedPropertyTakesEveryDepthUnderItsTypePath)
{
    StoredModuleData data("Gain");
    auto state = createModuleState();

    // Walks the tree from the top, records each value under the types on the way joined with
    // colons, and removes the property from the tree it was given.
    data.collectRemovedProperty({}, state, "Bypassed");

    const auto& removed = data.getRemovedProperties();
    ASSERT_EQ(removed.size(), 2);
    // Parents come before their children, so index 0 is the outer module.
    EXPECT_EQ(removed.getName(0).toString(), "Processor:Bypassed");
    EXPECT_TRUE(static_cast<bool>(removed.getValueAt(0)));
    EXPECT_EQ(removed.getName(1).toString(), "Processor:ChildProcessors:Processor:Bypassed");
    EXPECT_FALSE(static_cast<bool>(removed.getValueAt(1)));

    EXPECT_FALSE(state.hasProperty("Bypassed"));
    EXPECT_FALSE(state.getChild(0).getChild(0).hasProperty("Bypassed"));
    EXPECT_EQ(state.getChild(0).getChild(0).getProperty("ID").toString(), "Inner");
}

TEST(StoredModuleDataTest, CollectRemovedPropertyStartsBelowAGivenPath)
{
    StoredModuleData data("Gain");
    juce::ValueTree tree("Tables");
    tree.setProperty("Size", 4, nullptr);

    // The prefix stands for the tree's ancestors, so the recorded path is the prefix, the tree's
    // own type and the property name.
    data.collectRemovedProperty("Processor", tree, "Size");
    EXPECT_TRUE(data.getRemovedProperties().contains("Processor:Tables:Size"));

    // The first call took Size out of the tree. If it were still there, this call would add a
    // second entry, "Tables:Size".
    data.collectRemovedProperty({}, tree, "Size");
    EXPECT_EQ(data.getRemovedProperties().size(), 1) << "nothing is left to collect";
}

TEST(StoredModuleDataTest, PropertyPathComparesOnlyTheLastTypeAtItsDepth)
{
    struct Case
    {
        const char* path;
        bool restore;
        // Whether each node still has p after the call. With restore false, a matching path
        // removes the property; with true, it sets it.
        bool rootHasIt, firstChildHasIt, otherChildHasIt, grandChildHasIt;
    };

    // Root "Anything" with children B (p), C (p) and B > B (p); all start with p.
    const Case cases[] = {
        {"A:B:p", false, true, false, true, true},  {"Anything:p", false, false, true, true, true},
        {"Other:p", false, true, true, true, true}, {"A:X:B:p", false, true, true, true, false},
        {"A:B:q", true, true, true, true, true},    {"p", false, true, true, true, true},
        {"", false, true, true, true, true},        {"A:B:", true, true, true, true, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);

        juce::ValueTree root("Anything");
        juce::ValueTree b1("B"), other("C"), b2("B");
        // Copying a ValueTree copies the handle and not the node, so this sets p on the nodes
        // checked below.
        for (auto t : {root, b1, other, b2})
            t.setProperty("p", 1, nullptr);
        b1.addChild(b2, -1, nullptr);
        root.addChild(b1, -1, nullptr);
        root.addChild(other, -1, nullptr);

        juce::StringArray parts;
        // Splits like the manager's stored paths: an empty string gives no parts at all, and a
        // trailing colon gives an empty last part.
        parts.addTokens(c.path, ":", "\"");

        StoredModuleData::applyPropertyPath(root, parts, 7, c.restore);

        EXPECT_EQ(root.hasProperty("p"), c.rootHasIt);
        EXPECT_EQ(b1.hasProperty("p"), c.firstChildHasIt);
        EXPECT_EQ(other.hasProperty("p"), c.otherChildHasIt);
        EXPECT_EQ(b2.hasProperty("p"), c.grandChildHasIt);
    }
}

TEST(StoredModuleDataTest, RestoredPathsPutTheCollectedValuesBack)
{
    StoredModuleData data("Gain");
    auto state = createModuleState();
    // A deep copy is needed here, because a plain assignment would share the node and lose the
    // properties along with the state.
    const auto original = state.createCopy();

    data.collectRemovedProperty({}, state, "Bypassed");

    // Each stored path leads back to its own depth: the short one to the root, the long one two
    // levels down. Neither value can land on the other module.
    for (int i = 0; i < data.getRemovedProperties().size(); ++i)
    {
        juce::StringArray parts;
        parts.addTokens(data.getRemovedProperties().getName(i).toString(), ":", "\"");
        StoredModuleData::applyPropertyPath(state, parts, data.getRemovedProperties().getValueAt(i), true);
    }

    EXPECT_TRUE(state.isEquivalentTo(original));

    juce::StringArray parts;
    parts.addTokens("Processor:B:Bypassed", ":", "\"");
    juce::ValueTree b("B");
    b.setProperty("Bypassed", 1, nullptr);
    juce::ValueTree p("Processor");
    p.addChild(b, -1, nullptr);
    // Restoring also overwrites a property that is present, here 1 with 0.
    StoredModuleData::applyPropertyPath(p, parts, 0, true);
    EXPECT_EQ(static_cast<int>(b.getProperty("Bypassed")), 0);
}

//==============================================================================
class ModuleStateManagerTest : public ::testing::Test
{
protected:
    // The manager belongs to the controller, so each test starts with an empty module list.
    ModuleStateManager& manager() { return mc.getModuleStateManager(); }

    test::ControllerWithChain mc;
};

TEST_F(ModuleStateManagerTest, RemovedBypassKeepsTheRegisteredValueAcrossLoads)
{
    auto* synth = mc.addSynth("Synth");

    // The raw object is handed over to the reference-counted var below, so it isn't deleted by
    // hand.
    auto* description = new juce::DynamicObject();
    description->setProperty("ID", "Synth");
    description->setProperty("RemovedProperties", juce::Array<juce::var>{"Bypassed"});
    // Registration captures the current value of each removed property. The synth isn't bypassed
    // at this moment, so false is what later loads put back.
    manager().addModule(juce::var(description), synth);

    const auto preset = manager().exportAsValueTree();
    ASSERT_EQ(preset.getType().toString(), "Modules");
    ASSERT_EQ(preset.getNumChildren(), 1);
    EXPECT_FALSE(preset.getChild(0).hasProperty("Bypassed"));
    EXPECT_FALSE(preset.getChild(0).getChildWithName("EditorStates").isValid());

    // Changed after the export, so that the restore has something to undo. The preset itself no
    // longer holds a bypass value.
    synth->setBypassed(true, dispatch::DispatchType::sendNotificationSync);
    manager().restoreFromValueTree(preset);
    EXPECT_FALSE(synth->isBypassed()) << "the captured value wins on every load";
}

TEST_F(ModuleStateManagerTest, RemovingIdNeverTakesTheModulesOwnId)
{
    auto* synth = mc.addSynth("Synth");
    // Taken before registration to learn whether this synth has child modules, since the
    // expectation below depends on that.
    const auto exported = synth->saveToValueTree();

    auto* description = new juce::DynamicObject();
    description->setProperty("ID", "Synth");
    // Asks for two properties that need special care: the ID, which a restore needs to find its
    // module, and an empty name.
    description->setProperty("RemovedProperties", juce::Array<juce::var>{"ID", ""});
    manager().addModule(juce::var(description), synth);

    const auto* data = manager().getModule(0);
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(data->getRemovedProperties().contains("Processor:ID"));

    const bool hasDeeperModules = exported.getChildWithName("ChildProcessors").getNumChildren() > 0;
    // The protection covers the module's own ID. The IDs of modules below it are collected like
    // other properties.
    EXPECT_EQ(data->getRemovedProperties().contains("Processor:ChildProcessors:Processor:ID"), hasDeeperModules);

    const auto preset = manager().exportAsValueTree();
    EXPECT_EQ(preset.getChild(0).getProperty("ID").toString(), "Synth");
}

TEST_F(ModuleStateManagerTest, RestoreSkipsUnknownIdsWrongTypesAndMissingModules)
{
    auto* synth = mc.addSynth("Synth");
    manager().addModule("Synth", synth);
    // A module that wasn't found still takes a place in the list, which the count below includes.
    manager().addModule("Gone", nullptr);
    manager().addModule("Synth", synth);
    EXPECT_EQ(manager().getNumModules(), 2) << "a new entry replaces the one with the same ID";

    const auto preset = manager().exportAsValueTree();
    ASSERT_EQ(preset.getNumChildren(), 1) << "a module that is not found is skipped";

    // Copied first, because editing a child of the preset directly would also change the one used
    // for the final check.
    auto wrongType = preset.createCopy();
    wrongType.getChild(0).setProperty("Type", "SomethingElse", nullptr);
    auto unknown = preset.createCopy();
    unknown.getChild(0).setProperty("ID", "Unknown", nullptr);

    // The preset holds "not bypassed". As long as the synth stays bypassed, neither altered preset
    // has reached it.
    synth->setBypassed(true, dispatch::DispatchType::sendNotificationSync);
    manager().restoreFromValueTree(wrongType);
    manager().restoreFromValueTree(unknown);
    EXPECT_TRUE(synth->isBypassed());

    // The unaltered preset does get through, which shows that the two calls above were rejected
    // and not merely without effect.
    manager().restoreFromValueTree(preset);
    EXPECT_FALSE(synth->isBypassed());

    manager().addModule("", nullptr);
    EXPECT_EQ(manager().getNumModules(), 0) << "an empty ID clears the list";
    EXPECT_FALSE(manager().exportAsValueTree().isValid());
}

TEST_F(ModuleStateManagerTest, CustomAutomationShowsTheRestoredModulesWithTheCustomModelOnly)
{
    using Slot = MainController::UserPresetHandler::CustomAutomationData;

    auto* synth = mc.addSynth("Synth1");
    // The preset below stores the cutoff as it is now, and both passes restore that value.
    const int cutoff = synth->getCutoffIndex();
    manager().addModule("Synth1", synth);
    const auto preset = manager().exportAsValueTree();

    auto& handler = mc.getUserPresetHandler();

    for (const bool customModel : {false, true})
    {
        // Switched on in both passes, because the slots are installed while the custom model is
        // active. The first pass turns it off again afterwards.
        handler.setUseCustomUserPresetModel(true, false);

        Slot::List slots;
        slots.add(new Slot(
            slots, &mc, 0,
            juce::JSON::parse(R"({"ID":"A","connections":[{"processorId":"Synth1","parameterId":"Cutoff"}]})")));
        ASSERT_TRUE(slots[0]->getResult().wasOk()) << slots[0]->getResult().getErrorMessage();
        ASSERT_TRUE(handler.setCustomAutomationData(slots));
        // Gives the slot a known last value of 0.75 that differs from the synth's cutoff.
        slots[0]->call(0.75f, juce::dontSendNotification);

        if (!customModel)
            handler.setUseCustomUserPresetModel(false, false);

        // Sent without a notification, so the slot doesn't learn of the change. After this, the
        // restore alone can alter its last value.
        synth->setAttribute(cutoff, 0.5f, dispatch::DispatchType::dontSendNotification);
        manager().restoreFromValueTree(preset);

        // the slot takes its first connection's value (not calling it)
        EXPECT_FLOAT_EQ(handler.getCustomAutomationData(0)->getLastValue(),
                        customModel ? synth->getAttribute(cutoff) : 0.75f)
            << "custom model " << (customModel ? "on" : "off");
    }

    handler.setUseCustomUserPresetModel(false, false);
}

TEST_F(ModuleStateManagerTest, RegisteredWithThePresetHandlerAsModules)
{
    auto* synth = mc.addSynth("Synth");
    manager().addModule("Synth", synth);

    juce::ValueTree preset("Preset");
    mc.getUserPresetHandler().saveStateManager(preset, "Modules");
    ASSERT_TRUE(preset.getChildWithName("Modules").isValid());

    juce::ValueTree additional("Preset");
    // The module states have their own section and must not be saved a second time among the
    // additional states.
    mc.getUserPresetHandler().saveStateManager(additional, MainController::UserPresetHandler::idAdditionalStates);
    EXPECT_FALSE(additional.getChildWithName("Modules").isValid());
}

TEST_F(ModuleStateManagerTest, DuplicateIdsGetNumberedUntilNoneRemain)
{
    auto* a = mc.addSynth("Gain");
    auto* b = mc.addSynth("Gain");
    auto* c = mc.addSynth("Gain");
    auto* existing = mc.addSynth("Gain1");

    // The second and third Gain become Gain1 and Gain2. The new Gain1 then clashes with the
    // existing one, which comes later in the chain and gets its own number appended: Gain11.
    // Renaming therefore has to repeat until no clash is left.
    makeModuleIdsUnique(mc.getMainSynthChain());

    EXPECT_EQ(a->getId(), "Gain");
    EXPECT_EQ(b->getId(), "Gain1");
    EXPECT_EQ(c->getId(), "Gain2");
    EXPECT_EQ(existing->getId(), "Gain11");
}

TEST_F(ModuleStateManagerTest, UniqueRenamingCountsTheModulesCarryingTheName)
{
    auto* first = mc.addSynth("TestSynth");
    auto* second = mc.addSynth("Lead3");
    // The name is the module's type name and stays apart from its ID, Lead3. The renaming below
    // builds the new ID from it.
    ASSERT_EQ(second->getName(), "TestSynth");

    renameModulesUniquely(second);
    EXPECT_EQ(second->getId(), "TestSynth1");
    EXPECT_EQ(first->getId(), "TestSynth");

    const auto chainId = mc.getMainSynthChain()->getId();
    renameModulesUniquely(mc.getMainSynthChain());
    EXPECT_EQ(mc.getMainSynthChain()->getId(), chainId) << "the main chain keeps its ID";
}

//==============================================================================
/** A fresh folder for the test, removed afterwards. */
struct ScratchFolder
{
    ScratchFolder() { folder.createDirectory(); }
    // Removes everything a test has written, also when an assertion ends the test early.
    ~ScratchFolder() { folder.deleteRecursively(); }

    const juce::File& getFolder() const noexcept { return folder; }

    // This initialiser runs before the constructor's body, so the path is set when the directory
    // is created.
    juce::File folder = test::uniqueTempFolder("module_states");
};

class ModuleStateFileTest : public ::testing::Test
{
protected:
    // Must stay above the chain, which takes the controller's address when it is built.
    MainController mc;
    test::TestChain chain{&mc, "Parent"};
    ScratchFolder folder;
};

TEST_F(ModuleStateFileTest, RipFilesRoundTripAndOlderLayoutsConvert)
{
    test::TestProcessor module(&mc, "Lead");
    // Set away from the default, so that the loaded module proves that its state came from the
    // file.
    module.setBypassed(true, dispatch::DispatchType::sendNotificationSync);

    const auto file = saveModuleStateFile(&module, folder.getFolder().getFullPathName());
    ASSERT_EQ(file, folder.getFolder().getChildFile("Lead.rip"));

    juce::MemoryBlock data;
    ASSERT_TRUE(file.loadFileAsData(data));
    // Reads the file with the plain tree reader, because the build version isn't visible on the
    // loaded module.
    const auto stored = valuetree::BinaryTreeReader::read(data.getData(), data.getSize());
    EXPECT_EQ(static_cast<int>(stored.getProperty("BuildVersion")), ModuleStateManager::BuildVersion);

    // The loader returns a module that the caller owns. The chain serves as its parent and must
    // outlive it.
    std::unique_ptr<Processor> loaded(loadModuleFromFile(file, &chain));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getId(), "Lead");
    EXPECT_TRUE(loaded->isBypassed());

    // the older layout: the type as tree type, children in the same layout
    juce::ValueTree old(test::TestProcessor::getClassType());
    old.setProperty("ID", "Old", nullptr);
    old.setProperty("EditorState", "<EDITOR Folded=\"1\"/>", nullptr);
    old.appendChild(juce::ValueTree("TestChain").setProperty("ID", "Inner", nullptr), nullptr);

    // The tree type moves into a Type property, the editor text is parsed into a child node, and
    // the children go under ChildProcessors, converted in the same way.
    const auto converted = convertToModuleFormat(old);
    EXPECT_EQ(converted.getType().toString(), "Processor");
    EXPECT_EQ(converted.getProperty("Type").toString(), "TestProcessor");
    EXPECT_FALSE(converted.hasProperty("EditorState"));
    EXPECT_TRUE(converted.getChildWithName("EDITOR").isValid());
    EXPECT_EQ(converted.getChildWithName("ChildProcessors").getChild(0).getProperty("Type").toString(), "TestChain");

    const auto oldFile = folder.getFolder().getChildFile("Old.rip");
    {
        // The braces close the stream, so all bytes are on disk before the file is loaded.
        juce::FileOutputStream out(oldFile);
        old.writeToStream(out);
    }

    // The loader converts the older layout itself, so callers don't have to tell the two apart.
    std::unique_ptr<Processor> fromOld(loadModuleFromFile(oldFile, &chain));
    ASSERT_NE(fromOld, nullptr);
    EXPECT_EQ(fromOld->getId(), "Old");
}

TEST_F(ModuleStateFileTest, BrokenFilesAndUnsafeNamesGiveNothing)
{
    const auto garbage = folder.getFolder().getChildFile("Garbage.rip");
    garbage.replaceWithText("not a value tree at all");
    EXPECT_EQ(loadModuleFromFile(garbage, &chain), nullptr);
    EXPECT_EQ(loadModuleFromFile(folder.getFolder().getChildFile("Missing.rip"), &chain), nullptr);

    test::TestProcessor parentless(&mc, "NotAChain");
    test::TestProcessor module(&mc, "Lead");
    const auto file = saveModuleStateFile(&module, folder.getFolder().getFullPathName());
    // The file itself is valid, so the null result comes from the parent alone.
    EXPECT_EQ(loadModuleFromFile(file, &parentless), nullptr) << "the parent must be a chain";

    // With this ID the file's path would lead out of the target folder, so saving is refused with
    // an empty File and nothing is written.
    test::TestProcessor escaping(&mc, "../Outside");
    EXPECT_EQ(saveModuleStateFile(&escaping, folder.getFolder().getFullPathName()), juce::File());
    EXPECT_FALSE(folder.getFolder().getSiblingFile("Outside.rip").exists());

    // off the message thread the name prompt answers nothing: the ID stays
    test::TestProcessor unnamed(&mc, test::TestProcessor::getClassType().toString());
    ASSERT_EQ(unnamed.getId(), unnamed.getName());
    // Starts as a non-empty path, so the comparison below proves that the call assigned an empty
    // result.
    juce::File written("/never");
    std::thread worker([&] { written = saveModuleStateFile(&unnamed, folder.getFolder().getFullPathName()); });
    // The join comes before the read of the result, which the worker writes through a reference.
    worker.join();
    EXPECT_EQ(written, juce::File());
    EXPECT_EQ(unnamed.getId(), "TestProcessor");

    const auto blocker = folder.getFolder().getChildFile("File");
    blocker.replaceWithText("x");
    EXPECT_EQ(saveModuleStateFile(&module, blocker.getFullPathName()), juce::File()) << "no folder to write into";
}

TEST_F(ModuleStateFileTest, ClipboardXmlNeedsAnAllowedProcessorWithTypeAndId)
{
    test::TestProcessor module(&mc, "Copied");
    const auto xml = module.saveToValueTree().createXml()->toString();

    struct Case
    {
        juce::String text;
        // The ID lookup is stricter than creation: it wants a Processor tag, an allowed type and
        // an ID, and otherwise gives an empty string. The Other row shows the difference, with no
        // ID reported but a module created.
        const char* expectedId;
        bool created;
    };

    // creating asks only for an allowed type (a missing ID gives "Unnamed")
    const Case cases[] = {
        {xml, "Copied", true},
        {{}, "", false},
        {"plain text", "", false},
        {"<Processor Type=\"Forbidden\" ID=\"X\"/>", "", false},
        {"<Processor Type=\"TestProcessor\"/>", "", true},
        {"<Other Type=\"TestProcessor\" ID=\"X\"/>", "", true},
        {"<Processor ID=\"X\"/>", "", false},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ(getModuleIdFromXmlText(c.text, chain.getFactoryType()), c.expectedId) << c.text;

        std::unique_ptr<Processor> created(createModuleFromXmlText(c.text, &chain));
        EXPECT_EQ(created != nullptr, c.created) << c.text;

        // Checked for XML without an ID, where the module falls back to a default one.
        if (created != nullptr && c.text.contains("ID=") == false)
        {
            EXPECT_EQ(created->getId(), "Unnamed");
        }
    }
}

TEST(ModuleTreeHelpersTest, ViewPropertiesAndSampleMapsLeaveTheTree)
{
    juce::ValueTree root("Processor");
    root.setProperty("ID", "Root", nullptr);
    root.setProperty("views", "v", nullptr);
    juce::ValueTree children("ChildProcessors");
    juce::ValueTree sampler("Processor");
    sampler.setProperty("ID", "Sampler1", nullptr);
    sampler.setProperty("EditorState", "e", nullptr);
    sampler.appendChild(juce::ValueTree("samplemap"), nullptr);
    children.appendChild(sampler, nullptr);
    root.appendChild(children, nullptr);

    // Works through the whole tree: the root loses its views and the sampler two levels down its
    // editor state.
    removeViewProperties(root);
    EXPECT_FALSE(root.hasProperty("views"));
    EXPECT_FALSE(sampler.hasProperty("EditorState"));

    juce::ValueTree collector("SampleMaps");
    // The map node moves into the collector and gets the ID of the module it came from as its
    // FileName, which keeps the link once the two are apart.
    moveSampleMapsOut(collector, root);
    ASSERT_EQ(collector.getNumChildren(), 1);
    EXPECT_EQ(collector.getChild(0).getProperty("FileName").toString(), "Sampler1");
    EXPECT_FALSE(sampler.getChildWithName("samplemap").isValid());
}

} // namespace
} // namespace runa
