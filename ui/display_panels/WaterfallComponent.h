/*
 * Declares a polled wavetable view, its replaceable drawing methods and the floating tile panel
 * that hosts it. The component keeps prepared paths, so painting does no work on the sample data.
 * A caller supplies a function that returns the position and sound, and the timer applies its
 * result; without one the component keeps its first sound and highlights no line.
 */
#pragma once

#include "core/objects/ControlledObject.h"
#include "core/threads/PooledUIUpdater.h"
#include "modules/synth/WavetableSound.h"
#include "ui/floating_tiles/PanelWithProcessorConnection.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace runa
{

/** Up to 64 tables of a wavetable drawn as lines receding to the upper
    right; the table the synth plays is drawn bright. */
class WaterfallComponent : public juce::Component, public PooledUIUpdater::SimpleTimer, public ControlledObject
{
public:
    // Set on the component and read back through findColour by the drawing methods, so a custom
    // look and feel can use the same ids.
    enum ColourIds
    {
        backgroundColour = 0xFF123532,
        lineColour = 0xFF123533,
        outlineColour = 0xFF123535,
        textColour = 0xFF123536
    };

    static constexpr int MaxNumLines = 64;

    struct DisplayData
    {
        // 0 to 1 from the first line to the last, already mirrored for a reversed sound.
        float position = 0.0f;
        WavetableSound::Ptr sound;
    };

    // A look and feel that also inherits this takes over the drawing; paint finds it with a
    // dynamic_cast.
    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods();

        virtual void drawWavetableBackground(juce::Graphics& g, WaterfallComponent& wc, bool isEmpty);
        // paint passes line numbers and the line count here; getLineTables gives the table behind
        // a line.
        virtual void drawWavetablePath(juce::Graphics& g, WaterfallComponent& wc, const juce::Path& p, int tableIndex,
                                       bool isStereo, int currentIndex, int numTables);
    };

    struct DefaultLookAndFeel : public juce::LookAndFeel_V3, public LookAndFeelMethods
    {
    };

    /** Shows a floating tile's wavetable synth's sound at the index. */
    class Panel : public PanelWithProcessorConnection
    {
    public:
        enum SpecialProperties
        {
            // Starts where the base class's properties end, so the two ranges don't overlap and
            // the count below covers both.
            DisplacementKey = numConnectionProperties,
            numWaterfallProperties
        };

        explicit Panel(FloatingTile* parent);

        static juce::Identifier getPanelId() { return "WavetableWaterfall"; }
        juce::Identifier getTypeId() const override { return getPanelId(); }
        juce::Identifier getModuleTypeId() const override { return "WavetableSynth"; }

        void fillModuleIds(juce::StringArray& ids) override;

        /** The root notes of the synth's sounds ("C1" is note 60). */
        void fillIndexNames(juce::StringArray& names) override;
        bool requiresIndex() const override { return true; }

        juce::Component* createContent(int index) override;

        juce::var toDynamicObject() const override;
        void fromDynamicObject(const juce::var& data) override;
        juce::var getDefaultProperty(int index) const override;
        int getNumDefaultableProperties() const override { return numWaterfallProperties; }
        juce::Identifier getDefaultablePropertyId(int index) const override;
    };

    WaterfallComponent(MainController* mc, WavetableSound::Ptr sound);
    ~WaterfallComponent() override;

    void setDisplayDataFunction(std::function<DisplayData()> f) { displayDataFunction = std::move(f); }

    void setDisplacement(float x, float y);
    juce::Point<float> getDisplacement() const noexcept { return displacement; }

    // Must follow a change of size, displacement or sound; it replaces the paths and repaints.
    void rebuildLines();

    void resized() override { rebuildLines(); }
    void paint(juce::Graphics& g) override;
    void timerCallback() override;

    const juce::Array<juce::Path>& getLines() const noexcept { return lines; }
    int getCurrentIndex() const noexcept { return currentIndex; }
    bool isStereo() const noexcept { return stereo; }
    WavetableSound* getSound() const noexcept { return sound.get(); }

    /** The table each line shows, in line order. */
    const juce::Array<int>& getLineTables() const noexcept { return lineTables; }

private:
    // Pixels each line moves right and up from the one before it.
    juce::Point<float> displacement{0.25f, 1.0f};
    std::function<DisplayData()> displayDataFunction;
    WavetableSound::Ptr sound;
    // A line index; -1 until the first timer result, so no line is highlighted.
    int currentIndex = -1;
    bool stereo = false;
    juce::Array<juce::Path> lines;
    // Parallel to lines, with an entry for each path.
    juce::Array<int> lineTables;
    DefaultLookAndFeel defaultLaf;

    JUCE_DECLARE_NON_COPYABLE(WaterfallComponent)
};

} // namespace runa
