#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace runa
{

/** The shared model of one web view: where its files come from (a folder or stored resources), a cache of
    what was served, the native functions the page may call and the script calls replayed on every page load.
    Every operation runs on the message thread. */
class WebViewData : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<WebViewData>;

    enum class ServerMode
    {
        None,
        RootDirectory,
        EmbeddedResources
    };

    struct Resource
    {
        juce::String path;
        juce::String mimeType;
        std::vector<std::uint8_t> data;
    };

    /** A named native function; invoke() is what the page's call reaches. */
    struct CallbackItem
    {
        juce::String name;
        std::function<juce::var(const juce::var& args)> function;

        /** Runs the function with the parsed argument array (nullopt without running it for text that is
            no array or nests deeper than maxNesting). The result is a string, a number or the parsed JSON of
            an object or array; nullopt (the page's promise is rejected) for anything else. */
        std::optional<juce::var> invoke(const juce::String& argumentArrayJson) const;

        static constexpr int maxNesting = 64;
        static constexpr std::size_t maxResultBytes = std::size_t(16) << 20;
    };

    explicit WebViewData(const juce::File& projectRoot);
    ~WebViewData() override;

    const juce::File& getProjectRoot() const noexcept { return projectRoot; }
    const juce::File& getRootDirectory() const noexcept { return rootDirectory; }
    ServerMode getServerMode() const noexcept { return serverMode; }

    /** Ignored once stored resources were restored; else serves the folder's files. */
    void setRootDirectory(const juce::File& folder);

    void setEnableCache(bool shouldCache);
    bool isCacheEnabled() const noexcept { return enableCache; }
    void setUsePersistentCalls(bool shouldPersist) { usePersistentCalls = shouldPersist; }
    bool isUsingPersistentCalls() const noexcept { return usePersistentCalls; }

    void addCallback(const juce::String& name, const std::function<juce::var(const juce::var&)>& f);
    void addResource(const juce::String& path, const juce::String& mimeType, const juce::String& text);
    void addImageResource(const juce::String& path, const juce::Image& image);

    /** The MIME type and bytes of a request; nullopt when the request fails without an answer. */
    std::optional<std::pair<juce::String, std::vector<std::uint8_t>>> fetchResource(const juce::String& requestPath);

    /** "image/" or "text/" and the lower-case extension ("js" is "javascript"). */
    static juce::String getMimeType(const juce::File& f);

    /** The argument as the page reads it: JSON of arrays and objects, a string as a JSON literal. */
    static juce::String getArgumentText(const juce::var& args);

    /** JavaScript identifiers joined by dots. */
    static bool isCallableName(const juce::String& name);

    /** Calls name(argument) in the page; any other name is reported and not called. */
    void call(const juce::String& functionName, const juce::var& args);
    void evaluate(const juce::String& identifier, const juce::String& code);

    /** Does nothing while caching is on. */
    void reset(bool clearLocation);

    juce::ValueTree exportAsValueTree() const;
    void restoreFromValueTree(const juce::ValueTree& v);

    /** Writes the stored resources below the root directory; false when not in the stored mode, without
        an existing project folder or when a resource could not be written. */
    bool writeResourcesToRootDirectory();

    bool canEmbedResources() const;

    void registerWebView(juce::Component* c);
    void deregisterWebView(juce::Component* c);

    const std::vector<std::pair<juce::String, juce::String>>& getPersistentCalls() const noexcept
    {
        return persistentCalls;
    }
    const juce::OwnedArray<Resource>& getResources() const noexcept { return resources; }
    const juce::OwnedArray<CallbackItem>& getCallbacks() const noexcept { return callbacks; }

    juce::String indexFile = "/";
    bool scaleFactorToZoom = true;
    bool debugMode = false;
    std::function<void(const juce::String&)> errorCallback;

private:
    void reportError(const juce::String& message) const;

    /** The file below the root directory for a relative path, or none when the path leaves the folder. */
    std::optional<juce::File> getFileInRoot(const juce::String& relativePath) const;

    juce::File projectRoot;
    bool usePersistentCalls = true;
    std::vector<std::pair<juce::String, juce::String>> persistentCalls;
    juce::Array<juce::WeakReference<juce::Component>> registeredViews;
    bool enableCache = true;
    ServerMode serverMode = ServerMode::None;
    juce::File rootDirectory;
    juce::String storedRelativePath; // the stored form's, for an export without a root
    juce::File restoredRoot;         // the root that stored path gave
    juce::OwnedArray<Resource> resources;
    std::unordered_map<juce::String, const Resource*> resourceByPath; // the first of each path
    juce::OwnedArray<CallbackItem> callbacks;

    Resource* storeResource(Resource* r);
    void clearResources();

    JUCE_DECLARE_NON_COPYABLE(WebViewData)
};

} // namespace runa
