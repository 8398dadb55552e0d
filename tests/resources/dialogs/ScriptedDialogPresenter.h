#pragma once

// Answers the dialog functions without a user: every modal step is recorded
// and answered from scripted values, on whichever thread it is asked.

#include "markdown/MarkdownRenderer.h"
#include "resources/dialogs/DialogUtilities.h"
#include "resources/dialogs/MessageWithIcon.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <vector>

namespace runa::test
{

/** Whether an X display can be opened the way the toolkit opens it (DISPLAY, else ":0.0"). Alert windows
    put themselves on the desktop when made, which ends the process without one. */
inline bool hasWindowDisplay()
{
    static const bool available = []
    {
        using OpenDisplay = void* (*)(const char*);
        using CloseDisplay = int (*)(void*);

        auto* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

        if (lib == nullptr)
            return false;

        auto openDisplay = reinterpret_cast<OpenDisplay>(dlsym(lib, "XOpenDisplay"));
        auto closeDisplay = reinterpret_cast<CloseDisplay>(dlsym(lib, "XCloseDisplay"));

        if (openDisplay == nullptr || closeDisplay == nullptr)
            return false;

        const char* name = std::getenv("DISPLAY");
        auto* display = openDisplay(name != nullptr && *name != 0 ? name : ":0.0");

        if (display == nullptr)
            return false;

        closeDisplay(display);
        return true;
    }();

    return available;
}

/** The reason given by tests that skip without a display. */
inline const char* noDisplayMessage()
{
    return "needs an X display for alert windows (run under xvfb-run)";
}

/** What an alert window looked like when it was run. */
struct ShownWindow
{
    juce::String title, bodyText;
    int iconType = -1;
    juce::StringArray buttons;
    bool onMessageThread = false;
};

struct ChooserCall
{
    DialogPresenter::ChooserKind kind;
    juce::String title, wildcard;
    juce::File start;
};

class ScriptedDialogPresenter : public DialogPresenter
{
public:
    ScriptedDialogPresenter() : previous(DialogPresenter::setCurrent(this)) {}
    ~ScriptedDialogPresenter() override { DialogPresenter::setCurrent(previous); }

    int runModal(IconAlertWindow& w) override
    {
        // what the window would show, without building it: that needs a display
        ShownWindow s;
        s.title = w.getTitle();
        s.bodyText = w.getBody().getRenderer().getText();
        s.iconType = w.getBody().getIconType();
        s.onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        s.buttons = w.getButtonTexts();

        windows.push_back(s);
        ++numWindows;

        if (onWindow)
            return onWindow(w);

        return answer;
    }

    juce::File chooseFile(ChooserKind kind, const juce::String& title, const juce::String& wildcard) override
    {
        choosers.push_back({kind, title, wildcard, {}});
        return nextChosenFile();
    }

    juce::File chooseFileIn(ChooserKind kind, const juce::String& title, const juce::File& start,
                            const juce::String& wildcard) override
    {
        choosers.push_back({kind, title, wildcard, start});
        return nextChosenFile();
    }

    bool askOkCancel(const juce::String& title, const juce::String& text) override
    {
        okCancelTitle = title;
        okCancelText = text;
        ++numOkCancel;
        return okCancelAnswer;
    }

    int showMenu(const juce::PopupMenu& menu, juce::Component* target) override
    {
        juce::StringArray items;

        for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
            if (!it.getItem().isSeparator)
                items.add(it.getItem().text);

        menus.push_back(items);
        menuTargets.push_back(target);

        if (onMenu)
            return onMenu(menu);

        return menuAnswer;
    }

    /** The text button of the window with that text, or null. */
    static juce::TextButton* findButton(juce::AlertWindow& window, const juce::String& text)
    {
        for (auto* child : window.getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*>(child))
                if (b->getButtonText() == text)
                    return b;

        return nullptr;
    }

    int answer = 1;
    std::function<int(IconAlertWindow&)> onWindow;
    std::vector<ShownWindow> windows;
    std::atomic<int> numWindows{0};

    /** Answers of the choosers in turn; once used up, chosenFile answers. */
    std::vector<juce::File> chosenFiles;
    juce::File chosenFile;
    std::vector<ChooserCall> choosers;

    int menuAnswer = 0;
    std::function<int(const juce::PopupMenu&)> onMenu;
    std::vector<juce::StringArray> menus;
    std::vector<juce::Component*> menuTargets;

    bool okCancelAnswer = true;
    int numOkCancel = 0;
    juce::String okCancelTitle, okCancelText;

private:
    juce::File nextChosenFile()
    {
        if (chosenFiles.empty())
            return chosenFile;

        const auto f = chosenFiles.front();
        chosenFiles.erase(chosenFiles.begin());
        return f;
    }

    DialogPresenter* previous = nullptr;
};

} // namespace runa::test
