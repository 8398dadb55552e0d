#include "frontend/plugin/FrontendFactory.h"

#include "core/compression/ZCompressor.h"
#include "core/gui/DialogServices.h"
#include "core/platform/Platform.h"
#include "core/util/PermanentMemoryInputStream.h"
#include "css/TableStyle.h"
#include "editors/code/FullEditor.h"
#include "editors/css/Editor.h"
#include "editors/graph/GraphEditorSetup.h"
#include "frontend/OverlayMessageBroadcaster.h"
#include "frontend/SampleManager.h"
#include "frontend/plugin/FrontendProcessor.h"
#include "markdown/MarkdownHelpButton.h"
#include "resources/dialogs/DialogUtilities.h"
#include "resources/files/FrontendHandler.h"
#include "resources/pools/PooledAudioFileDataProvider.h"
#include "resources/presets/UserPresetHelpers.h"
#include "scripting/graphics/ScriptedLookAndFeel.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "ui/data/webkit/WebKitWebView.h"
#include "ui/frontend/JSONEditor.h"
#include "ui/laf/GlobalRunaLookAndFeel.h"
#include "weavenet/hardcoded/HardcodedSwappableEffect.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <mutex>

// The blobs the resource generator builds (product/resources).
extern const unsigned char runaModuleTree[];
extern const std::size_t runaModuleTreeSize;
extern const unsigned char runaExternalFiles[];
extern const std::size_t runaExternalFilesSize;
extern const unsigned char runaCustomFonts[];
extern const std::size_t runaCustomFontsSize;
extern const unsigned char runaUserPresets[];
extern const std::size_t runaUserPresetsSize;
extern const unsigned char runaImagePool[];
extern const std::size_t runaImagePoolSize;
extern const unsigned char runaAudioPool[];
extern const std::size_t runaAudioPoolSize;
extern const unsigned char runaSampleMapPool[];
extern const std::size_t runaSampleMapPoolSize;
extern const unsigned char runaMidiPool[];
extern const std::size_t runaMidiPoolSize;
extern const unsigned char runaIconError[];
extern const std::size_t runaIconErrorSize;
extern const unsigned char runaIconInfo[];
extern const std::size_t runaIconInfoSize;
extern const unsigned char runaIconQuestion[];
extern const std::size_t runaIconQuestionSize;
extern const unsigned char runaIconWarning[];
extern const std::size_t runaIconWarningSize;

namespace runa
{

namespace frontend_factory_cpp_helpers
{

struct Blob
{
    const unsigned char* data;
    std::size_t size;
};

struct NamedResource
{
    int hash;
    const char* fileName;
    Blob blob;
};

const char infoErrorName[] = "infoError_png";
const char infoInfoName[] = "infoInfo_png";
const char infoQuestionName[] = "infoQuestion_png";
const char infoWarningName[] = "infoWarning_png";

const char* const namedResourceList[NumNamedResources] = {infoErrorName, infoInfoName, infoQuestionName,
                                                          infoWarningName};

const NamedResource& getNamedResourceEntry(int index)
{
    static const NamedResource entries[NumNamedResources] = {
        {-333083036, "infoError.png", {runaIconError, runaIconErrorSize}},
        {-812942874, "infoInfo.png", {runaIconInfo, runaIconInfoSize}},
        {-1982341602, "infoQuestion.png", {runaIconQuestion, runaIconQuestionSize}},
        {-1924559496, "infoWarning.png", {runaIconWarning, runaIconWarningSize}}};

    return entries[index];
}

/** hash * 31 + each byte as a signed 8-bit value, wrapping in 32 bits. */
int hashResourceName(const char* name)
{
    std::uint32_t hash = 0;

    for (auto* c = name; *c != 0; ++c)
        hash = hash * 31u + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*c)));

    return static_cast<int>(hash);
}

template <typename Provider>
juce::ValueTree expandBlob(const void* data, std::size_t size)
{
    juce::ValueTree tree;
    const juce::MemoryBlock block(data, size);
    zstd::ZCompressor<Provider> compressor(1, 19); // expanding only: no compression dictionary
    compressor.expand(block, tree);
    return tree;
}

template <typename Provider>
juce::ValueTree expandResource(int index)
{
    std::unique_ptr<juce::MemoryInputStream> stream(getEmbeddedResource(index));

    if (stream == nullptr)
        return {};

    return expandBlob<Provider>(stream->getData(), stream->getDataSize());
}

} // namespace frontend_factory_cpp_helpers

juce::ValueTree getEmbeddedCustomFonts()
{
    // shared by every instance and never changed
    static const juce::ValueTree fonts =
        frontend_factory_cpp_helpers::expandBlob<JavascriptDictionaryProvider>(runaCustomFonts, runaCustomFontsSize);
    return fonts;
}

juce::MemoryInputStream* getEmbeddedResource(int index)
{
    // compiled into the module, which stays loaded: pools read their chunks in place
    auto stream = [](const unsigned char* data, std::size_t size)
    { return new PermanentMemoryInputStream(data, size); };

    switch (index)
    {
    case 0:
        return stream(runaAudioPool, runaAudioPoolSize);
    case 1:
        return stream(runaImagePool, runaImagePoolSize);
    case 2:
        return stream(runaSampleMapPool, runaSampleMapPoolSize);
    case 3:
        return stream(runaMidiPool, runaMidiPoolSize);
    case 4:
        return stream(runaUserPresets, runaUserPresetsSize);
    case 6:
        return stream(runaExternalFiles, runaExternalFilesSize);
    case 8:
        return stream(runaModuleTree, runaModuleTreeSize);
    default:
        return nullptr;
    }
}

const char* getNamedResource(const char* resourceName, int& dataSizeInBytes)
{
    using namespace frontend_factory_cpp_helpers;

    dataSizeInBytes = 0;

    if (resourceName == nullptr || *resourceName == 0)
        return nullptr;

    const int hash = hashResourceName(resourceName);

    for (int i = 0; i < NumNamedResources; ++i)
    {
        const auto& entry = getNamedResourceEntry(i);

        if (entry.hash == hash)
        {
            dataSizeInBytes = static_cast<int>(entry.blob.size);
            return reinterpret_cast<const char*>(entry.blob.data);
        }
    }

    return nullptr;
}

const char* getNamedResourceOriginalFilename(const char* resourceName)
{
    using namespace frontend_factory_cpp_helpers;

    for (int i = 0; i < NumNamedResources; ++i)
        if (namedResourceList[i] == resourceName)
            return getNamedResourceEntry(i).fileName;

    return nullptr;
}

const char* const* getNamedResourceList()
{
    return frontend_factory_cpp_helpers::namedResourceList;
}

void registerStaticDspFactories(DspFactory::Handler* handler)
{
    if (handler == nullptr)
        return;

    StaticDspFactory::Ptr core = new RunaCoreDspFactory();
    core->registerModules();
    handler->addStaticFactory(core);
}

juce::AudioProcessor* createStandaloneProcessor()
{
    return nullptr;
}

juce::AudioProcessor* createFrontendProcessor(juce::AudioDeviceManager* deviceManager,
                                              juce::AudioProcessorPlayer* callback)
{
    using namespace frontend_factory_cpp_helpers;

    // the master effect "QO Engine" restores as a hardcoded module only once
    // its type is known; the core's dialogs take the framework's alert look,
    // or the scripted one while a script registers it; controllers make the
    // framework's look, and the scripted one while a script registers a
    // global look; dialog help buttons show markdown; the debugger's value
    // rows open JSON editors; the MIDI-learn and macro tables take style
    // sheets; web views run WebKitGTK's host program from beside the module;
    // the modules' audio files load through the pools
    static std::once_flag processWideSetUp;
    std::call_once(
        processWideSetUp,
        []
        {
            registerHardcodedModuleTypes();
            weavenet::GraphEditorSetup::install();
            simple_css::Editor::installAsLiveEditor();
            mcl::FullEditor::installCreator();
            registerScriptModuleTypes();
            DspFactory::Handler::setStaticRegistration(registerStaticDspFactories);
            DialogServices::setLookAndFeelFactory(ScriptingObjects::ScriptedLookAndFeel::createAlertWindowLookAndFeel);
            MarkdownHelpButton::installAsDialogHelpButton();
            installErrorBoxService();
            MainController::setGlobalLookAndFeelFactory([](MainController&)
                                                        { return std::make_unique<GlobalRunaLookAndFeel>(); });
            MainController::setScriptLookAndFeelFactory(ScriptingObjects::ScriptedLookAndFeel::createGlobalLookAndFeel);
            JSONEditor::installAsValuePopup();
            simple_css::TableStyle::install();
            WebKitWebView::install(WebKitWebView::findHostProgram());
            PooledAudioFileDataProvider::installForModules();
        });

    // expanded once per process; each instance builds its modules from a copy of its own
    static const juce::ValueTree expandedModuleTree = expandResource<PresetDictionaryProvider>(8);
    const auto moduleTree = expandedModuleTree.createCopy();

    FrontendProcessor::PoolStreams pools;
    pools[0].reset(getEmbeddedResource(1));
    pools[1].reset(getEmbeddedResource(0));
    pools[2].reset(getEmbeddedResource(2));
    pools[3].reset(getEmbeddedResource(3));

    // the embedded files (scripts, documents) are expanded once per process,
    // the fonts at their first use; each instance copies what it keeps
    static const juce::ValueTree externalFiles = expandResource<JavascriptDictionaryProvider>(6);

    // written only when the user-preset folder does not exist yet
    UserPresetHelpers::installFactoryPresets(runaUserPresets, runaUserPresetsSize);
    UserPresetHelpers::installPresetFileFunctions();

    auto* fp = new FrontendProcessor(moduleTree, deviceManager, callback, std::move(pools), &externalFiles,
                                     getEmbeddedCustomFonts);

    try
    {
        fp->restoreSettings(fp);
        GlobalSettingManager::restoreGlobalSettings(fp, true);
        fp->getSampleManager().getProjectHandler().resumeAfterSampleCheck();
    }
    catch (const juce::String& s)
    {
        fp->sendOverlayMessage(OverlayMessageBroadcaster::CriticalCustomErrorMessage, s);
    }

    return fp;
}

} // namespace runa

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    runa::Platform::keepWindowSystemLibrariesLoaded();
    return runa::createFrontendProcessor(nullptr, nullptr);
}
