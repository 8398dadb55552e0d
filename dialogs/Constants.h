#pragma once

#include "dialogs/Dialog.h"

namespace runa::multipage::factory
{

/** An invisible element that fills the global state with values when its
    page is initialised. */
class Constants : public Dialog::PageBase
{
public:
    Constants(Dialog& d, int width, const juce::var& obj);

    /** Only loads the constants (the page base steps are not run). */
    void postInit() override { loadConstants(); }

    juce::Result checkGlobalState(const juce::var&) override { return juce::Result::ok(); }
    void paint(juce::Graphics& g) override;

    virtual juce::String getDescription() const = 0;
    virtual void loadConstants() = 0;

    /** Logs the value and sets it in the global state (no undo step). */
    void setConstant(const juce::Identifier& name, const juce::var& value);
};

/** "vstDirectory", "vst3Directory" and "aaxDirectory". */
class PluginDirectories : public Constants
{
public:
    PluginDirectories(Dialog& d, int width, const juce::var& obj) : Constants(d, width, obj) {}

    juce::String getDescription() const override { return "Plugin Directories"; }
    void loadConstants() override;
};

/** The flags and names of the running system. */
class OperatingSystem : public Constants
{
public:
    OperatingSystem(Dialog& d, int width, const juce::var& obj) : Constants(d, width, obj) {}

    juce::String getDescription() const override { return "Operating System"; }
    void loadConstants() override;
};

/** Makes the state write its log to "Filename". */
class FileLogger : public Constants
{
public:
    FileLogger(Dialog& d, int width, const juce::var& obj) : Constants(d, width, obj) {}

    juce::String getDescription() const override { return "FileLogger"; }
    void loadConstants() override;
};

/** The sorted, visible children of a folder as the element's value. */
class DirectoryScanner : public Constants
{
public:
    DirectoryScanner(Dialog& d, int width, const juce::var& obj) : Constants(d, width, obj) {}

    juce::String getDescription() const override { return "Directory Scanner"; }
    void loadConstants() override;
};

/** "company", "product" and "version" of the dialog's properties. */
class ProjectInfo : public Constants
{
public:
    ProjectInfo(Dialog& d, int width, const juce::var& obj) : Constants(d, width, obj) {}

    juce::String getDescription() const override { return "Project Info"; }
    void loadConstants() override;
};

/** Values kept in a JSON or XML file of the product's application data
    between runs: loaded with the page, saved when it is submitted. */
class PersistentSettings : public Constants
{
public:
    PersistentSettings(Dialog& d, int width, const juce::var& obj) : Constants(d, width, obj) {}

    juce::String getDescription() const override { return "PersistentSettings"; }
    void loadConstants() override;
    juce::Result checkGlobalState(const juce::var&) override;

    /** The settings file, or none without a usable company, project or name. */
    juce::File getSettingsFile() const;

private:
    juce::NamedValueSet defaultValues, values;
};

} // namespace runa::multipage::factory
