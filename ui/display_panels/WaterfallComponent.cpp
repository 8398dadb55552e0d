/*
 * Draws a wavetable sound as a stack of waveform lines and highlights the one at the current
 * position. rebuildLines turns the tables into paths when the size, displacement or sound changes,
 * and paint only hands those paths to the look and feel. The timer polls displayDataFunction,
 * swaps in a new sound if there is one and moves currentIndex, which counts lines and not tables.
 * Panel creates the component for one sound of the connected synth, supplies the polling function
 * and stores the displacement with its own properties.
 */
#include "ui/display_panels/WaterfallComponent.h"

#include "frontend/MainController.h"
#include "modules/synth/WavetableSynth.h"

#include <cmath>
#include <vector>

namespace runa
{

namespace
{

juce::Font waterfallFont()
{
    return juce::Font("Lato", 14.0f, juce::Font::bold);
}

} // namespace

//==============================================================================
WaterfallComponent::LookAndFeelMethods::~LookAndFeelMethods() = default;

void WaterfallComponent::LookAndFeelMethods::drawWavetableBackground(juce::Graphics& g, WaterfallComponent& wc,
                                                                     bool isEmpty)
{
    g.fillAll(wc.findColour(backgroundColour));
    g.setColour(wc.findColour(outlineColour));
    g.drawRect(wc.getLocalBounds(), 1);

    if (isEmpty)
    {
        const auto c = wc.findColour(textColour);
        g.setColour(c.withMultipliedAlpha(0.1f));
        g.setFont(waterfallFont());
        g.drawText("No preview available", wc.getLocalBounds().toFloat(), juce::Justification::centred);
    }
}

void WaterfallComponent::LookAndFeelMethods::drawWavetablePath(juce::Graphics& g, WaterfallComponent& wc,
                                                               const juce::Path& p, int i, bool isStereo, int current,
                                                               int total)
{
    // Lines fade with their distance from the current one, down to a floor of 0.08, and a little
    // more with their depth. With 64 lines, current 0 and i 8, d is 0.125, so a is 0.5 * 0.875^8 =
    // 0.172, times 0.988^8 = 0.156. Without lines d is 1, which avoids a division by zero.
    const float d = total > 0 ? juce::jlimit(0.0f, 1.0f, std::abs(static_cast<float>(current - i)) / total) : 1.0f;
    float a = juce::jmax(0.5f * std::pow(1.0f - d, 8.0f), 0.08f) * std::pow(0.988f, static_cast<float>(i));

    if (i == current)
    {
        a = 1.0f;

        if (isStereo)
        {
            // The two channels lie side by side in one path, so the centre of its bounds is the
            // border between them.
            const auto b = p.getBounds();
            g.setColour(wc.findColour(textColour));
            g.setFont(waterfallFont());
            g.drawText("L    R", juce::Rectangle<float>(b.getX(), b.getY(), b.getWidth(), 16.0f),
                       juce::Justification::centredTop);
            g.drawVerticalLine(juce::roundToInt(b.getCentreX()), b.getY(), b.getBottom());
        }
    }
    else if (i % 2 == 1)
    {
        // Every other line is left out unless it is the current one.
        return;
    }

    g.setColour(wc.findColour(lineColour).withMultipliedAlpha(a));
    g.strokePath(p, juce::PathStrokeType(i == current ? 2.0f : 1.0f));
}

//==============================================================================
WaterfallComponent::WaterfallComponent(MainController* mc, WavetableSound::Ptr s)
    : SimpleTimer(mc != nullptr ? mc->getGlobalUIUpdater() : nullptr), ControlledObject(mc), sound(std::move(s))
{
    setColour(backgroundColour, juce::Colour(0xFF222222));
    setColour(lineColour, juce::Colours::white);
    setColour(outlineColour, juce::Colours::white.withAlpha(0.05f));
    setColour(textColour, juce::Colours::white.withAlpha(0.5f));
    setOpaque(true);
    setLookAndFeel(&defaultLaf);
    start();
}

WaterfallComponent::~WaterfallComponent()
{
    stop();
    // defaultLaf is a member and is destroyed before the component base, which must not still
    // refer to it.
    setLookAndFeel(nullptr);
}

void WaterfallComponent::setDisplacement(float x, float y)
{
    if (x == displacement.x && y == displacement.y)
        return;

    displacement = {x, y};
    rebuildLines();
    repaint();
}

void WaterfallComponent::rebuildLines()
{
    juce::Array<juce::Path> newLines;
    juce::Array<int> newTables;

    const int numTables = sound != nullptr ? sound->getTableAmount() : 0;
    const int length = sound != nullptr ? sound->getTableSize() : 0;

    // without tables, or with tables of no length, nothing is drawn
    if (numTables > 0 && length > 0)
    {
        stereo = sound->isStereo();
        const bool reversed = sound->getReversed() != 0.0f;
        // Picks at most about 64 tables: 256 tables give a step of 4, so every fourth is shown,
        // while 10 tables give 1 and all are candidates.
        const float step = juce::jmax(static_cast<float>(numTables) / MaxNumLines, 1.0f);
        const int numShown = juce::jmin(numTables, MaxNumLines);

        const auto bounds = getLocalBounds().toFloat();
        const float innerW = juce::jmax(bounds.getWidth() - 10.0f, 0.0f);
        const float innerH = juce::jmax(bounds.getHeight() - 10.0f, 0.0f);
        // Takes the room for the receding lines off the drawing area, within a margin of 5 pixels.
        // A component of 210 by 110 with 64 lines and the default displacement gives W 184, R 64
        // and T 36; the first line's top is then at y 69, and later ones move up and right. The
        // jmin calls keep W and T from going negative when the displacement is large.
        const float W = innerW - juce::jmin(innerW, numShown * displacement.x);
        const float R = juce::jmin(innerH, numShown * displacement.y);
        const float T = innerH - R;
        const float y0 = bounds.getY() + 5.0f + R;
        const float x0 = bounds.getX() + 5.0f;
        // In stereo the right channel follows the left in the buffer, so one path shows both.
        const int B = stereo ? 2 * length : length;

        float peak = 0.0f;

        for (int i = 0; i < numShown; ++i)
            peak = juce::jmax(peak, sound->getTableLevel(i));

        if (peak > 0.0f)
        {
            std::vector<float> buffer(static_cast<size_t>(B));
            int k = 0;

            for (float t = 0.0f; t < static_cast<float>(numTables); t += step, ++k)
            {
                // With 100 tables the step is 1.5625, so the second line shows table 1, or table
                // 98 when reversed.
                const int index = reversed ? numTables - 1 - static_cast<int>(t) : static_cast<int>(t);
                const float tablePeak = sound->getTableLevel(index);

                // a silent table gets no line
                if (tablePeak == 0.0f)
                    continue;

                // k also counts silent tables, so a skipped one leaves a gap in depth while the
                // line indices stay consecutive.
                const float px = x0 + k * displacement.x;
                const float py = y0 - k * displacement.y;

                for (int c = 0; c < (stereo ? 2 : 1); ++c)
                    if (const float* d = sound->getWaveTableData(c, index))
                        std::copy(d, d + length, buffer.begin() + c * length);

                juce::Path p;
                // The first two sub-paths draw nothing but stretch the path's bounds to the full
                // height T, whatever the waveform; the stereo label and divider rely on these
                // bounds. The third starts the visible line at mid height.
                p.startNewSubPath(px, py);
                p.startNewSubPath(px, py + T);
                p.startNewSubPath(px, py + T * 0.5f);

                for (int n = 0; static_cast<float>(n) < W; n += 2)
                {
                    // Maps the pixel to a fractional buffer position: with W 184 and B 2048, n 2
                    // gives q 22.26, a mix of samples 22 and 23. When W is 0 the loop doesn't run,
                    // so nothing is divided by it.
                    const float q = static_cast<float>(n) / W * static_cast<float>(B);
                    const int i0 = juce::jlimit(0, B - 1, static_cast<int>(q));
                    const int i1 = juce::jlimit(0, B - 1, i0 + 1);
                    const float f = q - static_cast<float>(i0);
                    const float v =
                        ((1.0f - f) * buffer[static_cast<size_t>(i0)] + f * buffer[static_cast<size_t>(i1)]) /
                        tablePeak;
                    // Values are relative to the table's own level, so quiet tables are drawn as
                    // tall as loud ones: 1 lands at py, 0 in the middle and -1 at py + T.
                    p.lineTo(px + static_cast<float>(n), py + (1.0f - v) * T * 0.5f);
                }

                p.lineTo(px + W, py + T * 0.5f);
                newLines.add(p);
                newTables.add(index);
            }
        }
    }

    // Both arrays change together, so a line and its table number keep the same index. With
    // nothing to draw both end up empty, and paint shows the notice instead.
    lines.swapWith(newLines);
    lineTables.swapWith(newTables);
    repaint();
}

void WaterfallComponent::timerCallback()
{
    if (!displayDataFunction)
        return;

    const auto d = displayDataFunction();
    const int c = static_cast<int>(std::nearbyint(static_cast<float>(lines.size() - 1) * d.position));

    if (d.sound != sound)
    {
        sound = d.sound;
        rebuildLines();
    }

    if (c != currentIndex)
    {
        currentIndex = c;
        repaint();
    }
}

void WaterfallComponent::paint(juce::Graphics& g)
{
    LookAndFeelMethods* l = dynamic_cast<LookAndFeelMethods*>(&getLookAndFeel());

    // A look and feel set from outside may lack the drawing methods.
    if (l == nullptr)
        l = &defaultLaf;

    l->drawWavetableBackground(g, *this, lines.isEmpty());

    for (int i = 0; i < lines.size(); ++i)
        l->drawWavetablePath(g, *this, lines.getReference(i), i, stereo, currentIndex, lines.size());
}

//==============================================================================
WaterfallComponent::Panel::Panel(FloatingTile* parent) : PanelWithProcessorConnection(parent)
{
    setStyleColour(bgColour, juce::Colour(0xFF222222));
    setStyleColour(itemColour1, juce::Colours::white);
    setStyleColour(itemColour2, juce::Colours::white.withAlpha(0.05f));
    setStyleColour(textColour, juce::Colours::white.withAlpha(0.5f));
}

void WaterfallComponent::Panel::fillModuleIds(juce::StringArray& ids)
{
    fillModuleIdsOfType<WavetableSynth>(ids);
}

void WaterfallComponent::Panel::fillIndexNames(juce::StringArray& names)
{
    if (auto* synth = dynamic_cast<WavetableSynth*>(getConnectedModule()))
        for (int i = 0; i < synth->getNumSounds(); ++i)
            if (auto s = synth->getWavetableSound(i))
                names.add(juce::MidiMessage::getMidiNoteName(s->getRootNote(), true, true, 1));
}

juce::Component* WaterfallComponent::Panel::createContent(int index)
{
    auto* synth = dynamic_cast<WavetableSynth*>(getConnectedModule());
    auto sound = synth != nullptr ? synth->getWavetableSound(index) : nullptr;

    if (sound == nullptr)
        return nullptr;

    auto* wc = new WaterfallComponent(getMainController(), sound);
    // A translucent background needs the parent painted behind it.
    wc->setOpaque(getStyleColour(bgColour).isOpaque());
    wc->setColour(backgroundColour, getStyleColour(bgColour));
    wc->setColour(lineColour, getStyleColour(itemColour1));
    wc->setColour(outlineColour, getStyleColour(itemColour2));
    wc->setColour(textColour, getStyleColour(textColour));

    // The function lives as long as the component, which may outlast the synth. Once the synth is
    // gone it returns no sound, and the next timer call clears the lines.
    juce::WeakReference<Processor> weakSynth(synth);

    wc->setDisplayDataFunction(
        [weakSynth, index]()
        {
            DisplayData d;

            if (auto* s = dynamic_cast<WavetableSynth*>(weakSynth.get()))
            {
                d.sound = s->getWavetableSound(index);
                const float p = s->getDisplayTableIndex();
                const float r = s->getReversedValue();
                // Mirrors the position when reversed, to match the line order of rebuildLines: p
                // 0.25 stays 0.25 with r 0 and becomes 0.75 with r 1.
                d.position = (1.0f - p) * r + (1.0f - r) * p;
            }

            return d;
        });

    return wc;
}

juce::var WaterfallComponent::Panel::toDynamicObject() const
{
    auto object = PanelWithProcessorConnection::toDynamicObject();

    // written whenever the content exists, with no default to compare against
    if (auto* wc = dynamic_cast<WaterfallComponent*>(getContent()))
    {
        const auto d = wc->getDisplacement();

        if (auto* o = object.getDynamicObject())
            o->setProperty(getDefaultablePropertyId(DisplacementKey), juce::Array<juce::var>{d.x, d.y});
    }

    return object;
}

void WaterfallComponent::Panel::fromDynamicObject(const juce::var& data)
{
    // The base class goes first, because the displacement is applied to the content present
    // afterwards; without content it is dropped.
    PanelWithProcessorConnection::fromDynamicObject(data);

    if (auto* wc = dynamic_cast<WaterfallComponent*>(getContent()))
    {
        const auto v = getPropertyWithDefault(data, DisplacementKey);

        // a pair of numbers; anything else keeps the default
        juce::Point<float> d(0.25f, 1.0f);

        auto isNumber = [](const juce::var& x) { return x.isDouble() || x.isInt() || x.isInt64(); };

        if (auto* a = v.getArray();
            a != nullptr && a->size() == 2 && isNumber(a->getReference(0)) && isNumber(a->getReference(1)))
            d = {static_cast<float>(a->getReference(0)), static_cast<float>(a->getReference(1))};

        wc->setDisplacement(d.x, d.y);
    }
}

juce::var WaterfallComponent::Panel::getDefaultProperty(int index) const
{
    // The same pair is the fallback in fromDynamicObject and the component's initial displacement,
    // so the three must change together.
    if (index == DisplacementKey)
        return juce::Array<juce::var>{0.25f, 1.0f};

    return index < numConnectionProperties ? PanelWithProcessorConnection::getDefaultProperty(index) : juce::var();
}

juce::Identifier WaterfallComponent::Panel::getDefaultablePropertyId(int index) const
{
    if (index == DisplacementKey)
        return "Displacement";

    return index < numConnectionProperties ? PanelWithProcessorConnection::getDefaultablePropertyId(index)
                                           : juce::Identifier();
}

} // namespace runa
