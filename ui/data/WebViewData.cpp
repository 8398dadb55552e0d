/*
 * Answers a web page's requests and carries calls between it and native code. A request is looked
 * up among the stored resources first and then, in folder mode only, on disk; with caching on, a
 * file read there joins the stored resources, which are also what an export saves. Restoring an
 * export switches to the stored mode, which no longer reads files to answer requests. Script calls
 * go to the live registered views and may be remembered under an identifier, the latest code
 * replacing the earlier.
 */
#include "ui/data/WebViewData.h"

#include "core/platform/Platform.h"
#include "scripting/interpreter/JsonReader.h"
#include "scripting/interpreter/ObjectClass.h"
#include "scripting/interpreter/VarGraph.h"
#include "ui/data/WebViewWrapper.h"

#include <filesystem>

namespace runa
{

namespace
{

bool isImageExtension(const juce::String& ext)
{
    static const juce::StringArray known{"png", "jpg", "jpeg", "gif"};
    return known.contains(ext, true);
}

// a relative path that stays below its folder: no "..", no absolute or drive paths, no NUL
bool isContainedPath(const juce::String& relativePath)
{
    if (relativePath.containsChar(0) || relativePath.startsWithChar('/') || relativePath.startsWithChar('\\') ||
        (relativePath.length() > 1 && relativePath[1] == ':'))
        return false;

    // Backslashes count as separators too, so "a\..\b" is refused, while a name that merely
    // contains dots, such as "a..b", passes.
    auto segments = juce::StringArray::fromTokens(relativePath.replaceCharacter('\\', '/'), "/", "");

    return !segments.contains("..");
}

} // namespace

std::optional<juce::var> WebViewData::CallbackItem::invoke(const juce::String& argumentArrayJson) const
{
    // the arguments come from the page: read with a bound depth, and only an array
    juce::var args;

    // The checks run left to right, so text that nests too deep never reaches the parser.
    if (!function || JsonReader::nestsDeeperThan(argumentArrayJson, maxNesting) ||
        JsonReader::parse(argumentArrayJson, args).failed() || !args.isArray())
        return std::nullopt;

    const auto result = function(args);

    if (result.isString() || result.isDouble() || result.isInt() || result.isInt64())
        return result;

    // only an object or an array converts; true or nothing rejects the page's promise, and so does a value
    // that holds itself, nests too deep or is too large to send
    juce::String text;
    juce::var parsed;

    if (RunaJavascriptEngine::RootObject::ObjectClass::containsItself(result) ||
        !VarGraph::toJSON(result, false, maxResultBytes, text) || JsonReader::nestsDeeperThan(text, maxNesting) ||
        JsonReader::parse(text, parsed).failed())
        return std::nullopt;

    // The page gets the parsed copy, not the function's own object, so later changes to that
    // object don't alter the answer.
    if (parsed.isArray() || parsed.getDynamicObject() != nullptr)
        return parsed;

    return std::nullopt;
}

WebViewData::WebViewData(const juce::File& root) : projectRoot(root) {}

WebViewData::~WebViewData() = default;

void WebViewData::reportError(const juce::String& message) const
{
    if (errorCallback)
        errorCallback(message);
}

void WebViewData::setRootDirectory(const juce::File& folder)
{
    // The stored mode ends only through reset(true), which in turn needs caching switched off
    // first.
    if (serverMode == ServerMode::EmbeddedResources)
        return;

    rootDirectory = folder;
    serverMode = ServerMode::RootDirectory;
}

// Takes ownership of r. For a repeated path emplace() keeps the earlier entry, so lookups go on
// serving the first resource while the list, and with it an export, holds both.
WebViewData::Resource* WebViewData::storeResource(Resource* r)
{
    resources.add(r);
    resourceByPath.emplace(r->path, r);
    return r;
}

void WebViewData::clearResources()
{
    // The map points at objects the list owns, so it is emptied before they are deleted.
    resourceByPath.clear();
    resources.clear();
}

void WebViewData::setEnableCache(bool shouldCache)
{
    enableCache = shouldCache;

    // This drops every stored resource, including those from addResource() and addImageResource(),
    // not just files read from disk.
    if (!enableCache)
        clearResources();
}

void WebViewData::addCallback(const juce::String& name, const std::function<juce::var(const juce::var&)>& f)
{
    for (auto* c : callbacks)
    {
        if (c->name == name)
        {
            // Replaced inside the existing item, so each name has one entry and pointers to the
            // item stay valid.
            c->function = f;
            return;
        }
    }

    callbacks.add(new CallbackItem{name, f});
}

void WebViewData::addResource(const juce::String& path, const juce::String& mimeType, const juce::String& text)
{
    // A duplicate is reported but still stored.
    if (resourceByPath.find(path) != resourceByPath.end())
        reportError("Duplicate WebView resource: " + path);

    auto* r = storeResource(new Resource{path, mimeType, {}});

    // one byte per character
    for (auto t = text.getCharPointer(); !t.isEmpty(); ++t)
        r->data.push_back((std::uint8_t)*t);
}

void WebViewData::addImageResource(const juce::String& path, const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;

    // An invalid image is stored with no bytes, so a request for its path is still found, with
    // empty data.
    if (image.isValid())
        png.writeImageToStream(image, out);

    auto* r = storeResource(new Resource{path, {}, {}});
    const auto* bytes = static_cast<const std::uint8_t*>(out.getData());
    r->data.assign(bytes, bytes + out.getDataSize());
}

juce::String WebViewData::getMimeType(const juce::File& f)
{
    // The extension loses its dot and upper case: "a.JPG" gives "image/jpg" and "main.js" gives
    // "text/javascript".
    auto ext = f.getFileExtension().fromFirstOccurrenceOf(".", false, false).toLowerCase();
    const juce::String kind = isImageExtension(ext) ? "image/" : "text/";

    if (ext == "js")
        ext = "javascript";

    return kind + ext;
}

std::optional<juce::File> WebViewData::getFileInRoot(const juce::String& relativePath) const
{
    if (rootDirectory == juce::File() || !isContainedPath(relativePath))
        return std::nullopt;

    const auto f = Platform::getChildFile(rootDirectory, relativePath);

    // links may point out of the folder: compare the resolved paths
    std::error_code ec;
    // The weak form also accepts a path whose last parts don't exist yet, which
    // writeResourcesToRootDirectory() needs for new files.
    const auto base = std::filesystem::weakly_canonical(rootDirectory.getFullPathName().toStdString(), ec);
    const auto target = std::filesystem::weakly_canonical(f.getFullPathName().toStdString(), ec);

    if (ec)
        return std::nullopt;

    const auto rel = target.lexically_relative(base);

    // With a base of /p/web, /p/web/a.js gives "a.js" and passes, while a link that resolves to
    // /p/x gives "../x" and is refused. An empty result means the two paths have no common root.
    if (rel.empty() || *rel.begin() == "..")
        return std::nullopt;

    return f;
}

// Gives nullopt only for an empty key in folder mode. A missing or refused file is reported and
// answered with an empty type and no bytes.
std::optional<std::pair<juce::String, std::vector<std::uint8_t>>>
WebViewData::fetchResource(const juce::String& requestPath)
{
    // The query is cut off, so "/app.js?v=2" and "/app.js" share one stored resource.
    const auto key = requestPath == "/" ? indexFile : requestPath.upToFirstOccurrenceOf("?", false, false);

    // Comes before the disk lookup, so a cached file that changes on disk is served in its old
    // form until the resources are cleared.
    if (const auto found = resourceByPath.find(key); found != resourceByPath.end())
        return std::make_pair(found->second->mimeType, found->second->data);

    if (serverMode == ServerMode::RootDirectory && key.isEmpty())
        return std::nullopt;

    // a request path starts at the root; anything else names no file of it
    // (and costs no look at the file system)
    if (serverMode == ServerMode::RootDirectory && key.startsWithChar('/'))
    {
        // The leading slash is removed because getFileInRoot() refuses absolute paths.
        const auto file = getFileInRoot(key.substring(1));

        if (!file.has_value())
        {
            reportError("WebView Resource path outside the root directory: " + key);
            return std::make_pair(juce::String(), std::vector<std::uint8_t>());
        }

        if (file->existsAsFile())
        {
            juce::MemoryBlock mb;
            file->loadFileAsData(mb);
            const auto* bytes = static_cast<const std::uint8_t*>(mb.getData());
            Resource r{key, getMimeType(*file), std::vector<std::uint8_t>(bytes, bytes + mb.getSize())};
            // Copied before r is moved into the cache below, which would leave nothing to return.
            auto answer = std::make_pair(r.mimeType, r.data);

            if (enableCache)
                storeResource(new Resource(std::move(r)));

            return answer;
        }
    }

    reportError("WebView Resource for " + key + " not found");
    return std::make_pair(juce::String(), std::vector<std::uint8_t>());
}

juce::String WebViewData::getArgumentText(const juce::var& args)
{
    if (args.isArray() || args.getDynamicObject() != nullptr)
        return juce::JSON::toString(args, false, 15);

    if (args.isString())
    {
        auto s = args.toString();

        // a string already in quotes keeps one pair
        if (s.length() >= 2 && s.startsWithChar('"') && s.endsWithChar('"'))
            s = s.substring(1, s.length() - 1);

        // Writing it as JSON escapes quotes and line breaks, so the text can't end the literal
        // early in the page's code.
        return juce::JSON::toString(juce::var(s));
    }

    // Numbers become digits, a bool 1 or 0, and a void value empty text, which makes call()
    // produce a call without arguments.
    return args.toString();
}

bool WebViewData::isCallableName(const juce::String& name)
{
    if (name.isEmpty())
        return false;

    auto parts = juce::StringArray::fromTokens(name, ".", "");

    for (const auto& part : parts)
    {
        // An empty part comes from a doubled or outer dot: "app.onLoad" passes, "app..x" and ".x"
        // don't.
        if (part.isEmpty() || juce::CharacterFunctions::isDigit(part[0]))
            return false;

        for (int i = 0; i < part.length(); ++i)
        {
            const auto c = part[i];

            // The limit to ASCII comes first because isLetterOrDigit() also accepts letters of
            // other alphabets.
            if (c > 127 || !(juce::CharacterFunctions::isLetterOrDigit(c) || c == '_' || c == '$'))
                return false;
        }
    }

    return true;
}

void WebViewData::call(const juce::String& functionName, const juce::var& args)
{
    // the name goes into page code as it stands, so only plain names are called
    if (!isCallableName(functionName))
    {
        reportError("WebView: " + functionName + " is no function name");
        return;
    }

    // The name doubles as the identifier, so of several calls to one function only the last is
    // remembered.
    evaluate(functionName, functionName + "(" + getArgumentText(args) + ");");
}

void WebViewData::evaluate(const juce::String& identifier, const juce::String& code)
{
    if (usePersistentCalls)
    {
        // Replacing in place keeps the order in which identifiers were first used. The code is
        // recorded even when no view is registered.
        auto it = std::find_if(persistentCalls.begin(), persistentCalls.end(),
                               [&](const auto& e) { return e.first.equalsIgnoreCase(identifier); });

        if (it != persistentCalls.end())
            it->second = code;
        else
            persistentCalls.emplace_back(identifier, code);
    }

    // a copy, as running a script may register or remove views
    auto views = registeredViews;

    for (auto& v : views)
    {
        // A view that was destroyed reads as null here, fails the cast and is skipped.
        if (auto* w = dynamic_cast<WebViewWrapper*>(v.get()))
            w->runJavascript(code);
    }
}

void WebViewData::reset(bool clearLocation)
{
    if (enableCache)
        return;

    clearResources();
    callbacks.clear();
    persistentCalls.clear();

    // The project root and the registered views are kept either way.
    if (clearLocation)
    {
        indexFile = {};
        rootDirectory = juce::File();
        storedRelativePath = {};
        restoredRoot = juce::File();
        serverMode = ServerMode::None;
    }
}

juce::ValueTree WebViewData::exportAsValueTree() const
{
    // Files served without caching aren't stored and would be absent from the export; it still
    // goes on with what there is.
    if (!enableCache)
        reportError("You must not disable the caching when exporting the WebView resources");

    // the stored path read last is kept while the root is none or still the
    // one it gave: a path refused (or not applied) on restore, or one the
    // platform spells another way (a backslash), is saved as it was
    const auto relativePath = rootDirectory == juce::File() || rootDirectory == restoredRoot
                                  ? storedRelativePath
                                  : rootDirectory.getRelativePathFrom(projectRoot).replaceCharacter('\\', '/');

    juce::ValueTree v("WebViewResources");
    v.setProperty("RelativePath", relativePath, nullptr);
    v.setProperty("IndexFile", indexFile, nullptr);

    for (auto* r : resources)
    {
        juce::ValueTree c("Resource");
        c.setProperty("path", r->path, nullptr);
        c.setProperty("mime-type", r->mimeType, nullptr);
        c.setProperty("data", juce::var(juce::MemoryBlock(r->data.data(), r->data.size())), nullptr);
        v.appendChild(c, nullptr);
    }

    return v;
}

void WebViewData::restoreFromValueTree(const juce::ValueTree& v)
{
    if (!v.hasType("WebViewResources"))
        return;

    serverMode = ServerMode::EmbeddedResources;
    // Caching on also makes reset() do nothing, so the restored resources survive it.
    enableCache = true;

    const auto relativePath = v.getProperty("RelativePath", "").toString();
    storedRelativePath = relativePath;

    // Without an existing project folder the root stays as it was, but the path read is still
    // remembered for the next export.
    if (projectRoot.isDirectory())
    {
        if (isContainedPath(relativePath))
        {
            rootDirectory = Platform::getChildFile(projectRoot, relativePath);
            restoredRoot = rootDirectory;
        }
        else
        {
            rootDirectory = juce::File();
            restoredRoot = juce::File();
            reportError("WebView root outside the project folder: " + relativePath);
        }
    }

    indexFile = v.getProperty("IndexFile", "/").toString();

    for (const auto& c : v)
    {
        if (!c.hasType("Resource"))
            continue;

        // Resources are added to those already present; for a path that exists already, the
        // earlier one keeps being served.
        auto* r = storeResource(new Resource{c["path"].toString(), c["mime-type"].toString(), {}});

        if (auto* mb = c["data"].getBinaryData())
        {
            const auto* bytes = static_cast<const std::uint8_t*>(mb->getData());
            r->data.assign(bytes, bytes + mb->getSize());
        }
    }
}

bool WebViewData::writeResourcesToRootDirectory()
{
    if (serverMode != ServerMode::EmbeddedResources || !projectRoot.isDirectory() || rootDirectory == juce::File())
        return false;

    rootDirectory.createDirectory();
    bool ok = true;

    for (auto* r : resources)
    {
        auto path = r->path;

        // Turns "./a.js" into "/a.js" and then, in the next step, into the relative "a.js".
        if (path.startsWithChar('.'))
            path = path.substring(1);

        if (path.startsWithChar('/'))
            path = path.substring(1);

        const auto file = getFileInRoot(path);

        // An empty path would name the root folder itself. A refused resource makes the result
        // false, but the rest are still written.
        if (!file.has_value() || path.isEmpty())
        {
            reportError("WebView Resource path outside the root directory: " + r->path);
            ok = false;
            continue;
        }

        file->getParentDirectory().createDirectory();
        juce::FileOutputStream out(*file, 16384);

        // The stream opens an existing file at its end, so without going back and truncating, the
        // new bytes would follow the old content.
        if (!out.openedOk() || !out.setPosition(0) || !out.truncate().wasOk())
        {
            ok = false;
            continue;
        }

        out.write(r->data.data(), r->data.size());
        // Writes are buffered, so an error may show in the status only after the flush.
        out.flush();
        ok = ok && out.getStatus().wasOk();
    }

    return ok;
}

bool WebViewData::canEmbedResources() const
{
    // The root must lie below the project folder; the project folder itself doesn't count as its
    // own child.
    return rootDirectory.isAChildOf(projectRoot) && enableCache;
}

void WebViewData::registerWebView(juce::Component* c)
{
    // A second entry would make evaluate() run each script twice in the same view.
    for (auto& v : registeredViews)
        if (v.get() == c)
            return;

    registeredViews.add(c);
}

void WebViewData::deregisterWebView(juce::Component* c)
{
    for (int i = registeredViews.size(); --i >= 0;)
        if (registeredViews.getReference(i).get() == c)
            registeredViews.remove(i);
}

} // namespace runa
