// The markdown help texts of the settings keys.

#include "resources/settings/RunaSettings.h"

namespace runa
{

namespace
{

// Turns a settings key into a markdown help text, using a table of string literals fixed at
// compile time. A request looks up the key's row by its text, then joins a heading and the row's
// lines into a new string; a key without a row gives an empty string. The code keeps no state
// between calls and has no set-up step, as the table is constant. The static_assert below the
// table holds the row count, so adding or removing a row means changing that number too. The
// constant here is the number of line slots in each row, and the longest row, "AAXCategoryFX",
// fills 17 of the 18.
constexpr int runaSettingsHelpMaxLines = 18;

/** One key and its help lines; unused line slots stay null. */
struct RunaSettingsHelpRow
{
    // Must spell the setting's identifier exactly, including upper and lower case, because the
    // lookup compares the whole text: "UseOpenGL" finds its row, "useOpenGL" would not. A misspelt
    // key still compiles and passes the row count check; the setting then just shows no help. The
    // rows are not sorted by key, so the lookup can't rely on their order.
    const char* key;
    // Filled from the front without gaps, because the first null slot ends the text and anything
    // after it would be dropped. A row with fewer strings than slots gets its remaining pointers
    // set to null by aggregate initialisation, while a 19th string would be a compile error until
    // the maximum is raised. Keep the comma between two strings: C++ joins neighbouring literals,
    // so without it two lines silently become one. Raising the maximum makes every row larger,
    // since each one stores all its slots, used or not.
    const char* lines[runaSettingsHelpMaxLines];
};

// clang-format off
constexpr RunaSettingsHelpRow runaSettingsHelpRows[] = {
    { "Name", {
        "The name of the project. This will be also the name of the plugin binaries" } },
    { "Version", {
        "The version number of the project. Try using semantic versioning (`1.0.0`) for this.  ",
        "The version number will be used to handle the user preset backward compatibility.",
        "> Be aware that some hosts (eg. Logic) are very picky when they detect different plugin binaries with the same version." } },
    { "BundleIdentifier", {
        "The bundle identifier that tells your plugin apart from every other plugin on macOS and iOS.  ",
        "It must have the form `com.myCompany.product` (only letters, digits and underscores between the dots)." } },
    { "PluginCode", {
        "A four character code that identifies the plugin in the host. It must start with an upper case letter followed by three lower case letters (eg. `Abcd`).",
        "> Give every plugin of your company its own code, otherwise a host might mistake one plugin for the other." } },
    { "EmbedAudioFiles", {
        "If enabled, the audio files of the project's `AudioFiles` folder are embedded into the plugin binary.  ",
        "If disabled, they are written into the pool data file `AudioResources.dat`, which you need to install next to the plugin." } },
    { "CompileWithPerfetto", {
        "Builds the exported plugin with Perfetto tracing, so you can record a trace of the audio, scripting and UI threads and inspect their timing in the Perfetto viewer.",
        "> Tracing adds some overhead, so use this only for profiling builds." } },
    { "CompileWithDebugSymbols", {
        "Writes debug symbols for the exported plugin, so that a crash report can be traced back to the line of C++ code where it happened.",
        "> The symbols are written next to the binary; don't ship them with the plugin." } },
    { "EmbedImageFiles", {
        "If enabled, the images of the project's `Images` folder are embedded into the plugin binary.  ",
        "If disabled, they are written into the pool data file `ImageResources.dat`, which you need to install next to the plugin." } },
    { "SupportFullDynamicsRLAC", {
        "Sets the default of the **Support Full Dynamics range** option when you encode your samples as RLAC monoliths.",
        "If enabled, the samples keep 24 bit so their full dynamic range is preserved; otherwise they are stored with 16 bit, which makes the monoliths smaller." } },
    { "AdditionalDspLibraries", {
        "A comma separated list of static DSP libraries that are linked into the exported plugin.",
        "> Every library must be built for each platform you export to." } },
    { "WindowsStaticLibFolder", {
        "The folder that holds the static libraries of the Windows build. The linker searches it for the libraries you list in **Additional Dsp Libraries**." } },
    { "OSXStaticLibs", {
        "Additional static libraries that are linked into the macOS build. Write the linker arguments separated by blanks." } },
    { "ExtraDefinitionsWindows", {
        "Additional preprocessor definitions for the Windows build, one `NAME=VALUE` pair per line.  ",
        "You can also separate the pairs with commas or semicolons." } },
    { "ExtraDefinitionsLinux", {
        "Additional preprocessor definitions for the Linux build, one `NAME=VALUE` pair per line." } },
    { "ExtraDefinitionsOSX", {
        "Additional preprocessor definitions for the macOS build, one `NAME=VALUE` pair per line." } },
    { "ExtraDefinitionsIOS", {
        "Additional preprocessor definitions for the iOS build, one `NAME=VALUE` pair per line." } },
    { "EmbedUserPresets", {
        "If enabled, the presets of the project's `UserPresets` folder are embedded into the plugin.",
        "They are installed as factory presets into the user preset folder when the plugin is loaded for the first time." } },
    { "OverwriteOldUserPresets", {
        "If enabled, a new version of the plugin replaces the factory presets that an older version has installed.",
        "> Changes that the user has saved into a factory preset will be lost, so use this with care." } },
    { "AppGroupID", {
        "The app group that lets the plugin and the standalone app share their data folder on macOS and iOS.  ",
        "It must have the form `group.myCompany.product`." } },
    { "ExpansionType", {
        "Sets the expansion type you want to use for this project. You can choose between:  \n",
        "- Disabled / no expansions (default)",
        "- Unencrypted file-based expansions (just creates a mini-project-folder inside the expansion)",
        "- Script-encrypted expansions",
        "- Full expansions that contain the entire instrument",
        "- Custom expansions that uses a custom C++ class",
        "> If you use a custom expansion, you will need to implement `ExpansionHandler::createCustomExpansion()` in your project's C++ code" } },
    { "EncryptionKey", {
        "The key used to encrypt and decrypt script-encrypted and full expansions.",
        "> Keep it private and never change it after you have released expansions: expansions encrypted with the old key can't be loaded anymore." } },
    { "LinkExpansionsToProject", {
        "If enabled, the expansion folder of the exported plugin (the `Expansions` folder inside the app data folder of your company and product) gets a link file that points to the expansion folder of this project.",
        "This way the compiled plugin loads the expansions you are working on without copying them. Disabling it removes the link again." } },
    { "IncludeLorisInFrontend", {
        "If enabled, the Loris library is included in the exported plugin, so the Loris functions of RunaScript (analysis and resynthesis of audio files) also work in the compiled plugin.",
        "> The Loris library must be available on your system when you export." } },
    { "RedirectSampleFolder", {
        "You can use another location for your sample files. This is useful if you have limited space on your hard drive and need to separate the samples.",
        "> RUNA will create a file called `LinkWindows` / `LinkOSX` in the samples folder that contains the link to the real folder." } },
    { "EnableGlobalPreprocessor", {
        "If enabled, the preprocessor runs over all RunaScript files of the project, so you can use `#if`, `#else` and `#endif` with the definitions of this project to include or leave out parts of your scripts." } },
    { "VST3Category", {
        "The category that the VST3 plugin reports to the host. Hosts use it to sort the plugin into their plugin browser." } },
    { "AAXCategoryFX", {
        "If you export an effect plugin, you can specify the category it will show up in ProTools here",
        "",
        "| ID | Description |",
        "| --- | --- |",
        "| `AAX_ePlugInCategory_EQ` | Equalisers |",
        "| `AAX_ePlugInCategory_Dynamics` | Compressors, limiters, expanders and gates |",
        "| `AAX_ePlugInCategory_PitchShift` | Pitch shifting and pitch correction |",
        "| `AAX_ePlugInCategory_Reverb` | Reverbs and room simulation |",
        "| `AAX_ePlugInCategory_Delay` | Delays and echoes |",
        "| `AAX_ePlugInCategory_Modulation` | Chorus, flanger, phaser and other modulation effects |",
        "| `AAX_ePlugInCategory_Harmonic` | Distortion, saturation and harmonic enhancers |",
        "| `AAX_ePlugInCategory_NoiseReduction` | Noise reduction and restoration |",
        "| `AAX_ePlugInCategory_Dither` | Dither and noise shaping |",
        "| `AAX_ePlugInCategory_SoundField` | Panners, stereo wideners and surround tools |",
        "| `AAX_EPlugInCategory_Effect` | Special effects that fit no other category |",
        "",
        "> This setting will have no effect for virtual instruments." } },
    { "SupportMonoFX", {
        "If enabled, the effect plugin also accepts a mono input, so it can be inserted on mono tracks." } },
    { "EnableMidiInputFX", {
        "If enabled, the effect plugin receives the MIDI input of the host, so it can react to notes and controller messages." } },
    { "EnableMidiOut", {
        "If enabled, the plugin sends the MIDI messages that it creates (eg. from a script or a MIDI player) to the host.",
        "> Not every host supports MIDI output of plugins." } },
    { "EnableSoundGeneratorsFX", {
        "If enabled, the sound generators of an effect plugin's module tree are rendered as well, so the effect can add generated signals to its input." } },
    { "ReadOnlyFactoryPresets", {
        "If enabled, the factory presets can't be overwritten, renamed or deleted by the user. Changes can still be saved as a new preset." } },
    { "WarnIfUndefinedParameters", {
        "If enabled, RunaScript prints a warning to the console whenever a function gets an undefined value as parameter.",
        "This helps you find typos and variables that were not set yet." } },
    { "VST3Support", {
        "If enabled, the project is also exported as VST3 plugin." } },
    { "UseRawFrontend", {
        "If enabled, the exported plugin uses a front end written in C++ instead of the scripted interface.",
        "> You need to supply that front end in your project's C++ code." } },
    { "ForceStereoOutput", {
        "If enabled, the plugin has exactly one stereo output, no matter how many channels the module tree uses internally. The host won't show the additional outputs." } },
    { "AdminPermissions", {
        "If enabled, the standalone application asks for administrator rights when it starts (Windows only).",
        "Use this only if the application has to write into protected system folders." } },
    { "UseGlobalAppDataFolderWindows", {
        "If enabled, the plugin keeps its app data folder in the application data folder shared by all users of the machine instead of the folder of the current user (Windows)." } },
    { "UseGlobalAppDataFolderMacOS", {
        "If enabled, the plugin keeps its app data folder in `/Library/Application Support` instead of the folder of the current user (macOS)." } },
    { "DefaultUserPreset", {
        "The user preset that is loaded when the plugin starts and whenever it is reset to its default state.  ",
        "Leave it empty to start with the state of the module tree." } },
    { "Company", {
        "The name of your company. It is shown as the vendor of the plugin and names the folder that holds the plugin's app data folder." } },
    { "CompanyCode", {
        "A four character code that identifies your company as the manufacturer of the plugin. Like the plugin code, it must start with an upper case letter followed by three lower case letters (eg. `Abcd`)." } },
    { "TeamDevelopmentID", {
        "Your Apple developer team ID. It is used to sign the macOS and iOS builds." } },
    { "VisualStudioVersion", {
        "The version of Visual Studio that compiles the exported projects on Windows." } },
    { "RunaPath", {
        "The folder of the RUNA source code on your computer. The exported projects are compiled against it.",
        "> The folder must contain the `ru_core` sub-folder." } },
    { "CustomNodePath", {
        "A folder with custom C++ nodes that you want to use in all your projects. The nodes it holds are compiled together with the nodes of the current project." } },
    { "DefaultProjectFolder", {
        "The folder that is offered first when you create or open a project.  ",
        "By default this is the folder `RUNA Projects` in your documents folder." } },
    { "UseIPP", {
        "If enabled, the exported plugin uses the Intel Performance Primitives for faster FFT and vector operations.",
        "> The IPP library must be installed on the machine that compiles the plugin." } },
    { "FaustPath", {
        "The folder where Faust is installed on your computer. RUNA looks there for the Faust compiler and its libraries when you work with Faust nodes." } },
    { "ExportSetup", {
        "Remembers whether the tools for exporting plugins (compiler, RUNA source code and SDKs) have been set up on this computer.",
        "Set it to `No` to go through the export setup again." } },
    { "FaustExternalEditor", {
        "If enabled, Faust files open in the program set as **External Editor Path** instead of the built-in code editor." } },
    { "EnableLoris", {
        "If enabled, RUNA loads the Loris library, which adds the analysis, manipulation and resynthesis of audio files to RunaScript." } },
    { "LegacyCPUSupport", {
        "If enabled, the exported plugin is compiled without the newer SIMD instruction sets (like AVX), so it also runs on older processors.",
        "> The plugin might be a little slower on modern machines." } },
    { "ShowWelcomeScreen", {
        "If enabled, RUNA shows the welcome screen with your recent projects when it starts." } },
    { "RebuildPoolFiles", {
        "If enabled, the pool data files of images, audio files, sample maps and MIDI files are written anew on every export.",
        "Disable it to reuse the existing files when only the code has changed." } },
    { "CodeFontSize", {
        "The font size of the code editors. A change applies to every open editor at once." } },
    { "EnableOptimizations", {
        "Enables the optimisations of the RunaScript compiler, such as evaluating constant expressions while compiling.",
        "> Changing this setting recompiles all scripts." } },
    { "EnableMousePositioning", {
        "If enabled, you can move and resize the UI components of the interface designer with the mouse.",
        "Disable it to avoid moving components by accident; the property editor and the keyboard still work." } },
    { "Support32BitMacOS", {
        "If enabled, the macOS build also contains the 32 bit architecture for old hosts. This makes the compilation take longer." } },
    { "EnableCallstack", {
        "If enabled, RunaScript keeps track of the functions that are running, so an error message shows the chain of calls that led to it.",
        "> This slows the script execution down a little." } },
    { "CompileTimeout", {
        "Sets the timeout for the compilation of a script in **seconds**. Whenever the compilation takes longer, it will abort and show a error message.",
        "This prevents hanging if you accidentally create endless loops like this:\n",
        "```javascript",
        "while(true)",
        " x++;",
        "```\n" } },
    { "SaveConnectedFilesOnCompile", {
        "If enabled, every external script file connected to a script processor is saved to disk when you compile that processor." } },
    { "UUID", {
        "The unique identifier of the expansion. It tells expansions apart even when they have the same name." } },
    { "Tags", {
        "Tags that describe the expansion. They are stored with the expansion's info, so your interface can use them, eg. to filter the expansions in a browser." } },
    { "Description", {
        "A short description of the project or the expansion.  ",
        "You can read it in RunaScript and show it in your interface (eg. on an about page or in an expansion browser)." } },
    { "GlobalScriptPath", {
        "There is a folder that can be used to store global script files like additional API functions or generic UI Component definitions.",
        "By default, this folder is stored in the application data folder, but you can choose to redirect it to another location, which may be useful if you want to put it under source control.",
        "You can include scripts that are stored in this location by using the `{GLOBAL_SCRIPT_FOLDER}` wildcard:\n",
        "```javascript",
        "// Includes 'File.js'",
        "include(\"{GLOBAL_SCRIPT_FOLDER}File.js\");",
        "```\n" } },
    { "EnableDebugMode", {
        "Starts the debug logger. While it runs, it records timing overruns, audio glitches, failed checks and parameter changes and writes them into a log file in the app data folder.",
        "> The logger stops recording after 200 errors until you start it again." } },
    { "UseOpenGL", {
        "If enabled, the interface is drawn with OpenGL, which can make the drawing faster on some systems.",
        "> Reopen the window (or restart RUNA) to apply this setting." } },
    { "GlobalSamplePath", {
        "A folder for samples that several projects share. A sample folder link that contains the `{GLOBAL_SAMPLE_FOLDER}` wildcard points to this folder." } },
    { "ExternalEditorPath", {
        "The program that opens files for editing outside RUNA, eg. your favourite text editor. Choose the program file itself, not its folder." } },
    { "EnableAutosave", {
        "The autosave function will store up to 5 archive files called `AutosaveXXX.rip` in the archive folder of the project.",
        "In a rare and almost never occuring event of a crash, this might be your saviour..." } },
    { "AutosaveInterval", {
        "The interval for the autosaver in minutes. This must be a number between `1` and `30`." } },
    { "GlobalRunaScaleFactor", {
        "This changes the global scale factor for all UI elements in RUNA. Beware that this might result in a few glitches under certain conditions so if you experience some UI funkiness, revert it back to 100%.",
        "> Note that this setting cannot be used in combination with the OpenGL renderer." } },
    { "AutoShowWorkspace", {
        "If enabled, a folded panel unfolds by itself whenever RUNA has to show it, eg. when you jump to a script editor or a workspace." } },
    { "AudioThreadGuardEnabled", {
        "If enabled, RUNA warns you whenever something that must never happen on the audio thread (like allocating memory or reading files) happens there.",
        "> This helps you find the cause of clicks and dropouts." } },
    { "EnableShaderLineNumbers", {
        "If enabled, the shader code is compiled with line directives, so the error messages of the OpenGL compiler point to the right line of your shader file.",
        "> Some graphics drivers don't support these directives; disable this if your shaders fail to compile." } },
    { "DocRepository", {
        "The folder of your local copy of the documentation repository. If it is set, the documentation is read from this folder instead of the built-in one, so you can edit it." } },
    { "RefreshOnStartup", {
        "If enabled, the documentation is read again from the documentation repository whenever RUNA starts." } },
    { "BufferSize", {
        "The buffer size of the audio device in samples. Smaller buffers lower the latency but need more CPU power." } },
    { "Device", {
        "The audio device that plays the output of RUNA." } },
    { "Driver", {
        "The audio driver type that talks to your audio hardware (eg. ASIO, CoreAudio or ALSA).",
        "> If the driver can't be opened, the default audio settings are loaded." } },
    { "Output", {
        "The pair of output channels of the audio device that RUNA plays on." } },
    { "Samplerate", {
        "The sample rate of the audio device. Only the rates the device supports are listed." } },
    { "MidiChannels", {
        "A list of all MIDI channels that should be processed. By default all channels are processed, but you might want to filter out some channels depending on your setup." } },
    { "MidiInput", {
        "The MIDI input devices that RUNA listens to. You can enable as many devices as you like." } },
    { "PlayOnRecompile", {
        "If enabled, the KOLT workbench plays its test signal through the node again every time you recompile the code." } },
};
// clang-format on

static_assert(sizeof(runaSettingsHelpRows) / sizeof(runaSettingsHelpRows[0]) == 86, "one row per key with a help text");

// Scans the table from the top and returns the matching row, or null when no row has this key, so
// the caller has to test the result. The pointer leads into the constant table, which lives as
// long as the program: nobody frees it and it can be kept. The cost grows with the position of the
// row. "Name" is found at the first comparison, while "PlayOnRecompile" or a key without help
// takes all 86, which is fine for showing help but not meant for a tight loop.
const RunaSettingsHelpRow* findRunaSettingsHelpRow(const juce::Identifier& key)
{
    // A default-constructed identifier has no text, and no row has a key without text, so the scan
    // could not find anything. Returning here gives the same null as an unknown key and saves the
    // 86 comparisons. Callers can therefore pass on an identifier that came back invalid from
    // another lookup, such as getCategoryForKey(), without checking it first.
    if (!key.isValid())
        return nullptr;

    // The reference matters: the address of the row is returned, so it must be the element in the
    // table. With a plain "auto row" the loop would copy each row and return the address of a
    // local that is gone after the return. The comparison is by text and not by pooled address, as
    // the snapshot's NameHash does it, because the keys here are plain literals that were never
    // put into the identifier pool. The first match wins, so a second row with the same key would
    // never be reached; the static_assert counts rows but does not detect duplicates.
    for (const auto& row : runaSettingsHelpRows)
        if (key.toString() == row.key)
            return &row;

    // A key without a help text is an ordinary case and not an error, so nothing is asserted or
    // logged here. The null makes getHelpMarkdown() skip both the heading and the lines.
    return nullptr;
}

} // namespace

// Works without a Data object, since it needs only the key and the constant table; no settings
// tree has to be loaded first, and the stored value of the setting has no influence on the text.
// The result is put together anew on each call and belongs to the caller. For "UseOpenGL", whose
// row has two lines, it consists of the heading, the sentence about drawing with OpenGL and the
// quoted note about reopening the window, each ended by a newline.
juce::String RunaSettings::Data::getHelpMarkdown(const juce::Identifier& key)
{
    // Starts empty and stays so when no row is found, which lets the single return at the end
    // serve both cases.
    juce::String s;

    // The row pointer exists only inside this block, so it can't be used without having passed the
    // null test.
    if (auto* row = findRunaSettingsHelpRow(key))
    {
        // The heading is written inside the block so that a key without help gives a truly empty
        // string and not a lone title. The title comes from the identifier through
        // makeReadableName(), so the rows hold only body text and must not repeat it. The newline
        // is needed because a markdown heading runs to the end of its line; without it the first
        // help line would become part of the title.
        s << "### " << makeReadableName(key) << "\n";

        // Walks over the slots by the size of the array and not by looking for a terminator, so a
        // row that uses all 18 slots, and so has no null at its end, would still stop at the right
        // place.
        for (auto* line : row->lines)
        {
            // Only a null pointer marks the end of a row. A string of length zero is not null and
            // would be written as a blank line, which markdown needs in places, for example to set
            // a table apart from the paragraph above it. Without this break the row "Name", with
            // one line in use, would go on through its 17 unused slots and add a newline for each
            // of them.
            if (line == nullptr)
                break;

            // Each string becomes a line of its own, which markdown relies on: "> " quotes, "- "
            // list items, table rows and code fences are recognised only at the start of a line.
            // The strings control their spacing on top of this. Two blanks at the end force a line
            // break inside a paragraph, and a "\n" inside a string adds a blank line. In
            // "CompileTimeout" the second string ends with "\n", so together with this newline a
            // blank line separates the sentence from the code block that follows.
            s << line << "\n";
        }
    }

    // An empty result means that the key has no row, and a caller can rely on that test, because a
    // row that was found adds at least its heading. A text that isn't empty always ends with a
    // newline, so other markdown can be appended to it directly.
    return s;
}

} // namespace runa
