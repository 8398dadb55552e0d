#include "markdown/DocUpdater.h"

#include "core/compression/ZCompressor.h"
#include "core/util/StoredNumber.h"
#include "core/util/Utf8.h"
#include "markdown/MarkdownDatabaseHolder.h"
#include "resources/dialogs/DialogUtilities.h"
#include "scripting/interpreter/JsonReader.h"

namespace runa
{

namespace
{

constexpr int connectTimeoutMs = 6000;
constexpr int stopTimeoutMs = 6000;

// a hash list is a few numbers; a cache file at most this
constexpr juce::int64 maxHashListBytes = 64 * 1024;
constexpr juce::int64 maxCacheFileBytes = 1024ll * 1024 * 1024;

// a hash list is one flat object
constexpr int maxHashListNesting = 16;

const char* actionHelp = "### Action\n"
                         "There are three actions available here:  \n"
                         "- You can create the cached files from the markdown files on your system\n"
                         "- You can choose to download the cached files from the server.\n"
                         "- You can create an HTML version of your documentation using the supplied templates\n"
                         "- creates a list of markdown files from the RUNA Snippet database\n";

juce::String baseUrlHelp()
{
    return juce::String("### BaseURL\n"
                        "You can specify a Base URL that will be used in the generated HTML files to resolve "
                        "relative links.  \n"
                        "If you want it to work on your local computer, leave it empty to use the html link to "
                        "your specified html folder:  \n"
                        "`file::///{PATH}/`  \n"
                        "otherwise just add your root URL for the online docs, eg.:  \n"
                        "`") +
           DocUpdater::onlineDocumentationAddress() +
           "`\n"
           "> Important: The Base URL **must** end with a slash (`/`), otherwise the links won't work.  \n"
           "Also your template header has to have this wildcard (which will be replaced before creating the "
           "HTML files...:  \n"
           "\n"
           "```\n"
           "<base href=\"{BASE_URL}\"/>\n"
           "```\n";
}

juce::int64 hashOf(const juce::var& json, const char* key)
{
    const auto v = json.getProperty(key, 0);
    return StoredNumber::toInt64(v);
}

/** The hash list of the text: void for text that is not JSON or nests too deep. */
juce::var parseHashList(const juce::String& text)
{
    juce::var result;

    if (JsonReader::nestsDeeperThan(text, maxHashListNesting) || JsonReader::parse(text, result).failed())
        return {};

    return result;
}

juce::var readJsonFile(const juce::File& f)
{
    juce::String text;
    juce::MemoryBlock bytes;

    if (!f.existsAsFile() || f.getSize() > maxHashListBytes || !f.loadFileAsData(bytes) ||
        !Utf8::toText(bytes.getData(), bytes.getSize(), text))
        return {};

    return parseHashList(text);
}

} // namespace

juce::StringArray& DocUpdater::probeAddresses()
{
    static juce::StringArray addresses;
    return addresses;
}

juce::String& DocUpdater::onlineDocumentationAddress()
{
    static juce::String address;
    return address;
}

DocUpdater::DocUpdater(MarkdownDatabaseHolder& h, bool fast, bool editing)
    : DialogWindowWithBackgroundThread("Update documentation"), MarkdownContentProcessor(h), fastMode(fast),
      editingEnabled(editing), holder(h)
{
    holder.addContentProcessor(this);
    baseUrl = holder.getDocumentationBaseUrl();
    crawler = std::make_unique<DatabaseCrawler>(holder);
    crawler->setLogger(this, false);
    setStopTimeout(stopTimeoutMs);

    if (fastMode)
    {
        // nobody closes a dialog that was never shown: its owner deletes it
        setCloseWhenFinished(false);
        addStandardControls(false);
        startWorker();
        return;
    }

    holder.addContentProcessor(crawler.get());

    actionRow = std::make_unique<AdditionalRow>(this);
    actionRow->addComboBox("action",
                           {"Update local cached file", "Update docs from server", "Create local HTML offline docs",
                            "Create Snippet database files"},
                           "Action");
    actionRow->setHelpForLastColumn(actionHelp);
    actionRow->setSize(400, 60);

    if (!editingEnabled)
        getActionChooser()->setSelectedItemIndex(UpdateFromServer, juce::dontSendNotification);
    else
        chosenAction = UpdateLocalCache;

    addCustomComponent(actionRow.get());

    urlRow = std::make_unique<AdditionalRow>(this);
    urlRow->addTextEditor("baseURL", onlineDocumentationAddress(), "Base URL");
    urlRow->setHelpForLastColumn(baseUrlHelp());
    urlRow->setSize(400, 60);
    addCustomComponent(urlRow.get());

    const auto root = holder.getDocumentationRootFolder();

    repositoryChooser =
        std::make_unique<juce::FilenameComponent>("Markdown Repository", root, false, true, false, juce::String(),
                                                  juce::String(), "No markdown repository specified");
    repositoryChooser->setSize(400, 32);
    addCustomComponent(repositoryChooser.get());

    targetChooser = std::make_unique<juce::FilenameComponent>(
        "Target directory", root.getParentDirectory().getChildFile("html_build"), true, true, true, juce::String(),
        juce::String(), "Select a HTML target directory");
    targetChooser->setSize(400, 32);
    targetChooser->setEnabled(false);
    addCustomComponent(targetChooser.get());

    crawler->setProgressCounter(&getProgressReference());
    holder.setProgressCounter(&getProgressReference());
    addStandardControls(true);
}

DocUpdater::~DocUpdater()
{
    // the job uses the crawler, the holder and the controls
    stopWorker();

    holder.setProgressCounter(nullptr);
    crawler->setLogger(nullptr, false);
    crawler->setProgressCounter(nullptr);
    holder.removeContentProcessor(crawler.get());
    holder.removeContentProcessor(this);

    while (getNumCustomComponents() > 0)
        removeCustomComponent(0);
}

juce::URL DocUpdater::getCacheUrl(int which) const
{
    static const char* names[] = {"cache/hash.json", "cache/content.dat", "cache/images.dat"};

    if (!juce::isPositiveAndBelow(which, 3))
        return {};

    auto base = getBaseUrl().toString(false);

    if (base.isEmpty())
        return {};

    return juce::URL(base.endsWithChar('/') ? base + names[which] : base + "/" + names[which]);
}

juce::String DocUpdater::getResultText(int code)
{
    switch (code)
    {
    case 4:
        return "Everything is up to date";
    case 5:
        return "Updated Image blob";
    case 6:
        return "Updated Content blob";
    case 7:
        return "Updated Content and Image blob";
    case 8:
        return "Can't connect to server";
    case 13:
        return "The Image.dat file is corrupt";
    case 14:
        return "The Content.dat file is corrupt";
    case 24:
        return "Operation aborted by user";
    case 40:
        return "The server's hash list can't be read";
    default:
        return {};
    }
}

juce::String DocUpdater::getHtmlBaseUrl(const juce::String& typed, const juce::File& targetFolder)
{
    if (typed.isNotEmpty())
        return typed;

    // "C:\docs\out" gives "file:///C:/docs/out/", "/x/out" gives "file:///x/out/"
    auto path = targetFolder.getFullPathName().replaceCharacter('\\', '/');

    if (path.startsWithChar('/'))
        path = path.substring(1);

    if (!path.endsWithChar('/'))
        path << "/";

    return "file:///" + path;
}

void DocUpdater::comboBoxChanged(juce::ComboBox* cb)
{
    chosenAction = cb->getSelectedItemIndex();

    if (chosenAction == CreateHtmlFiles && targetChooser != nullptr)
        targetChooser->setEnabled(true);
}

bool DocUpdater::shouldStop() const
{
    return getWorker() != nullptr && juce::Thread::getCurrentThread() == getWorker() && threadShouldExit();
}

void DocUpdater::postServerUpdate(bool started, bool successful)
{
    juce::WeakReference<MarkdownDatabaseHolder> h(&holder);

    juce::MessageManager::callAsync(
        [h, started, successful]
        {
            if (auto* target = h.get())
                target->sendServerUpdateMessage(started, successful);
        });
}

bool DocUpdater::internetIsReachable()
{
    const auto& probes = probeAddresses();

    // no probe addresses set: the server request itself tells
    if (probes.isEmpty())
        return true;

    for (const auto& address : probes)
    {
        if (shouldStop())
            return false;

        juce::URL url(address);
        auto stream = url.createInputStream(juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inAddress)
                                                .withConnectionTimeoutMs(2000)
                                                .withNumRedirectsToFollow(5));

        if (stream != nullptr)
            return true;
    }

    return false;
}

void DocUpdater::runWork()
{
    result = 0;

    if (fastMode)
    {
        postServerUpdate(true, false);

        if (!internetIsReachable())
        {
            if (editingEnabled)
                holder.setForceCachedDataUsage(false, true);

            postServerUpdate(false, false);
            return;
        }

        updateFromServer();
        holder.setForceCachedDataUsage(!editingEnabled, true);
        return;
    }

    switch (chosenAction.load())
    {
    case UpdateLocalCache:
        rebuildLocalCache();
        break;
    case UpdateFromServer:
        updateFromServer();
        break;
    case CreateHtmlFiles:
        createHtmlFiles();
        break;
    default:
        break;
    }
}

bool DocUpdater::checkBeforeStart()
{
    // the worker reads these copies, never the controls or the holder's address
    baseUrl = holder.getDocumentationBaseUrl();

    if (auto* editor = getBaseUrlEditor())
        typedBaseUrl = editor->getText();

    if (targetChooser != nullptr)
        htmlTarget = targetChooser->getCurrentFile();

    return true;
}

void DocUpdater::updateFromServer()
{
    if (!fastMode)
        showStatusMessage("Fetching hash from server");

    juce::String serverText;
    const auto hashUrl = getCacheUrl(0);

    if (!hashUrl.isEmpty())
    {
        auto stream = hashUrl.createInputStream(juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inAddress)
                                                    .withConnectionTimeoutMs(connectTimeoutMs));

        if (stream != nullptr)
        {
            juce::MemoryBlock bytes;
            stream->readIntoMemoryBlock(bytes, (ssize_t)maxHashListBytes);

            if (!Utf8::toText(bytes.getData(), bytes.getSize(), serverText))
                serverText = {};
        }
    }

    if (shouldStop())
    {
        postServerUpdate(false, false);
        result = Aborted;
        return;
    }

    const auto serverHashes = parseHashList(serverText);

    // nothing arrived, or something that is no hash list (an array counts as
    // an object to the toolkit)
    if (serverText.trim().isEmpty() || serverHashes.getDynamicObject() == nullptr)
    {
        postServerUpdate(false, false);
        result = serverText.trim().isEmpty() ? Failure : HashListRefused;
        return;
    }

    result = HashListRead;

    const auto cache = holder.getDocumentationCacheFolder();
    const auto localHashes = readJsonFile(cache.getChildFile("hash.json"));

    auto contentHash = hashOf(localHashes, "content-hash");
    auto imageHash = hashOf(localHashes, "image-hash");
    const auto serverContentHash = hashOf(serverHashes, "content-hash");
    const auto serverImageHash = hashOf(serverHashes, "image-hash");

    // only what was installed takes the server's hash: a failed file is fetched again next time
    if (contentHash != serverContentHash || !cache.getChildFile("content.dat").existsAsFile())
        if (downloadAndCheck("content.dat"))
            contentHash = serverContentHash;

    if (!shouldStop() && (imageHash != serverImageHash || !cache.getChildFile("images.dat").existsAsFile()))
        if (downloadAndCheck("images.dat"))
            imageHash = serverImageHash;

    if (shouldStop())
    {
        postServerUpdate(false, false);
        result = Aborted;
        return;
    }

    auto* hashes = new juce::DynamicObject();
    hashes->setProperty("content-hash", contentHash);
    hashes->setProperty("image-hash", imageHash);

    if (!cache.getChildFile("hash.json").replaceWithText(juce::JSON::toString(juce::var(hashes))))
        result = result | Failure;

    if (!fastMode)
        showStatusMessage("Rebuilding indexes");

    holder.rebuildDatabase();
    postServerUpdate(false, (result & Failure) == 0);
}

bool DocUpdater::downloadAndCheck(const juce::String& name)
{
    if (!fastMode)
        showStatusMessage("Downloading " + name);

    const auto cache = holder.getDocumentationCacheFolder();
    const auto target = cache.getChildFile(name);
    const auto temp = cache.getChildFile("temp.dat");
    const int flag = name == "content.dat" ? ContentDownloaded : ImagesDownloaded;

    if (!cache.isDirectory() && !cache.createDirectory())
    {
        result = result | Failure | HashListRead | flag;
        return false;
    }

    // connecting is bounded by a time-out; reading checks the stop request between chunks
    bool complete = false;
    {
        auto stream = getCacheUrl(name == "content.dat" ? 1 : 2)
                          .createInputStream(juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inAddress)
                                                 .withConnectionTimeoutMs(connectTimeoutMs));
        juce::FileOutputStream out(temp);

        if (stream != nullptr && out.openedOk() && out.setPosition(0) && out.truncate().wasOk())
        {
            const auto total = stream->getTotalLength();
            juce::HeapBlock<char> buffer(65536);
            juce::int64 received = 0;

            while (!shouldStop() && received <= maxCacheFileBytes)
            {
                const auto n = stream->read(buffer, 65536);

                if (n <= 0)
                {
                    out.flush();
                    complete = stream->isExhausted() && out.getStatus().wasOk();
                    break;
                }

                if (!out.write(buffer, (size_t)n))
                    break;

                received += n;

                if (total > 0)
                    setProgress((double)received / (double)total);
            }

            complete = complete && received > 0 && received <= maxCacheFileBytes;
        }
    }

    if (shouldStop())
    {
        result = Aborted;
        temp.deleteFile();
        return false;
    }

    if (!fastMode)
        showStatusMessage("Check file integrity");

    bool installed = false;

    if (complete)
    {
        zstd::ZCompressor<zstd::NoDictionaryProvider<void>> compressor(2, 19);
        juce::ValueTree tree;

        if (compressor.expand(temp, tree).wasOk() && tree.isValid())
            installed = temp.copyFileTo(target);
    }

    temp.deleteFile();
    result = result | flag | HashListRead | (installed ? 0 : Failure);
    return installed;
}

void DocUpdater::rebuildLocalCache()
{
    showStatusMessage("Rebuilding index");
    holder.setForceCachedDataUsage(false, true);

    showStatusMessage("Create Content cache");
    crawler->clearResolvers();
    holder.addContentProcessor(crawler.get());
    crawler->createContentTree();

    if (shouldStop())
        return;

    showStatusMessage("Create Image cache");
    crawler->createImageTree();

    // the trees become the cache files the holder reads
    crawler->createDataFiles(holder.getDocumentationCacheFolder(), true);
}

void DocUpdater::createHtmlFiles()
{
    showStatusMessage("Create local HTML files");

    const auto baseUrl = getHtmlBaseUrl(typedBaseUrl, htmlTarget);

    if (!baseUrl.endsWithChar('/'))
    {
        showStatusMessage("The base URL needs to end with a slash!");
        setProgress(0.0);
        return;
    }

    const auto templateFolder = htmlTarget.getChildFile("template");
    holder.getDocumentationRootFolder().getChildFile("template").copyDirectoryTo(templateFolder);

    const auto headerFile = templateFolder.getChildFile("header.html");
    const auto header = headerFile.loadFileAsString();

    if (!header.contains("{BASE_URL}"))
    {
        showStatusMessage("Your header file doesn't contain the {BASE_URL} wildcard");
        setProgress(0.0);
        return;
    }

    headerFile.replaceWithText(header.replace("{BASE_URL}", baseUrl), false, false, "\n");

    DatabaseCrawler::createImagesInHtmlFolder(htmlTarget, holder, this, &getProgressReference());
    DatabaseCrawler::createHtmlFilesInHtmlFolder(htmlTarget, holder, this, &getProgressReference());
}

void DocUpdater::workFinished()
{
    if (!fastMode && chosenAction == UpdateLocalCache)
    {
        showMessageWithIcon("Cache was updated", "Press OK to rebuild the indexes", (int)MessageIconType::Info);
        holder.setForceCachedDataUsage(true, true);
    }

    const int code = result;

    if (code != 0 && !fastMode)
        showMessageWithIcon("Update finished", getResultText(code),
                            (int)((code & Failure) != 0 ? MessageIconType::Error : MessageIconType::Info));
}

} // namespace runa
