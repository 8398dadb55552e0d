/*
 * Drives the user-preset helpers end to end against real files on disk: building and saving a
 * preset, listing a folder, extracting a list back to files and installing a compressed factory
 * list. The fixture for saving puts a front interface script into a controller's processor chain
 * and registers a listener, so a test can compare the file written with what was announced.
 * Fixtures and tests share the directory that FrontendHandler::getUserPresetDirectory() returns,
 * so each clears it before use and removes it afterwards. The list tests work in a temporary
 * folder instead, and the expansion fixture builds on the saving one by adding two scanned
 * expansions.
 */
#include "resources/presets/UserPresetHelpers.h"

#include "core/compression/ZCompressor.h"
#include "frontend/MacroSettings.h"
#include "frontend/UserPresetHandler.h"
#include "frontend/UserPresetStateManager.h"
#include "modules/midi/MidiProcessorChain.h"
#include "resources/dialogs/DialogUtilities.h"
#include "resources/files/FrontendHandler.h"
#include "resources/presets/ModuleStateManager.h"
#include "resources/support/XmlFileReader.h"
#include "scripting/objects/ScriptBaseMidiProcessor.h"
#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"
#include "tests/resources/files/ExpansionTestFolders.h"

#include <gtest/gtest.h>

#include <thread>

namespace runa
{
namespace
{

using Handler = MainController::UserPresetHandler;

/** A script processor whose content is the plug-in's interface. */
class FrontScript : public ScriptBaseMidiProcessor, public Handler::FrontInterfaceContent
{
public:
    FrontScript(MainController* mc, const juce::String& id) : ScriptBaseMidiProcessor(mc, id) {}

    juce::Identifier getType() const override { return "FrontScript"; }
    juce::String getDescription() const override { return "a front interface for the preset tests"; }
    float getAttribute(int) const override { return 0.0f; }
    void applyAttribute(int, float, dispatch::DispatchType) override {}
    void processEvent(RunaEvent&) override {}

    // Once the processor answering true here is taken out of the chain, createUserPreset returns
    // an invalid tree and saving fails.
    bool isFrontInterface() const override { return true; }
    void restoreAllControlsFromPreset(const juce::ValueTree&) override {}
    juce::String getComponentId(int) const override { return {}; }

    // Delivers a "Content" tree with a single control. It carries no "Processor" property, so the
    // one found in a saved file must have been added while the preset was built.
    juce::ValueTree exportContentAsValueTree() const override
    {
        juce::ValueTree content("Content");
        juce::ValueTree knob("Control");
        knob.setProperty("id", "Knob", nullptr);
        knob.setProperty("value", knobValue, nullptr);
        content.appendChild(knob, nullptr);
        return content;
    }

    double knobValue = 0.5;
};

/** Records what the user-preset handler tells its listeners. */
struct PresetListener : public Handler::Listener
{
    void onPresetLoaded(const juce::File&) override {}
    // Filled while the save is still running, so tests can check the array straight after save()
    // returns.
    void onPresetSaved(const juce::File& f) override { saved.add(f); }
    // Arrives later through the message loop, so a test has to run the loop before it can expect
    // this count to change.
    void onPresetListChanged() override { ++listChanges; }

    juce::Array<juce::File> saved;
    int listChanges = 0;
};

/** Answers every question with a fixed button and counts them. */
struct ScriptedAnswer : public test::ScriptedDialogPresenter
{
    // In the overwrite test, 1 lets the old file be replaced and 0 cancels the save.
    explicit ScriptedAnswer(bool yes) { answer = yes ? 1 : 0; }
};

/** A controller with a front interface script and a fresh user-preset folder. */
struct PresetFixture : public ::testing::Test
{
    void SetUp() override
    {
        // The directory is the one the code under test resolves for itself, so it is emptied
        // first; leftovers from another test would trigger overwrite questions or show up in
        // lists.
        presetFolder = FrontendHandler::getUserPresetDirectory();
        presetFolder.deleteRecursively();
        presetFolder.createDirectory();

        // The processor is handed to the chain and the fixture keeps only a plain pointer to it,
        // with no delete of its own.
        front = new FrontScript(&mc, "Interface");
        mc.getChain().getMidiProcessorChain()->getHandler()->add(front, nullptr);
        mc.getUserPresetHandler().addListener(&listener);
    }

    void TearDown() override
    {
        // Members are destroyed in reverse order, so the listener dies before the controller. It
        // has to be unregistered here, or the controller would outlive an object it still refers
        // to.
        mc.getUserPresetHandler().removeListener(&listener);
        presetFolder.deleteRecursively();
    }

    juce::File presetFile(const juce::String& name) const { return presetFolder.getChildFile(name + ".preset"); }

    // Saves through the full path of a juce::File. The default notification is what the checks on
    // the listener rely on.
    bool save(const juce::File& f, juce::NotificationType n = juce::sendNotification)
    {
        return UserPresetHelpers::saveUserPreset(&mc.getChain(), f.getFullPathName(), n);
    }

    // Drops the error text and hands back a null pointer when the file can't be read as XML, so
    // callers check the result before using it.
    static std::unique_ptr<juce::XmlElement> readXml(const juce::File& f)
    {
        juce::String error;
        return XmlFileReader::read(f, error);
    }

    /** Hidden temporary files left next to the presets. */
    int countHiddenFiles() const
    {
        int n = 0;

        // The search flags don't exclude hidden files, so names with a leading dot are found too.
        // Subfolders are not searched.
        for (const auto& f : presetFolder.findChildFiles(juce::File::findFiles, false, "*"))
            n += f.getFileName().startsWithChar('.') ? 1 : 0;

        return n;
    }

    test::MasterChainController mc;
    FrontScript* front = nullptr;
    PresetListener listener;
    juce::File presetFolder;
};

TEST_F(PresetFixture, SavedFileHoldsTheStateInItsOrder)
{
    const auto f = presetFile("First");
    ASSERT_TRUE(save(f));

    const auto text = f.loadFileAsString();
    // The header and the line endings are checked on the raw text, because parsing the XML would
    // hide a different header or a stray carriage return.
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
    EXPECT_FALSE(text.contains("\r"));

    auto xml = readXml(f);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "Preset");
    EXPECT_EQ(xml->getStringAttribute("Version"), "1.2.0");
    EXPECT_FALSE(xml->hasAttribute("RequiredExpansions")) << "expansions are disabled";

    ASSERT_GE(xml->getNumChildElements(), 1);
    auto* content = xml->getChildElement(0);
    EXPECT_EQ(content->getTagName(), "Content");
    // The name is the id given to the script in SetUp; the exported content itself doesn't contain
    // it.
    EXPECT_EQ(content->getStringAttribute("Processor"), "Interface");
    EXPECT_EQ(content->getChildElement(0)->getStringAttribute("id"), "Knob");

    // the registered states follow in their fixed order
    juce::StringArray order;

    for (auto* child : xml->getChildIterator())
        order.add(child->getTagName());

    // No "Modules" child appears because no module was added, and no "macro_controls" because
    // front-end macros were not switched on. The two tests below turn these on.
    EXPECT_EQ(order, juce::StringArray({"Content", "MidiAutomation", "MPEData"}));

    EXPECT_EQ(listener.saved.size(), 1);
    EXPECT_EQ(mc.getUserPresetHandler().getCurrentlyLoadedFile(), f);
    // The list change is delivered asynchronously, unlike the saved callback, so the loop runs
    // until the count is exactly one.
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return listener.listChanges == 1; }));
    EXPECT_EQ(countHiddenFiles(), 0) << "no temporary file is left behind";
}

TEST_F(PresetFixture, MacrosFollowTheStatesWhenFrontEndMacrosAreOn)
{
    mc.getMacroSettings().setFrontEndMacrosEnabled(true);
    const auto f = presetFile("Macros");
    ASSERT_TRUE(save(f));

    auto tree = juce::ValueTree::fromXml(*readXml(f));
    EXPECT_EQ(tree.getChild(0).getType().toString(), "Content");
    // Looked up by position from the end, so the check holds however many states lie between the
    // content and the macros.
    EXPECT_EQ(tree.getChild(tree.getNumChildren() - 1).getType().toString(), "macro_controls");
    EXPECT_EQ(tree.getChildWithName("macro_controls").getNumChildren(), 8);
}

/** A further preset state; an empty one delivers no tree. */
struct ExtraState : public UserPresetStateManager
{
    ExtraState(const juce::Identifier& stateId, bool delivers) : id(stateId), deliversTree(delivers) {}

    // An invalid tree stands for "nothing to store"; the preset must then get no child for this
    // state, not an empty one.
    juce::ValueTree saveToValueTree() const override { return deliversTree ? juce::ValueTree(id) : juce::ValueTree(); }
    void loadFromValueTree(const juce::ValueTree&) override {}
    juce::Identifier getUserPresetStateId() const override { return id; }
    void resetUserPresetState() override {}

    juce::Identifier id;
    bool deliversTree;
};

TEST_F(PresetFixture, EveryDeliveredStateFollowsInTheFixedOrder)
{
    // registered before the fixed ones on purpose: the order is the file's
    ExtraState extra("Extra", true), empty("Empty", false);
    auto& handler = mc.getUserPresetHandler();
    // The handler is given the addresses of two local objects, so both must be removed again
    // before this test ends.
    handler.addStateManager(&extra);
    handler.addStateManager(&empty);

    // Without an added module the preset has no "Modules" child, as the first test shows, so its
    // place in the order could not be checked.
    mc.getModuleStateManager().addModule("Interface", front);
    mc.getMacroSettings().setFrontEndMacrosEnabled(true);

    const auto preset = UserPresetHelpers::createUserPreset(&mc.getChain());
    // Removed before the first check, so no early exit from the test can leave the handler
    // pointing at destroyed locals.
    handler.removeStateManager(&extra);
    handler.removeStateManager(&empty);

    juce::StringArray order;

    for (const auto& child : preset)
        order.add(child.getType().toString());

    // "Extra" isn't one of the fixed states and comes last, even after the macros. "Empty" is
    // missing altogether because it delivered an invalid tree.
    EXPECT_EQ(order, juce::StringArray({"Content", "Modules", "MidiAutomation", "MPEData", "macro_controls", "Extra"}));
}

TEST_F(PresetFixture, CustomDataModelReplacesTheInterfaceContent)
{
    mc.getUserPresetHandler().setUseCustomUserPresetModel(true, false);
    const auto preset = UserPresetHelpers::createUserPreset(&mc.getChain());

    // With the custom model on, the preset is still valid and versioned; only the interface
    // content drops out. An invalid tree would mean that nothing can be saved.
    ASSERT_TRUE(preset.isValid());
    EXPECT_FALSE(preset.getChildWithName("Content").isValid());
    EXPECT_EQ(preset["Version"].toString(), "1.2.0");
}

TEST_F(PresetFixture, WithoutFrontInterfaceNothingIsWrittenAndNobodyIsTold)
{
    const auto old = presetFile("Old");
    ASSERT_TRUE(save(old));
    const auto before = old.loadFileAsString();
    // Forgets the successful save above, so that the final check sees only what the failing saves
    // announce.
    listener.saved.clear();

    // The front pointer must not be used after this line, since the processor has left the chain.
    mc.getChain().getMidiProcessorChain()->getHandler()->remove(front, true);
    EXPECT_FALSE(UserPresetHelpers::createUserPreset(&mc.getChain()).isValid());

    EXPECT_FALSE(save(presetFile("None")));
    EXPECT_FALSE(presetFile("None").exists());

    // the old file is replaced only by a new one: with nothing to write it stays
    ScriptedAnswer yes(true);
    // The answer agrees to the overwrite, so a refusal here can only come from the missing preset
    // data and not from the dialog.
    EXPECT_FALSE(save(old));
    EXPECT_EQ(old.loadFileAsString(), before);
    EXPECT_TRUE(listener.saved.isEmpty());
}

TEST_F(PresetFixture, OverwriteFromTheMessageThreadAsksFirst)
{
    const auto f = presetFile("Asked");
    // Written by hand without a "Content" child, so finding one later proves that the file was
    // really rewritten and not merely left in place.
    ASSERT_TRUE(f.replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Preset Version=\"1.2.0\" "
                                  "Notes=\"old notes\" Tags=\"Warm;Soft\"/>\n"));
    const auto before = f.loadFileAsString();

    {
        // Each presenter lives in its own block: the cancelling one is gone before the agreeing
        // one is created, and each counts its own windows from zero.
        ScriptedAnswer cancel(false);
        EXPECT_FALSE(save(f));
        EXPECT_EQ(cancel.numWindows.load(), 1);
    }

    EXPECT_EQ(f.loadFileAsString(), before) << "Cancel keeps the old file untouched";
    EXPECT_TRUE(listener.saved.isEmpty()) << "nothing saved, nothing announced";

    {
        ScriptedAnswer yes(true);
        EXPECT_TRUE(save(f));
        EXPECT_EQ(yes.numWindows.load(), 1);
    }

    auto xml = readXml(f);
    ASSERT_NE(xml, nullptr);
    // Notes and tags exist only in the old file, as createUserPreset is not given them. Saving has
    // to read them before the old file is replaced and carry them over into the new one.
    EXPECT_EQ(xml->getStringAttribute("Notes"), "old notes");
    EXPECT_EQ(xml->getStringAttribute("Tags"), "Warm;Soft");
    EXPECT_EQ(xml->getChildElement(0)->getTagName(), "Content");
    EXPECT_EQ(listener.saved.size(), 1);
}

TEST_F(PresetFixture, OverwriteFromAnotherThreadKeepsNotesWithoutAsking)
{
    const auto f = presetFile("Worker");
    ASSERT_TRUE(f.replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Preset Version=\"1.2.0\" "
                                  "Notes=\"kept\" Tags=\"Dark\"/>\n"));
    // Set to refuse on purpose: if the save did ask, the answer would cancel it and written would
    // stay false.
    ScriptedAnswer no(false);

    bool written = false;
    // The message thread is blocked in join() while the worker saves, so a save that waited for
    // the message thread would hang here. The join also makes it safe to read written afterwards.
    std::thread worker([&] { written = save(f); });
    worker.join();

    EXPECT_TRUE(written);
    EXPECT_EQ(no.numWindows.load(), 0);

    auto xml = readXml(f);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getStringAttribute("Notes"), "kept");
    EXPECT_EQ(xml->getStringAttribute("Tags"), "Dark");
    EXPECT_EQ(xml->getChildElement(0)->getTagName(), "Content");
}

TEST_F(PresetFixture, FailedWriteKeepsTheOldFileAndTellsNobody)
{
    // the folder cannot take the temporary file: a file stands where the
    // preset's folder would be
    const auto bank = presetFolder.getChildFile("Bank");
    ASSERT_TRUE(bank.replaceWithText("not a folder"));

    EXPECT_FALSE(save(bank.getChildFile("Lost.preset")));
    EXPECT_EQ(bank.loadFileAsString(), "not a folder");
    EXPECT_TRUE(listener.saved.isEmpty());

    // a folder with the preset's name is never replaced
    const auto folderNamed = presetFile("Folder");
    ASSERT_TRUE(folderNamed.createDirectory().wasOk());
    // Here the target path is taken by a directory. The save must fail, leave the directory as it
    // is and announce nothing.
    EXPECT_FALSE(save(folderNamed));
    EXPECT_TRUE(folderNamed.isDirectory());
    EXPECT_TRUE(listener.saved.isEmpty());
}

TEST_F(PresetFixture, TargetsOutsideThePresetFolderAreRefused)
{
    const auto outside = presetFolder.getParentDirectory().getChildFile("Escaped.preset");
    // A file left by an earlier run would make the exists() checks below fail for the wrong
    // reason.
    outside.deleteFile();

    // The first two paths climb out with "..", the second by way of a "Bank" folder that doesn't
    // exist. The third names the outside file directly, the fourth is relative, the fifth is empty
    // and the last mixes a slash with a backslash.
    const juce::StringArray targets = {presetFolder.getFullPathName() + "/../Escaped.preset",
                                       presetFolder.getFullPathName() + "/Bank/../../Escaped.preset",
                                       outside.getFullPathName(),
                                       "Escaped.preset",
                                       "",
                                       presetFolder.getFullPathName() + "/..\\Escaped.preset"};

    for (const auto& t : targets)
    {
        // Calls the helper directly because save() takes a juce::File, while these texts must
        // arrive exactly as written.
        EXPECT_FALSE(UserPresetHelpers::saveUserPreset(&mc.getChain(), t)) << t;
        EXPECT_FALSE(outside.exists()) << t;
    }

    EXPECT_TRUE(listener.saved.isEmpty());
}

TEST_F(PresetFixture, HandlerSavesThroughTheInstalledFunctions)
{
    UserPresetHelpers::installPresetFileFunctions();

    const auto first = presetFile("Current");
    // Saving by name needs a currently loaded file to find its folder, and this save sets it.
    ASSERT_TRUE(save(first));

    // the delayed save by name writes a sibling of the current file
    mc.getUserPresetHandler().scheduleSave("Sibling");
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return presetFile("Sibling").existsAsFile(); }));

    // a name that climbs out is never written
    mc.getUserPresetHandler().scheduleSave("../Outside");
    // The condition is never true, so the loop runs for its whole time limit and a delayed save
    // gets its chance to write before the check.
    test::runMessageLoopUntil([] { return false; }, 600);
    EXPECT_FALSE(presetFolder.getParentDirectory().getChildFile("Outside.preset").exists());
}

//==============================================================================
struct ListFixture : public ::testing::Test
{
    void SetUp() override
    {
        // createTempFile only picks an unused name in the temporary directory; the next call turns
        // that name into a folder.
        folder = juce::File::createTempFile("presetlist");
        folder.createDirectory();
    }

    void TearDown() override { folder.deleteRecursively(); }

    // Creates missing parent folders first, so a path such as "Bank/CatA/One.preset" can be
    // written in one call.
    static void writePreset(const juce::File& f, const juce::String& version = "1.2.0")
    {
        f.getParentDirectory().createDirectory();
        f.replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Preset Version=\"" + version + "\"/>\n");
    }

    juce::File folder;
};

TEST_F(ListFixture, ListTreeHasBanksCategoriesThenLoosePresets)
{
    writePreset(folder.getChildFile("Bank/CatA/One.preset"));
    writePreset(folder.getChildFile("Bank/CatB/Two.preset"));
    writePreset(folder.getChildFile("Bank/Direct.preset"));
    writePreset(folder.getChildFile("Loose.preset"));
    writePreset(folder.getChildFile(".Hidden.preset"));
    writePreset(folder.getChildFile("Other.xml"));
    folder.getChildFile("Broken.preset").replaceWithText("<Preset Version=\"1.2.0\"");

    const auto list = UserPresetHelpers::collectAllUserPresetsInFolder(folder);
    ASSERT_EQ(list.getType().toString(), "UserPresets");
    // Of the top-level entries only "Bank" and "Loose" count. The dot file, the file with another
    // extension and the one whose XML is cut off are left out without failing the whole list.
    ASSERT_EQ(list.getNumChildren(), 2);

    const auto bank = list.getChild(0);
    EXPECT_EQ(bank.getType().toString(), "Bank");
    EXPECT_EQ(bank["FileName"].toString(), "Bank");
    EXPECT_TRUE(static_cast<bool>(bank["isDirectory"]));
    // Two categories and then the preset lying directly in the bank: folders come before files on
    // this level as well.
    ASSERT_EQ(bank.getNumChildren(), 3);
    EXPECT_EQ(bank.getChild(0).getType().toString(), "Category");
    EXPECT_EQ(bank.getChild(1).getType().toString(), "Category");
    EXPECT_EQ(bank.getChild(2).getType().toString(), "PresetFile");
    EXPECT_EQ(bank.getChild(2)["FileName"].toString(), "Direct");

    const auto loose = list.getChild(1);
    EXPECT_EQ(loose.getType().toString(), "PresetFile");
    EXPECT_EQ(loose["FileName"].toString(), "Loose");
    EXPECT_FALSE(static_cast<bool>(loose["isDirectory"]));
    // The preset's own root element is stored as the child of its "PresetFile" node, which is what
    // lets a list be written back to files later.
    EXPECT_EQ(loose.getChild(0)["Version"].toString(), "1.2.0");
}

TEST_F(ListFixture, ExtractWritesTheTreeBackAsFiles)
{
    writePreset(folder.getChildFile("Source/Bank/Cat/One.preset"));
    // A version other than the current 1.2.0, so the check below can tell a copied version from a
    // newly stamped one.
    writePreset(folder.getChildFile("Source/Loose.preset"), "1.3.0");

    const auto list = UserPresetHelpers::collectAllUserPresetsInFolder(folder.getChildFile("Source"));
    const auto target = folder.getChildFile("Target");
    target.createDirectory();

    EXPECT_TRUE(UserPresetHelpers::extractUserPresets(list, target).wasOk());
    // "FileName" holds the name without its extension, so extraction has to add ".preset" again.
    EXPECT_TRUE(target.getChildFile("Bank/Cat/One.preset").existsAsFile());

    const auto text = target.getChildFile("Loose.preset").loadFileAsString();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
    EXPECT_TRUE(text.contains("Version=\"1.3.0\""));
    EXPECT_FALSE(text.contains("\r"));
}

TEST_F(ListFixture, NamesThatLeaveTheFolderAreSkipped)
{
    auto presetNode = [](const juce::String& name)
    {
        juce::ValueTree entry("PresetFile");
        entry.setProperty("FileName", name, nullptr);
        entry.setProperty("isDirectory", false, nullptr);
        entry.appendChild(juce::ValueTree("Preset"), nullptr);
        return entry;
    };

    // Wraps a child in a folder node, to show that a rejected folder name takes its content with
    // it.
    auto dirNode = [](const juce::String& name, const juce::ValueTree& child)
    {
        juce::ValueTree d("Bank");
        d.setProperty("FileName", name, nullptr);
        d.setProperty("isDirectory", true, nullptr);
        d.appendChild(child, nullptr);
        return d;
    };

    const auto target = folder.getChildFile("Presets");
    target.createDirectory();

    juce::ValueTree list("UserPresets");
    // On POSIX systems juce::File treats a path with a leading tilde as absolute, so appending
    // such a name to a folder could lead somewhere else entirely.
    const auto tilde = "~" + juce::String::repeatedString("a", 120);
    const juce::StringArray badNames = {"../Up",     "..", "Sub/Deep", "Back\\Slash", "C:Drive",
                                        "/abs/path", "",   "~",        tilde};

    for (const auto& n : badNames)
    {
        // Each name is tried both as a preset and as a folder around a harmless "Inside", giving
        // 18 entries from nine names.
        list.appendChild(presetNode(n), nullptr);
        list.appendChild(dirNode(n, presetNode("Inside")), nullptr);
    }

    // Added last, so it is only written if extraction carries on after all the rejected entries
    // before it.
    list.appendChild(dirNode("Good", presetNode("Fine")), nullptr);

    const auto r = UserPresetHelpers::extractUserPresets(list, target);
    EXPECT_TRUE(r.failed()) << "the skipped names are reported";
    EXPECT_TRUE(target.getChildFile("Good/Fine.preset").existsAsFile()) << "the rest is still written";

    // nothing was written anywhere else
    const auto written = folder.findChildFiles(juce::File::findFiles, true, "*");
    // The search starts one level above the target, so a file that "../Up" had put beside it would
    // be counted too.
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written[0], target.getChildFile("Good/Fine.preset"));
}

TEST_F(ListFixture, EmptyDirectoryNameSkipsItsContent)
{
    juce::ValueTree entry("PresetFile");
    entry.setProperty("FileName", "Below", nullptr);
    entry.appendChild(juce::ValueTree("Preset"), nullptr);

    juce::ValueTree dir("Bank");
    dir.setProperty("FileName", "", nullptr);
    dir.setProperty("isDirectory", true, nullptr);
    dir.appendChild(entry, nullptr);

    juce::ValueTree list("UserPresets");
    list.appendChild(dir, nullptr);

    EXPECT_TRUE(UserPresetHelpers::extractUserPresets(list, folder).wasOk());
    // Joining an empty name to a folder gives that same folder, so "Below" would land directly in
    // the target if the node were not skipped. Unlike the names in the test above, this one is not
    // reported as a failure.
    EXPECT_TRUE(folder.findChildFiles(juce::File::findFilesAndDirectories, true, "*").isEmpty());
}

TEST(UserPresetVersion, VersionRule)
{
    struct Case
    {
        const char* version;
        bool passes;
    };

    // Measured against the current 1.2.0: a later 1.x passes (1.3.0, 1.2.5), an older one fails
    // (1.1.9), and so does another major number, whether lower or higher (0.9.0, 2.0.0). A leading
    // "v" or "V" is ignored, while "1.2" fails for lack of a third number. A null pointer stands
    // for a missing attribute.
    const Case cases[] = {{"1.2.0", true},  {"v1.3.0", true}, {"V1.2.5", true}, {"1.1.9", false},  {"0.9.0", false},
                          {"2.0.0", false}, {nullptr, false}, {"1.2", false},   {"garbage", false}};

    for (const auto& c : cases)
    {
        juce::XmlElement root("Preset");

        if (c.version != nullptr)
            root.setAttribute("Version", c.version);

        EXPECT_EQ(UserPresetHelpers::checkPresetVersion(root), c.passes) << (c.version ? c.version : "missing");
    }
}

TEST_F(ListFixture, UpdateVersionAndRequiredExpansions)
{
    const auto f = folder.getChildFile("Old.preset");
    f.replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Preset Version=\"1.0.0\" "
                      "RequiredExpansions=\"A;B;\"><Content/></Preset>\n");

    // The trailing semicolon yields an empty last entry, which callers of this function have to
    // expect.
    EXPECT_EQ(UserPresetHelpers::getRequiredExpansionsFromFile(f), juce::StringArray({"A", "B", ""}));
    EXPECT_TRUE(UserPresetHelpers::updatePresetVersion(f));
    // The result tells whether the file was changed, not whether it is usable: a second call on
    // the updated file returns false.
    EXPECT_FALSE(UserPresetHelpers::updatePresetVersion(f)) << "already current";

    juce::String error;
    auto xml = XmlFileReader::read(f, error);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getStringAttribute("Version"), "1.2.0");
    EXPECT_NE(xml->getChildByName("Content"), nullptr);

    const auto broken = folder.getChildFile("Broken.preset");
    broken.replaceWithText("<Preset");
    // A file that can't be parsed gives an empty list and counts as not updated, instead of
    // raising an error.
    EXPECT_TRUE(UserPresetHelpers::getRequiredExpansionsFromFile(broken).isEmpty());
    EXPECT_FALSE(UserPresetHelpers::updatePresetVersion(broken));
}

//==============================================================================
/** The preset fixture with expansions switched on: "Alpha" and "Beta" loaded. */
struct PresetExpansionFixture : public PresetFixture
{
    void SetUp() override
    {
        PresetFixture::SetUp();
        // Runs before expansions are enabled and scanned, so the scan finds only the two folders
        // written below.
        mc.getExpansionHandler().getExpansionFolder().deleteRecursively();

        test::enableFileExpansions(mc);
        // "Beta" is written first on purpose of the later order check, which expects "Alpha"
        // before "Beta" regardless of creation order.
        test::writeExpansionFolder(mc, "B", "Beta");
        test::writeExpansionFolder(mc, "A", "Alpha");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use both
        // expansion pointers without checking them.
        ASSERT_TRUE(expansions().scanExpansionFolder());

        alpha = expansions().getExpansionFromName("Alpha");
        beta = expansions().getExpansionFromName("Beta");
        ASSERT_NE(alpha, nullptr);
        ASSERT_NE(beta, nullptr);
    }

    void TearDown() override
    {
        PresetFixture::TearDown();
        mc.getExpansionHandler().getExpansionFolder().deleteRecursively();
    }

    ExpansionHandler& expansions() { return mc.getExpansionHandler(); }

    static void setInUse(Expansion& e, bool inUse)
    {
        // Counts down until the result is no longer positive, which clears whatever earlier cases
        // left behind. The single increment afterwards makes the state independent of the case
        // before.
        while (e.decrementInUseCount() > 0)
        {
        }

        if (inUse)
            e.incrementInUseCount();
    }

    Expansion* alpha = nullptr;
    Expansion* beta = nullptr;
};

TEST_F(PresetExpansionFixture, PresetsNameTheExpansionsInUseInListOrder)
{
    struct Case
    {
        const char* name;
        bool alphaInUse, betaInUse, enabled;
        juce::var expected; // void: no attribute
    };

    // Each name is followed by a semicolon, so two expansions give "Alpha;Beta;" and one gives
    // "Beta;". If none is in use, or expansions are disabled, the property must be absent, not an
    // empty string.
    const Case cases[] = {
        {"none in use", false, false, true, {}},
        {"one in use", false, true, true, "Beta;"},
        {"both, in the handler's order", true, true, true, "Alpha;Beta;"},
        {"disabled expansions", true, true, false, {}},
    };

    for (const auto& c : cases)
    {
        setInUse(*alpha, c.alphaInUse);
        setInUse(*beta, c.betaInUse);
        expansions().setEnabled(c.enabled);

        const auto preset = UserPresetHelpers::createUserPreset(&mc.getChain());
        ASSERT_TRUE(preset.isValid()) << c.name;
        EXPECT_EQ(preset.getProperty("RequiredExpansions"), c.expected) << c.name;

        juce::ValueTree bare("Preset");
        // The helper on its own must give a bare tree the same property that createUserPreset
        // stored.
        UserPresetHelpers::addRequiredExpansions(mc, bare);
        EXPECT_EQ(bare.getProperty("RequiredExpansions"), c.expected) << c.name;
    }

    // the saved file carries it, and reads back with the empty last name
    setInUse(*alpha, true);
    setInUse(*beta, false);
    // The last case above left expansions disabled, and the saved file would then carry no
    // attribute.
    expansions().setEnabled(true);

    const auto f = presetFile("WithExpansion");
    ASSERT_TRUE(save(f));
    EXPECT_EQ(UserPresetHelpers::getRequiredExpansionsFromFile(f), juce::StringArray({"Alpha", ""}));
}

TEST_F(PresetExpansionFixture, MissingRequiredExpansionsAreTheUninstalledNames)
{
    struct Case
    {
        const char* required;
        juce::StringArray expected;
    };

    // Installed names are matched with their case, so "alpha" is missing although "Alpha" is
    // there. Repeats are dropped without regard to case: in the second row "Gamma" falls away
    // after "gamma". Blank and empty parts are ignored, and the first spelling is the one
    // reported.
    const Case cases[] = {
        {"Alpha;Gamma;", {"Gamma"}},
        {"gamma;Gamma;Delta; ;;Alpha", {"gamma", "Delta"}},
        {"alpha;", {"alpha"}},
        {"Alpha;Beta;", {}},
        {"", {}},
    };

    for (const auto& c : cases)
    {
        juce::ValueTree preset("Preset");
        preset.setProperty("RequiredExpansions", c.required, nullptr);
        EXPECT_EQ(UserPresetHelpers::getMissingRequiredExpansions(mc, preset), c.expected) << c.required;
    }

    juce::ValueTree withoutAttribute("Preset");
    EXPECT_TRUE(UserPresetHelpers::getMissingRequiredExpansions(mc, withoutAttribute).isEmpty());

    expansions().setEnabled(false);
    juce::ValueTree preset("Preset");
    preset.setProperty("RequiredExpansions", "Gamma;", nullptr);
    EXPECT_TRUE(UserPresetHelpers::getMissingRequiredExpansions(mc, preset).isEmpty()) << "disabled: none missing";
}

TEST_F(PresetExpansionFixture, PresetListOfAnExpansionComesFromItsUserPresetFolder)
{
    const auto expansionPresets = alpha->getSubDirectory(FileHandlerBase::UserPresets);
    ASSERT_TRUE(expansionPresets.isDirectory());

    test::writeFileBelow(expansionPresets, "Pads/Warm.preset",
                         "<?xml version=\"1.0\"?>\n<Preset Version=\"1.2.0\"/>\n");
    test::writeFileBelow(presetFolder, "Mine.preset", "<?xml version=\"1.0\"?>\n<Preset Version=\"1.2.0\"/>\n");

    const auto ofExpansion = UserPresetHelpers::collectAllUserPresets(&mc.getChain(), alpha);
    ASSERT_EQ(ofExpansion.getNumChildren(), 1);
    EXPECT_EQ(ofExpansion.getChild(0).getProperty("FileName"), "Pads");
    EXPECT_EQ(ofExpansion.getChild(0).getChild(0).getProperty("FileName"), "Warm");

    // Without an expansion argument the list comes from the project's own folder. Each list has
    // exactly one child, so neither folder leaks into the other.
    const auto ofProject = UserPresetHelpers::collectAllUserPresets(&mc.getChain());
    ASSERT_EQ(ofProject.getNumChildren(), 1);
    EXPECT_EQ(ofProject.getChild(0).getProperty("FileName"), "Mine");
}

//==============================================================================
juce::MemoryBlock compressFactoryList(const juce::ValueTree& list)
{
    juce::MemoryBlock block;
    zstd::ZCompressor<UserPresetDictionaryProvider> compressor(2, 19);
    // A failed expectation is only recorded, and the function still returns the block, so the
    // calling test goes on.
    EXPECT_TRUE(compressor.compress(list, block).wasOk());
    return block;
}

juce::ValueTree makeFactoryList()
{
    juce::ValueTree entry("PresetFile");
    entry.setProperty("FileName", "Factory", nullptr);
    entry.setProperty("isDirectory", false, nullptr);
    // setProperty returns the tree itself, so the versioned "Preset" can be built and appended in
    // one expression.
    entry.appendChild(juce::ValueTree("Preset").setProperty("Version", "1.2.0", nullptr), nullptr);

    juce::ValueTree list("UserPresets");
    list.appendChild(entry, nullptr);
    return list;
}

TEST(FactoryPresets, InstalledOnlyWhenTheFolderIsMissing)
{
    const auto folder = FrontendHandler::getUserPresetDirectory();
    folder.deleteRecursively();

    const auto block = compressFactoryList(makeFactoryList());

    UserPresetHelpers::installFactoryPresets(block.getData(), block.getSize());
    EXPECT_TRUE(folder.getChildFile("Factory.preset").existsAsFile());

    // a deleted factory preset is not brought back
    folder.getChildFile("Factory.preset").deleteFile();
    // The folder still exists after the deletion, and its existence alone stops a second install.
    UserPresetHelpers::installFactoryPresets(block.getData(), block.getSize());
    EXPECT_FALSE(folder.getChildFile("Factory.preset").exists());

    folder.deleteRecursively();
}

TEST(FactoryPresets, RedirectedFolderIsLeftAlone)
{
    const auto base = FrontendHandler::getUserPresetDirectory();
    base.deleteRecursively();
    ASSERT_TRUE(base.createDirectory().wasOk());

    const auto target = juce::File::createTempFile("redirected_presets");
    ASSERT_TRUE(target.createDirectory().wasOk());
    // A text file holding a path redirects the preset directory; the assertion below confirms that
    // the redirect took effect before anything is installed.
    ASSERT_TRUE(base.getChildFile("LinkWindows").replaceWithText(target.getFullPathName()));
    ASSERT_EQ(FrontendHandler::getUserPresetDirectory(), target);

    const auto block = compressFactoryList(makeFactoryList());
    UserPresetHelpers::installFactoryPresets(block.getData(), block.getSize());

    EXPECT_TRUE(target.findChildFiles(juce::File::findFilesAndDirectories, true, "*").isEmpty());
    EXPECT_FALSE(base.getChildFile("Factory.preset").exists());

    // a redirect to a folder that is gone falls back to the existing base folder
    target.deleteRecursively();
    // The link now points nowhere, but the base folder exists because the link file lies in it.
    // That counts as already installed, so neither folder receives the preset.
    UserPresetHelpers::installFactoryPresets(block.getData(), block.getSize());
    EXPECT_FALSE(target.exists());
    EXPECT_FALSE(base.getChildFile("Factory.preset").exists());

    base.deleteRecursively();
}

TEST(FactoryPresets, BrokenDataLeavesAnEmptyFolder)
{
    const auto folder = FrontendHandler::getUserPresetDirectory();
    folder.deleteRecursively();

    auto block = compressFactoryList(makeFactoryList());
    // Half of the compressed data can't be unpacked, which stands in for damaged embedded presets.
    block.setSize(block.getSize() / 2);

    UserPresetHelpers::installFactoryPresets(block.getData(), block.getSize());
    // The folder is created even though unpacking fails. Since an existing folder blocks the
    // install, the next start won't repeat the failing attempt.
    EXPECT_TRUE(folder.isDirectory()) << "the install is not tried again";
    EXPECT_TRUE(folder.findChildFiles(juce::File::findFilesAndDirectories, true, "*").isEmpty());

    folder.deleteRecursively();
}

TEST(FactoryPresets, EmbeddedNamesNeverLeaveThePresetFolder)
{
    const auto folder = FrontendHandler::getUserPresetDirectory();
    folder.deleteRecursively();

    auto list = makeFactoryList();
    // ValueTree handles share their data, so changing the child returned here changes the list
    // itself.
    list.getChild(0).setProperty("FileName", "../../Escaped", nullptr);

    const auto block = compressFactoryList(list);
    UserPresetHelpers::installFactoryPresets(block.getData(), block.getSize());

    EXPECT_TRUE(folder.isDirectory());
    // "../../Escaped" taken from the preset folder would end two levels up, which is where this
    // check looks.
    EXPECT_FALSE(folder.getParentDirectory().getParentDirectory().getChildFile("Escaped.preset").exists());
    EXPECT_TRUE(folder.findChildFiles(juce::File::findFilesAndDirectories, true, "*").isEmpty());

    folder.deleteRecursively();
}

} // namespace
} // namespace runa
