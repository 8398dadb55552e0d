#pragma once

#include "core/gui/DialogWindowWithBackgroundThread.h"
#include "markdown/DatabaseCrawler.h"
#include "markdown/MarkdownContentProcessor.h"

#include <memory>

namespace runa
{

class MarkdownDatabaseHolder;

/** Brings a holder's documentation up to date on its worker thread: rebuilds
    the local caches from the page folder, downloads newer cache files from
    the documentation server, or exports the pages as HTML. In fast mode it
    starts at once, silently, with the server update; otherwise the user
    chooses the action and starts it with OK.

    Result codes: 4 the server's hash list was read, +1 images and +2 content
    downloaded, +8 a failure, 24 aborted, 40 a hash list that arrived but is
    not one. A download that does not expand to a value tree never replaces
    the file in use. */
class DocUpdater : public DialogWindowWithBackgroundThread,
                   public MarkdownContentProcessor,
                   public DatabaseCrawler::Logger,
                   public juce::ComboBox::Listener
{
public:
    enum Action
    {
        UpdateLocalCache = 0,
        UpdateFromServer,
        CreateHtmlFiles,
        CreateSnippetFiles
    };

    enum ResultFlags
    {
        ImagesDownloaded = 1,
        ContentDownloaded = 2,
        HashListRead = 4,
        Failure = 8,
        Aborted = 24,
        HashListRefused = 40
    };

    DocUpdater(MarkdownDatabaseHolder& h, bool fastMode, bool editingEnabled);
    ~DocUpdater() override;

    bool isImmediate() const noexcept { return fastMode; }
    bool isEditing() const noexcept { return editingEnabled; }

    void runWork() override;
    void workFinished() override;

    /** Copies what the job reads of the controls. */
    bool checkBeforeStart() override;
    void comboBoxChanged(juce::ComboBox* cb) override;
    void logMessage(const juce::String& message) override { showStatusMessage(message); }

    /** The holder's documentation address when the job was set up. */
    juce::URL getBaseUrl() const { return baseUrl; }

    /** "cache/hash.json", "cache/content.dat" or "cache/images.dat" of the
        base address for 0, 1 and 2; an empty address otherwise. */
    juce::URL getCacheUrl(int which) const;

    int getResult() const noexcept { return result.load(); }

    /** The text shown for a result code; empty for codes without one. */
    static juce::String getResultText(int code);

    /** The base address an HTML export writes into its pages: an empty one
        becomes the target folder as a file address. */
    static juce::String getHtmlBaseUrl(const juce::String& typed, const juce::File& targetFolder);

    /** Addresses that must answer before a fast update reaches the server.
        A setting, empty by default: then no probe is made. */
    static juce::StringArray& probeAddresses();

    /** The address the "baseURL" field starts with; a setting, empty by default. */
    static juce::String& onlineDocumentationAddress();

    juce::ComboBox* getActionChooser() const
    {
        return actionRow != nullptr ? actionRow->getComponent<juce::ComboBox>("action") : nullptr;
    }
    juce::TextEditor* getBaseUrlEditor() const
    {
        return urlRow != nullptr ? urlRow->getComponent<juce::TextEditor>("baseURL") : nullptr;
    }
    juce::FilenameComponent* getTargetChooser() const noexcept { return targetChooser.get(); }

private:
    bool internetIsReachable();
    void updateFromServer();

    /** Downloads one cache file into "temp.dat" and puts it in place when it
        expands to a value tree; false when it was not installed. */
    bool downloadAndCheck(const juce::String& name);

    void rebuildLocalCache();
    void createHtmlFiles();

    /** Whether the worker is asked to stop; false on the message thread. */
    bool shouldStop() const;

    /** Told to the holder's server-update listeners on the message thread. */
    void postServerUpdate(bool started, bool successful);

    const bool fastMode;
    const bool editingEnabled;
    MarkdownDatabaseHolder& holder;
    std::unique_ptr<DatabaseCrawler> crawler;
    std::unique_ptr<AdditionalRow> actionRow, urlRow;
    std::unique_ptr<juce::FilenameComponent> repositoryChooser, targetChooser;
    std::atomic<int> result{0};
    std::atomic<int> chosenAction{UpdateFromServer};

    // what the worker reads of the dialog and the holder, copied on the message thread before it starts
    juce::URL baseUrl;
    juce::String typedBaseUrl;
    juce::File htmlTarget;

    JUCE_DECLARE_NON_COPYABLE(DocUpdater)
};

} // namespace runa
