#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>

namespace juce
{
class File;
class String;
class StringArray;
} // namespace juce

namespace runa
{

/** The one place that answers what the framework takes from the operating
    system beyond JUCE: special folders, the user name, UTF-8 file opening,
    registry reads and the rules of link files and drive paths. */
class Platform
{
public:
    enum class SpecialFolder
    {
        UserApplicationData,   ///< per-user (roaming) application data
        CommonApplicationData, ///< application data shared by all users
        UserDocuments,
        UserDesktop,
        ProgramFiles, ///< where installed content lives (user-writable here)
        Temporary,
        SystemLibraries ///< where the system's shared libraries live
    };

    /** The folder of a kind; not created. */
    static juce::File getSpecialFolder(SpecialFolder folder);

    /** Points the desktop folder elsewhere (tests use a temporary one); an
        empty file restores the system's. */
    static void setDesktopFolderOverride(const juce::File& folder);

    /** The logon name of the current user. */
    static juce::String getUserName();

    /** Opens a file whose path is UTF-8 text; mode as for fopen. Returns null
        when the file cannot be opened. */
    static std::FILE* openFileUtf8(const char* utf8Path, const char* mode);

    /** A string value of the system registry, or an empty string when there
        is none. This system has no registry, so every read finds nothing. */
    static juce::String readRegistryString(const juce::String& keyPath, const juce::String& valueName);

    /** The file name of the link files that redirect a folder. */
    static const char* getLinkFileName() noexcept { return "LinkWindows"; }

    /** True for text like "C:\Samples": a letter drive, colon and backslash. */
    static bool isDrivePath(const juce::String& path);

    /** True when the text names an absolute location on any platform the
        stored data may come from: a drive path or a path starting with '/'.
        Text starting with '{' (a wildcard reference) or '~' is never
        absolute: stored data never means the home folder. */
    static bool isAbsolutePath(const juce::String& path);

    /** The path with each run of separators made one, "." steps dropped and
        each ".." step taken back with the step before it (a leading ".." of
        a relative path, and one at the root, stay), in one pass: the
        toolkit folds separators by replacing "//" again and again and drops
        steps one at a time, at a cost of the square of the path's length.
        getAbsoluteFile and getChildFile fold their paths so. */
    static juce::String foldPath(const juce::String& path);

    /** The file a path starting with '/' names; an empty File for any other
        text (relative, a drive path, or starting with '~'). */
    static juce::File getAbsoluteFile(const juce::String& path);

    /** The file a relative path names below a folder, a leading '~' read as
        an ordinary name. An absolute path still names itself. */
    static juce::File getChildFile(const juce::File& folder, const juce::String& relativePath);

    /** True when a level of the file below the folder is a symbolic link:
        each level that exists is asked once, walking down from the folder,
        so a deep path costs as many steps as it has levels. False for a
        file that is not below the folder. */
    static bool hasLinkBelow(const juce::File& folder, const juce::File& file);

    /** True when the file's path lies below the folder's, read from the two
        paths' text (a walk up through the parents would cost the square of a
        deep path's length). The folder itself is not below itself. */
    static bool isBelow(const juce::File& file, const juce::File& folder);

    /** Makes the folder and its missing levels, each one made and opened in
        the level above through its descriptor, so a deep folder costs as
        many steps as it has levels (the toolkit asks each level by its whole
        path, walked again from the root). False when a level cannot be made
        or is not a folder. */
    static bool createFolder(const juce::File& folder);

    /** Writes what was written to the file system that holds the file or
        folder to its disk, in one call for all of it; false when that fails. */
    static bool syncFileSystemOf(const juce::File& fileOrFolder);

    /** True for a name that stays a single entry of the folder it is used
        in: not empty, at most 255 characters, no separator, drive colon or
        control character, no leading '~', not all dots and spaces. */
    static bool isPlainFileName(const juce::String& name);

    /** Shows the file in the desktop's file manager: a folder is opened, any
        other file's parent folder (when it exists). Returns false when there
        is no folder to open or the file manager could not be started. */
    static bool revealToUser(const juce::File& file);

    /** Opens an http or https address in the desktop's browser, the address
        given as a single argument (never through a shell). False for another
        address or when no opener could be started. */
    static bool openUrl(const juce::String& address);

    /** Starts an executable file with the arguments, each passed as it is,
        or opens any other existing file with the desktop's default
        application. No shell sees the path or the arguments, and the program
        inherits none of the host's open files. False when nothing exists at
        the path or nothing could be started. */
    static bool startProgramOrOpen(const juce::File& file, const juce::StringArray& arguments);

    /** The program a name gives: a path (with a separator) as it is, a plain
        name the first match in PATH; empty unless it is an executable file. */
    static juce::String findExecutable(const juce::String& name);

    /** Replaces what revealToUser() does (tests record the call instead of
        starting a program); an empty function restores the real behaviour.
        The handler's result is returned by revealToUser(). */
    using RevealHandler = std::function<bool(const juce::File&)>;
    static void setRevealHandler(RevealHandler handler);

    /** Replaces what openUrl() and startProgramOrOpen() start: the handler
        gets the address or the file's full path and the arguments, and its
        result is returned. An empty function restores the real behaviour. */
    using OpenHandler = std::function<bool(const juce::String&, const juce::StringArray&)>;
    static void setOpenHandler(OpenHandler handler);

    /** The operating systems as the dialog assets number them. */
    enum class OperatingSystem
    {
        Windows = 1,
        MacOS = 2,
        Linux = 3
    };

    /** The running system (Linux), unless a test set another one. */
    static OperatingSystem getOperatingSystem();
    static void setOperatingSystemForTesting(OperatingSystem os);

    /** The font file the system's font configuration gives for a family and
        style, or an empty file when it has none. */
    static juce::File findFontFile(const juce::String& family, const juce::String& style);

    /** The font file of a system face that has the character: the first the
        font configuration sorts after the family (in bold or not) whose
        characters hold it; an empty file when none does. The sorted list is
        made once per family and weight and kept for the process. Any thread. */
    static juce::File findFontFileForCharacter(std::uint32_t character, const juce::String& family, bool bold);

    /** Keeps the window system's libraries loaded until the process ends.
        JUCE opens them with its first window system and closes them with its
        last, so a host that makes instances one after another (a scan's, then
        the real one) would load and relocate them each time. Libraries that
        are missing are skipped. Any thread; the work is done once. */
    static void keepWindowSystemLibrariesLoaded();
};

} // namespace runa
