/*
 * Answers questions about folders, paths, programs and fonts for Linux, and starts other programs.
 * Path functions work on the text alone or walk folder descriptors one level at a time. Launching
 * looks a program up in PATH and hands it to startDetached(), unless an installed handler takes
 * the call instead. The desktop override, the two handlers and the sorted fonts are function-local
 * statics used under mutexes; the reported operating system is an atomic.
 */
#include "core/platform/Platform.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace runa
{

namespace
{
// A function-local static is built on first use, so the lock and the folder below are ready even
// for a call made during static initialisation.
std::mutex& getDesktopOverrideLock()
{
    static std::mutex lock;
    return lock;
}

juce::File& getDesktopOverride()
{
    static juce::File folder;
    return folder;
}
} // namespace

void Platform::setDesktopFolderOverride(const juce::File& folder)
{
    std::lock_guard<std::mutex> sl(getDesktopOverrideLock());
    getDesktopOverride() = folder;
}

juce::File Platform::getSpecialFolder(SpecialFolder folder)
{
    if (folder == SpecialFolder::UserDesktop)
    {
        std::lock_guard<std::mutex> sl(getDesktopOverrideLock());

        // An empty file means no override, so setting one brings the real desktop back. The
        // returned copy is made before the lock is released.
        if (getDesktopOverride() != juce::File())
            return getDesktopOverride();
    }

    using F = juce::File;

    switch (folder)
    {
    case SpecialFolder::UserApplicationData:
        return F::getSpecialLocation(F::userApplicationDataDirectory);
    case SpecialFolder::CommonApplicationData:
        return F::getSpecialLocation(F::commonApplicationDataDirectory);
    case SpecialFolder::UserDocuments:
        return F::getSpecialLocation(F::userDocumentsDirectory);
    case SpecialFolder::UserDesktop:
        return F::getSpecialLocation(F::userDesktopDirectory);
    case SpecialFolder::ProgramFiles:
    {
        // Installed content goes where the user can write it: XDG's data home.
        auto xdg = juce::SystemStats::getEnvironmentVariable("XDG_DATA_HOME", {});

        // An unset or relative value is passed over in favour of ~/.local/share.
        if (F::isAbsolutePath(xdg))
            return F(xdg);

        return F::getSpecialLocation(F::userHomeDirectory).getChildFile(".local/share");
    }
    case SpecialFolder::Temporary:
        return F::getSpecialLocation(F::tempDirectory);
    case SpecialFolder::SystemLibraries:
        return F("/usr/lib");
    }

    // A value without a case above ends here as an empty file.
    return {};
}

juce::String Platform::getUserName()
{
    return juce::SystemStats::getLogonName();
}

std::FILE* Platform::openFileUtf8(const char* utf8Path, const char* mode)
{
    if (utf8Path == nullptr || mode == nullptr)
        return nullptr;

    // POSIX paths are bytes; UTF-8 passes through unchanged. A folder is not
    // a file here, as on Windows (fopen would open it and fail every read).
    struct stat info;
    // A path that does not exist passes this test, so a writing mode can still create the file.
    if (::stat(utf8Path, &info) == 0 && S_ISDIR(info.st_mode))
        return nullptr;

    return std::fopen(utf8Path, mode);
}

juce::String Platform::readRegistryString(const juce::String&, const juce::String&)
{
    // Linux has no registry, so any key reads as empty.
    return {};
}

bool Platform::isDrivePath(const juce::String& path)
{
    // "C:\" and "C:\x" pass, "C:" and "C:/x" do not. The length is tested before the characters
    // are looked at.
    return path.length() >= 3 && juce::CharacterFunctions::isLetter(path[0]) && path[1] == ':' && path[2] == '\\';
}

bool Platform::isAbsolutePath(const juce::String& path)
{
    // This has to come first: "{:\x" would otherwise pass the drive test below.
    if (path.startsWithChar('{'))
        return false;

    // The forms of both systems count: "C:\a" has ":\" after its first character, and "/a" starts
    // with a slash.
    return path.substring(1).startsWith(":\\") || path.startsWithChar('/');
}

namespace
{
std::atomic<int> operatingSystem{static_cast<int>(Platform::OperatingSystem::Linux)};
}

Platform::OperatingSystem Platform::getOperatingSystem()
{
    return static_cast<OperatingSystem>(operatingSystem.load());
}

void Platform::setOperatingSystemForTesting(OperatingSystem os)
{
    operatingSystem.store(static_cast<int>(os));
}

juce::File Platform::getAbsoluteFile(const juce::String& path)
{
    if (!path.startsWithChar('/'))
        return {};

    // The toolkit drops ".." steps past the root together with the root and
    // then reads what is left against the working folder ("/a/../../b" is
    // "./b"), or as a user's home ("~name"): such a path is no file. Folded,
    // it is one whose first step is "..".
    const auto folded = foldPath(path);

    // "/a/../b" folds to "/b" and goes on, while "/a/../../b" folds to "/../b" and is refused.
    if (folded == "/.." || folded.startsWith("/../"))
        return {};

    return juce::File(folded);
}

juce::File Platform::getChildFile(const juce::File& folder, const juce::String& relativePath)
{
    // JUCE reads "~name" as the home folder of a user.
    const auto folded = foldPath(relativePath);
    // With "./" in front, "~x" is an ordinary name inside the folder. Leading ".." steps survive
    // the folding, so isBelow() is the way to ask whether the result stayed inside.
    return folder.getChildFile(folded.startsWithChar('~') ? "./" + folded : folded);
}

// Walks from the folder down to the file and stops at the first symbolic link. The folder itself
// and the levels above it are not examined, but a link as the very last step counts.
bool Platform::hasLinkBelow(const juce::File& folder, const juce::File& file)
{
    const std::string base = folder.getFullPathName().toStdString();
    const std::string path = file.getFullPathName().toStdString();

    if (!isBelow(file, folder))
        return false;

    // Each level is looked up in the one above through its descriptor, not
    // by its whole path, which the system would walk again from the root.
    int dir = ::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);

    if (dir < 0)
        return false;

    bool link = false;
    // isBelow() has shown that path begins with base, so the walk starts right behind it: for "/a"
    // and "/a/b/c" it looks at "b" and then "c".
    std::size_t start = base.size();

    while (start < path.size())
    {
        while (start < path.size() && path[start] == '/')
            ++start;

        // For the last name find gives npos, the largest value, which min turns into the length of
        // the path.
        const auto end = std::min(path.find('/', start), path.size());

        if (end == start)
            break;

        const std::string name = path.substr(start, end - start);
        struct stat info;

        if (::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            break; // below a level that does not exist there is nothing to ask

        if (S_ISLNK(info.st_mode))
        {
            link = true;
            break;
        }

        // A plain file or the last name has no further level to enter.
        if (!S_ISDIR(info.st_mode) || end == path.size())
            break;

        // The next level is opened through its parent's descriptor, so the parent can be closed
        // only afterwards. Between steps just one descriptor is open.
        const int next = ::openat(dir, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(dir);
        dir = next;

        if (dir < 0)
            break;

        start = end;
    }

    // dir is negative here when the next level could not be opened; its parent was closed already.
    if (dir >= 0)
        ::close(dir);

    return link;
}

bool Platform::isBelow(const juce::File& file, const juce::File& folder)
{
    auto base = folder.getFullPathName();

    if (base.isEmpty())
        return false;

    // The separator ends the folder's name: without it "/ab" would count as below "/a". The root
    // already ends with one and gets no second.
    if (!base.endsWithChar(juce::File::getSeparatorChar()))
        base << juce::File::getSeparatorChar();

    const auto path = file.getFullPathName();
    // A folder is not below itself, hence strictly longer. Only the texts are compared; links are
    // not resolved.
    return path.length() > base.length() &&
           (juce::File::areFileNamesCaseSensitive() ? path.startsWith(base) : path.startsWithIgnoreCase(base));
}

bool Platform::syncFileSystemOf(const juce::File& fileOrFolder)
{
    // syncfs accepts a descriptor of anything on the file system and writes all of that system
    // back, so one file or folder stands for the whole.
    const int fd = ::open(fileOrFolder.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

    if (fd < 0)
        return false;

    const bool synced = ::syncfs(fd) == 0;
    ::close(fd);
    return synced;
}

// Makes the missing levels from the root down, each through the descriptor of the one above. It
// also succeeds when the folder is already there; after a failure the levels made so far remain.
bool Platform::createFolder(const juce::File& folder)
{
    const std::string path = folder.getFullPathName().toStdString();

    if (path.empty() || path[0] != '/')
        return false;

    // a folder that is there costs one look
    struct stat info;

    // Something else under that name, such as a plain file, gives false here.
    if (::stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);

    int dir = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    std::size_t start = 0;

    while (dir >= 0)
    {
        while (start < path.size() && path[start] == '/')
            ++start;

        // No name is left, so dir now stands for the folder itself, and leaving the loop with it
        // open means success.
        if (start == path.size())
            break;

        const auto end = std::min(path.find('/', start), path.size());
        const std::string name = path.substr(start, end - start);

        // EEXIST is the usual answer for the upper levels and also covers another process making
        // the same folder meanwhile. Whether the name really is a folder shows at the open below,
        // where O_DIRECTORY refuses anything else. The process's umask still narrows the 0777.
        if (::mkdirat(dir, name.c_str(), 0777) != 0 && errno != EEXIST)
        {
            ::close(dir);
            return false;
        }

        // a link to a folder is followed, as the toolkit's folders are
        const int next = ::openat(dir, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(dir);
        dir = next;
        start = end;
    }

    if (dir < 0)
        return false;

    ::close(dir);
    return true;
}

// Drops empty and "." steps and lets ".." cancel the name before it: "/a/./b//../c" becomes
// "/a/c", and "a/.." becomes empty. The file system is not asked, so a link before ".." is treated
// like an ordinary folder. A trailing slash is lost.
juce::String Platform::foldPath(const juce::String& path)
{
    const auto utf8 = path.toStdString();
    const bool absolute = !utf8.empty() && utf8.front() == '/';
    // The steps are views into utf8, which has to stay alive and unchanged until they are joined
    // again.
    std::vector<std::string_view> steps;

    // With <= an empty text or a trailing slash gives one last empty step, which is skipped; start
    // then lies past the size and the loop ends.
    for (size_t start = 0; start <= utf8.size();)
    {
        auto end = utf8.find('/', start);

        if (end == std::string::npos)
            end = utf8.size();

        const std::string_view step(utf8.data() + start, end - start);
        start = end + 1;

        if (step.empty() || step == ".")
            continue;

        // A ".." with nothing to cancel is kept, so "../../x" stays as it is and getAbsoluteFile()
        // can recognise a path that climbs past the root.
        if (step == ".." && !steps.empty() && steps.back() != "..")
            steps.pop_back();
        else
            steps.push_back(step);
    }

    std::string folded = absolute ? "/" : "";
    folded.reserve(utf8.size());

    for (size_t i = 0; i < steps.size(); ++i)
    {
        if (i > 0)
            folded += '/';

        folded += steps[i];
    }

    return juce::String::fromUTF8(folded.data(), (int)folded.size());
}

bool Platform::isPlainFileName(const juce::String& name)
{
    if (name.isEmpty() || name.length() > 255 || name.trim().isEmpty())
        return false;

    // A separator or a drive colon would make the name a path, and JUCE reads a leading "~" as a
    // home folder.
    if (name.containsAnyOf("/\\:") || name.startsWithChar('~'))
        return false;

    // ".", ".." and names Windows would read as them
    if (name.containsOnly(". "))
        return false;

    // Goes by characters, not bytes, and refuses control characters, tabs and line breaks among
    // them.
    for (auto p = name.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c < 0x20 || c == 0x7f)
            return false;
    }

    return true;
}

namespace platform_detail
{

// This one lock serves both the reveal handler and the open handler.
std::mutex& getRevealLock()
{
    static std::mutex lock;
    return lock;
}

// Hands out a reference without locking, so the caller must hold getRevealLock() while using it.
Platform::RevealHandler& getRevealHandler()
{
    static Platform::RevealHandler handler;
    return handler;
}

// Getter and setter in one: a replacement is stored first, and either way the caller gets a copy
// it can call after the lock is released.
Platform::OpenHandler getOpenHandler(const Platform::OpenHandler* replacement = nullptr)
{
    static Platform::OpenHandler handler;
    std::lock_guard<std::mutex> sl(getRevealLock());

    if (replacement != nullptr)
        handler = *replacement;

    return handler;
}

/** The full path of a program found in PATH, or an empty string. */
std::string findProgramInPath(const char* name)
{
    // The fixed list is used only when PATH is not set.
    const auto path = juce::SystemStats::getEnvironmentVariable("PATH", "/usr/local/bin:/usr/bin:/bin");

    for (const auto& folder : juce::StringArray::fromTokens(path, ":", ""))
    {
        // Skipping empty and relative entries keeps the result independent of the working folder.
        if (!juce::File::isAbsolutePath(folder))
            continue;

        const auto candidate = juce::File(folder).getChildFile(name);

        // A file of that name without the right to execute does not end the search; a later folder
        // may hold a usable one.
        if (candidate.existsAsFile() && ::access(candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate.getFullPathName().toStdString();
    }

    return {};
}

/** Starts the program (the first argument) with the others, detached: a second fork leaves no
    child to reap. The arguments go to the program as they are; no shell
    sees them. Everything the children use is made before forking, since after a
    fork in a threaded process only async-signal-safe calls are allowed (so
    _Fork, which runs no atfork handlers). A close-on-exec pipe tells whether
    the program was started. */
bool startDetached(const std::vector<std::string>& arguments)
{
    // execve wants non-const pointers but does not write through them. They lead into arguments,
    // which the caller keeps alive during the call.
    std::vector<char*> argv;

    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));

    argv.push_back(nullptr);

    sigset_t emptyMask;
    sigemptyset(&emptyMask);

    // The parent closes its writing end, the middle child exits, and a successful exec closes the
    // last one, so the read further down then meets the end of the pipe.
    int errorPipe[2];

    if (::pipe2(errorPipe, O_CLOEXEC) != 0)
        return false;

    const pid_t child = ::_Fork();

    if (child < 0)
    {
        ::close(errorPipe[0]);
        ::close(errorPipe[1]);
        return false;
    }

    if (child == 0)
    {
        ::close(errorPipe[0]);
        ::setsid();

        // The middle child exits right after this, so the program is orphaned and is collected by
        // the system's reaper instead of the host.
        const pid_t grandChild = ::_Fork();

        if (grandChild == 0)
        {
            ::sigprocmask(SIG_SETMASK, &emptyMask, nullptr);

            // the host's open files (devices, sockets) stay out of the file manager
            ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);

            ::execve(argv[0], argv.data(), environ);

            // Saved at once, because the write may change errno itself.
            const int error = errno;
            [[maybe_unused]] const auto written = ::write(errorPipe[1], &error, sizeof(error));
            ::_exit(127);
        }

        ::_exit(grandChild < 0 ? 1 : 0);
    }

    ::close(errorPipe[1]);

    // Only the short-lived middle child is waited for, so a long-running program does not hold up
    // the caller here.
    int status = 0;
    bool reaped = false;

    while (!reaped)
    {
        if (::waitpid(child, &status, 0) == child)
            reaped = true;
        else if (errno != EINTR)
            break; // reaped elsewhere (SIGCHLD ignored): the pipe still tells
    }

    // A failed second fork leaves the pipe empty too, which would look like a started program; the
    // middle child's exit code 1 tells the two apart.
    const bool forked = !reaped || (WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // end of file: the program replaced the child; data: exec failed
    int execError = 0;
    // The read blocks until the exec has succeeded or its error has arrived, so the outcome is
    // known on return.
    ssize_t got = 0;

    do
        got = ::read(errorPipe[0], &execError, sizeof(execError));
    while (got < 0 && errno == EINTR);

    ::close(errorPipe[0]);
    return forked && got == 0;
}

} // namespace platform_detail

bool Platform::revealToUser(const juce::File& file)
{
    // Copied out so that the handler runs without the lock; one that called setRevealHandler()
    // under it would deadlock.
    RevealHandler handler;

    {
        std::lock_guard<std::mutex> sl(platform_detail::getRevealLock());
        handler = platform_detail::getRevealHandler();
    }

    // The handler comes before the checks, so it is also given empty and missing files.
    if (handler)
        return handler(file);

    if (file == juce::File())
        return false;

    // A missing file still opens its parent folder, provided that one exists.
    const auto folder = file.isDirectory() ? file : file.getParentDirectory();

    if (!folder.isDirectory())
        return false;

    const auto program = platform_detail::findProgramInPath("xdg-open");

    if (program.empty())
        return false;

    return platform_detail::startDetached({program, folder.getFullPathName().toStdString()});
}

bool Platform::openUrl(const juce::String& address)
{
    const juce::URL url(address);

    // xdg-open would pass another scheme to whatever program is registered for it, so only web
    // addresses go on.
    if (!url.isWellFormed() || !(url.getScheme() == "http" || url.getScheme() == "https"))
        return false;

    // Asked after the check, so a handler sees only http and https addresses. The true keeps the
    // query parameters in the text.
    if (auto handler = platform_detail::getOpenHandler())
        return handler(url.toString(true), {});

    const auto program = platform_detail::findProgramInPath("xdg-open");

    if (program.empty())
        return false;

    return platform_detail::startDetached({program, url.toString(true).toStdString()});
}

bool Platform::startProgramOrOpen(const juce::File& file, const juce::StringArray& arguments)
{
    if (!file.exists())
        return false;

    if (auto handler = platform_detail::getOpenHandler())
        return handler(file.getFullPathName(), arguments);

    const auto path = file.getFullPathName().toStdString();

    // The file test matters because folders usually carry the execute right as well, which there
    // means entering them.
    if (file.existsAsFile() && ::access(path.c_str(), X_OK) == 0)
    {
        std::vector<std::string> args{path};

        for (const auto& a : arguments)
            args.push_back(a.toStdString());

        return platform_detail::startDetached(args);
    }

    // Documents and folders go to the desktop's opener, and the arguments are not passed on.
    const auto program = platform_detail::findProgramInPath("xdg-open");

    if (program.empty())
        return false;

    return platform_detail::startDetached({program, path});
}

juce::String Platform::findExecutable(const juce::String& name)
{
    if (name.isEmpty())
        return {};

    // As in a shell, a name with a slash is a path, read against the working folder, and PATH is
    // not searched.
    if (name.containsChar('/'))
    {
        const auto f = juce::File::getCurrentWorkingDirectory().getChildFile(name);
        const auto path = f.getFullPathName();
        return f.existsAsFile() && ::access(path.toRawUTF8(), X_OK) == 0 ? path : juce::String();
    }

    return platform_detail::findProgramInPath(name.toRawUTF8());
}

void Platform::setOpenHandler(OpenHandler handler)
{
    // An empty handler brings the real launch back, since callers test their copy before using it.
    platform_detail::getOpenHandler(&handler);
}

void Platform::setRevealHandler(RevealHandler handler)
{
    std::lock_guard<std::mutex> sl(platform_detail::getRevealLock());
    platform_detail::getRevealHandler() = std::move(handler);
}

// Fontconfig answers with the closest match, so an unknown family can still give the file of
// another font. A result does not prove that the family is installed.
juce::File Platform::findFontFile(const juce::String& family, const juce::String& style)
{
    if (family.isEmpty() || !FcInit())
        return {};

    auto* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.toRawUTF8()));

    if (style.isNotEmpty())
        FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style.toRawUTF8()));

    // Both substitutions have to precede the match: the first applies the configured rules, the
    // second fills in properties the pattern leaves open.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    FcResult result = FcResultNoMatch;
    auto* match = FcFontMatch(nullptr, pattern, &result);
    juce::File file;
    FcChar8* path = nullptr;

    // path points into match, so it is copied into file before the pattern is destroyed.
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr)
        file = juce::File(juce::String::fromUTF8(reinterpret_cast<const char*>(path)));

    if (match != nullptr)
        FcPatternDestroy(match);

    FcPatternDestroy(pattern);
    return file.existsAsFile() ? file : juce::File();
}

namespace platform_fonts
{
/** The system's faces sorted after a family and weight, kept while the
    process runs. */
class SortedFaces
{
public:
    ~SortedFaces()
    {
        for (auto& [key, set] : sets)
            if (set != nullptr)
                FcFontSetDestroy(set);
    }

    // Returns the first face in sorted order that has the character. Sorting happens once for each
    // family and weight; later calls only search the kept set.
    juce::File find(std::uint32_t c, const juce::String& family, bool bold)
    {
        const std::lock_guard<std::mutex> sl(lock);
        const auto key = family.toStdString() + (bold ? "|bold" : "|regular");
        auto it = sets.find(key);

        // A failed sort is stored as null and not tried again; the loop below then does not run
        // and the result is empty.
        if (it == sets.end())
            it = sets.emplace(key, sort(family, bold)).first;

        auto* set = it->second;

        for (int i = 0; set != nullptr && i < set->nfont; ++i)
        {
            FcCharSet* characters = nullptr;
            FcChar8* path = nullptr;

            // The order matters: characters is set only once the first call matched. Both pointers
            // belong to the set and are not freed here.
            if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &characters) == FcResultMatch &&
                FcCharSetHasChar(characters, static_cast<FcChar32>(c)) &&
                FcPatternGetString(set->fonts[i], FC_FILE, 0, &path) == FcResultMatch && path != nullptr)
                return juce::File(juce::String::fromUTF8(reinterpret_cast<const char*>(path)));
        }

        return {};
    }

private:
    static FcFontSet* sort(const juce::String& family, bool bold)
    {
        if (!FcInit())
            return nullptr;

        auto* pattern = FcPatternCreate();

        // Without a family, the weight and the configured defaults decide the order.
        if (family.isNotEmpty())
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.toRawUTF8()));

        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);

        // trimmed: a face that adds no character to those before it is left out
        FcResult result = FcResultNoMatch;
        // The set now belongs to the caller and is kept in the map until the destructor frees it.
        auto* set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
        FcPatternDestroy(pattern);
        return set;
    }

    std::mutex lock;
    std::map<std::string, FcFontSet*> sets;
};
} // namespace platform_fonts

juce::File Platform::findFontFileForCharacter(std::uint32_t character, const juce::String& family, bool bold)
{
    // Shared by all calls, so the costly sorting is not repeated; the object locks itself.
    static platform_fonts::SortedFaces faces;
    const auto file = faces.find(character, family, bold);
    // The kept sets can outlast a font's removal from the disk, so the file is looked for on each
    // call.
    return file.existsAsFile() ? file : juce::File();
}

void Platform::keepWindowSystemLibrariesLoaded()
{
    // the names and flags JUCE's window system opens them with; the handles
    // are never closed
    static const bool held = []
    {
        // Each successful dlopen adds a reference, so a later dlclose elsewhere cannot unload the
        // library. One that is not installed gives null and is passed over.
        for (const auto* name : {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1",
                                 "libXrender.so.1", "libXrandr.so.2"})
            dlopen(name, RTLD_LOCAL | RTLD_NOW);

        return true;
    }();

    // The static's initialiser did the work, once however often this is called; its value has no
    // other use.
    juce::ignoreUnused(held);
}

} // namespace runa
