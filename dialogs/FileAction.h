#pragma once

#include "dialogs/Action.h"

namespace runa::multipage::factory
{

/** The product's application-data folder: the user's application data +
    "Company" + "ProjectName"; none unless both are plain names. */
juce::File getProjectAppDataFolder(const Dialog& d);

/** Texts with "$name" replaced by the global state's values. */
juce::String resolveStateVariables(const Dialog& d, const juce::String& text);

/** Writes the state value under its ID (a text, an asset reference or
    variables) into the link file of the product's application data. */
class AppDataFileWriter : public ImmediateAction
{
public:
    AppDataFileWriter(Dialog& d, int width, const juce::var& obj);

    juce::String getDescription() const override;
    bool canBeDeactivated() const override { return false; }
    juce::Result performAction() override;
    void paint(juce::Graphics& g) override;

    const juce::File& getTargetFile() const noexcept { return targetFile; }

private:
    juce::File targetFile;
};

/** Stores a well-known folder plus a relative path in the state under its
    ID, unless a value is there already. */
class RelativeFileLoader : public ImmediateAction
{
public:
    /** The 18 "SpecialLocation" names. */
    static juce::StringArray getLocationNames();

    RelativeFileLoader(Dialog& d, int width, const juce::var& obj) : ImmediateAction(d, width, obj) {}

    juce::String getDescription() const override { return "FileLoader"; }
    bool canBeDeactivated() const override { return false; }
    juce::Result performAction() override;
};

/** One file operation: an existence test, delete, copy, move, load or write. */
class FileAction : public ImmediateAction
{
public:
    enum class ActionType
    {
        CheckIfExists = 0,
        DeleteFile,
        CopyFile,
        MoveFile,
        LoadAsString,
        LoadAsObject,
        WriteString,
        WriteObject,
        numActionTypes
    };

    static juce::StringArray getActionTypeNames();

    FileAction(Dialog& d, int width, const juce::var& obj) : ImmediateAction(d, width, obj) {}

    juce::String getDescription() const override { return "FileAction"; }
    juce::Result performAction() override;

    /** Whether deleting the folder would take a root, the home folder or a
        system folder with it. */
    static bool isProtectedFolder(const juce::File& f);
};

/** Opens a web address, reveals a folder or starts or opens a file. */
class Launch : public ImmediateAction
{
public:
    Launch(Dialog& d, int width, const juce::var& obj);

    juce::String getDescription() const override;
    juce::Result performAction() override;

private:
    juce::String target, arguments;
};

} // namespace runa::multipage::factory
