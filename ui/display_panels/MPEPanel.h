#pragma once

#include "core/gui/PathFactory.h"
#include "frontend/MidiControllerAutomationHandler.h"
#include "modules/core/Processor.h"
#include "ui/data/Plotter.h"
#include "ui/data/TableEditor.h"
#include "ui/floating_tiles/FloatingTileContent.h"
#include "ui/frontend/RuComboBox.h"
#include "ui/frontend/RuSlider.h"
#include "ui/laf/PopupLookAndFeel.h"
#include "ui/laf/RunaShapeButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace runa
{

class MPEModulator;

/** Switches the MPE mode and edits the MPE modulators that take part in it:
    one row per active modulator, an add row for the others, and the curve
    and plot of the row selected last. Everything it shows lives in the
    modulators and the controller's MPE data; their notices only set a flag
    that a 50 ms timer acts on. */
class MPEPanel : public FloatingTileContent,
                 public juce::Component,
                 public MidiControllerAutomationHandler::MPEData::Listener,
                 public juce::Button::Listener
{
public:
    /** The panel font and four colours from the tile's style colours. */
    class LookAndFeel : public PopupLookAndFeel
    {
    public:
        void drawButtonBackground(juce::Graphics& g, juce::Button& b, const juce::Colour& backgroundColour,
                                  bool highlighted, bool down) override;
        void drawButtonText(juce::Graphics& g, juce::TextButton& b, bool highlighted, bool down) override;
        void positionComboBoxText(juce::ComboBox& box, juce::Label& label) override;
        void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                          int buttonW, int buttonH, juce::ComboBox& box) override;
        juce::Font getComboBoxFont(juce::ComboBox&) override { return font; }
        void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minPos,
                              float maxPos, juce::Slider::SliderStyle style, juce::Slider& s) override;

        juce::Font font = juce::Font(14.0f);
        juce::Colour bgColour = juce::Colour(0x00000000);
        juce::Colour textColour = juce::Colours::white;
        juce::Colour itemColour1 = juce::Colours::white.withAlpha(0.5f);
        juce::Colour itemColour2 = juce::Colours::white.withAlpha(0.1f);
    };

    /** The icons of the panel: "delete", "bypass" and the five gestures. */
    class Factory : public PathFactory
    {
    public:
        juce::String getId() const override { return "MPE Icons"; }
        juce::Path createPath(const juce::String& name) override;
    };

    /** Acts on the MPE data's notices every 50 ms. */
    class Notifier : public juce::Timer
    {
    public:
        explicit Notifier(MPEPanel& p);
        ~Notifier() override;

        void timerCallback() override;

        /** Brings the panel up to date at once and clears the flag. */
        void update();

        bool pending = false;
        bool lastMode = false;

    private:
        MPEPanel& panel;
    };

    class Model : public juce::ListBoxModel
    {
    public:
        /** One active modulator. */
        class Row : public juce::Component,
                    public Processor::OtherListener,
                    public juce::ComboBox::Listener,
                    public juce::Button::Listener,
                    public juce::Timer
        {
        public:
            enum MenuItem
            {
                Reset = 1,
                CopyCurve,
                PasteCurve,
                CopyValues,
                PasteValues
            };

            Row(MPEPanel& panel, MPEModulator* m, MidiControllerAutomationHandler::MPEData& data);
            ~Row() override;

            /** Controls, voice mode and enablement from the modulator. */
            void refresh();

            void otherChange(Processor*) override { refresh(); }
            void comboBoxChanged(juce::ComboBox* box) override;
            void buttonClicked(juce::Button* b) override;
            void timerCallback() override;

            /** The row menu with the clipboard text it judges by. */
            void fillMenu(juce::PopupMenu& m, const juce::String& clipboard) const;

            /** False when a paste finds nothing valid to take. */
            bool performMenuAction(int id, const juce::String& clipboard);

            /** A "Processor" element with an "ID" becomes the modulator's state,
                its id kept; anything else is refused. */
            bool pasteValues(const juce::String& text);

            void mouseDown(const juce::MouseEvent& e) override;
            void paint(juce::Graphics& g) override;
            void resized() override;

            MPEModulator* getModulator() const;

            RuComboBox gesture{"Gesture"};
            juce::ComboBox voiceMode{"Mode"};
            TableEditor curve;
            RuSlider intensity{"Intensity"}, smoothing{"Smoothing"}, defaultValue{"Default"};
            juce::Slider meter;
            Factory icons;
            RunaShapeButton deleteButton;

        private:
            void setupSlider(RuSlider& s, int attribute, const juce::String& name);

            MPEPanel& panel;
            juce::WeakReference<Processor> modulator;
            MidiControllerAutomationHandler::MPEData* data;
        };

        /** The "Add MPE Modulation" button. */
        class LastRow : public juce::Component, public juce::Button::Listener
        {
        public:
            explicit LastRow(MPEPanel& p);

            void buttonClicked(juce::Button*) override;
            void resized() override { addButton.setBounds(getLocalBounds().reduced(2)); }

            juce::TextButton addButton{"Add MPE Modulation"};

        private:
            MPEPanel& panel;
        };

        Model(MPEPanel& p, MidiControllerAutomationHandler::MPEData& d) : panel(p), data(d) {}

        /** The active modulators, plus the add row while others exist. */
        int getNumRows() override;
        void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
        juce::Component* refreshComponentForRow(int row, bool selected, juce::Component* existing) override;
        void listBoxItemClicked(int row, const juce::MouseEvent& e) override;
        void deleteKeyPressed(int lastRowSelected) override;

    private:
        MPEPanel& panel;
        MidiControllerAutomationHandler::MPEData& data;
    };

    explicit MPEPanel(FloatingTile* parent);
    ~MPEPanel() override;

    static juce::Identifier getPanelId() { return "MPEPanel"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }

    /** Colours and font from the layout; rows follow the font height. */
    void fromDynamicObject(const juce::var& data) override;

    void onMpeModeChange(bool isEnabled) override;
    void onModulatorConnectionChange(MPEModulator*, bool) override { notifier.pending = true; }
    void onMpeDataRestored() override { notifier.pending = true; }
    void onModulatorListChange() override { notifier.pending = true; }

    void buttonClicked(juce::Button* b) override;
    bool keyPressed(const juce::KeyPress& key) override;

    /** Shows the curve and plot of the modulator; nothing for the selected one. */
    void setSelectedModulator(MPEModulator* m);
    void clearSelection();

    /** Connects the modulator of that id and, 51 ms later, selects it. */
    void addModulator(const juce::String& id);

    /** Disconnects the modulator, with the voices killed. */
    void removeModulator(MPEModulator* m);

    /** Lays out, hides what the state does not show and repaints. */
    void refreshContent();

    MPEModulator* getSelectedModulator() const;
    MidiControllerAutomationHandler::MPEData* getData() const { return data; }
    juce::ListBox& getListBox() noexcept { return listBox; }
    juce::TextButton& getModeButton() noexcept { return modeButton; }
    TableEditor& getCurveEditor() noexcept { return curveEditor; }
    Plotter* getPlotter() const noexcept { return plotter.get(); }
    Notifier& getNotifier() noexcept { return notifier; }

    /** The text of the upper title row. */
    juce::String getStatusText() const;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void refreshColours();

    LookAndFeel laf;
    MidiControllerAutomationHandler::MPEData* data = nullptr;
    Notifier notifier;
    std::unique_ptr<Model> model;
    juce::ListBox listBox;
    juce::TextButton modeButton{"Enable MPE Mode"};
    Factory icons;
    TableEditor curveEditor;
    std::unique_ptr<Plotter> plotter;
    juce::WeakReference<Processor> selected;

    juce::Rectangle<int> buttonArea, titleArea, headerArea, listArea, lowerTitleArea, curveArea, plotArea;

    JUCE_DECLARE_NON_COPYABLE(MPEPanel)
};

} // namespace runa
