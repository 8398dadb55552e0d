#include "ui/display_panels/MPEPanel.h"

#include "core/objects/DelayedFunctionCaller.h"
#include "core/util/UrlId.h"
#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"
#include "modules/modulators/MPEModulator.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "resources/support/XmlFileReader.h"
#include "ui/floating_tiles/FloatingTile.h"

#include <regex>

namespace runa
{

namespace mpe_panel_detail
{

struct Column
{
    const char* title;
    int width;
};

constexpr Column columns[] = {{"Target", 100},    {"Gesture", 80},    {"Mode", 100},    {"Curve", 50},
                              {"Intensity", 100}, {"Smoothing", 100}, {"Default", 100}, {"Meter", 80}};

/** Takes at most w pixels from the left of what is left. */
juce::Rectangle<int> take(juce::Rectangle<int>& area, int w)
{
    return area.removeFromLeft(juce::jmin(w, area.getWidth()));
}

bool isCurveText(const juce::String& text)
{
    return std::regex_search(text.toStdString(), std::regex("^[0-9]+\\.+"));
}

/** Clipboard text as an element, through the checked reader. */
std::unique_ptr<juce::XmlElement> parseClipboardXml(const juce::String& text)
{
    juce::String error;
    return XmlFileReader::parse(text, error);
}

bool isXmlText(const juce::String& text)
{
    return parseClipboardXml(text) != nullptr;
}

MPEModulator* asMpe(Processor* p)
{
    return dynamic_cast<MPEModulator*>(p);
}

} // namespace mpe_panel_detail

//==============================================================================
void MPEPanel::LookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& b, const juce::Colour&,
                                                 bool highlighted, bool)
{
    if (b.getToggleState())
    {
        g.setColour(itemColour1.withMultipliedAlpha(0.5f));
        g.fillRect(b.getLocalBounds());
    }
    else if (highlighted)
    {
        g.setColour(itemColour2.withMultipliedAlpha(0.2f));
        g.fillRect(b.getLocalBounds());
    }

    if (b.getName() == "Enable MPE Mode")
    {
        Factory f;
        auto p = f.createPath("bypass");
        const auto s = (float)juce::jmax(0, b.getHeight() - 8);
        p.scaleToFit(4.0f, 4.0f, s, s, true);
        g.setColour(textColour.withAlpha(b.getToggleState() ? 1.0f : 0.4f));
        g.fillPath(p);
    }
}

void MPEPanel::LookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& b, bool, bool)
{
    g.setColour(textColour);
    g.setFont(font);
    g.drawText(b.getButtonText(), b.getLocalBounds(), juce::Justification::centred);
}

void MPEPanel::LookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    if (box.getHeight() < 20)
        label.setBounds(5, 2, box.getWidth() - 25, box.getHeight() - 4);
    else
        label.setBounds(5, 5, box.getWidth() - 25, box.getHeight() - 10);

    label.setFont(font);
    label.setColour(juce::Label::textColourId, textColour);
}

void MPEPanel::LookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                         juce::ComboBox& box)
{
    Factory f;
    auto p = f.createPath(box.getText());

    if (!p.isEmpty())
    {
        p.scaleToFit((float)width - 20.0f, ((float)height - 12.0f) * 0.5f, 12.0f, 12.0f, true);
        g.setColour(textColour);
        g.fillPath(p);
    }
}

void MPEPanel::LookAndFeel::drawLinearSlider(juce::Graphics& g, int, int, int width, int height, float, float, float,
                                             juce::Slider::SliderStyle, juce::Slider& s)
{
    g.setColour(itemColour2);
    g.fillRect(0, 0, width, height);

    const auto range = s.getRange();
    const auto p = range.getLength() > 0.0 ? (float)((s.getValue() - range.getStart()) / range.getLength()) : 0.0f;
    const auto w = (float)width;
    juce::Rectangle<float> bar;

    if (range.getStart() < 0.0 && range.getEnd() > 0.0)
        bar = {2.0f + juce::jmin(p, 0.5f) * (w - 2.0f), 2.0f, std::abs(0.5f - p) * (w - 2.0f), (float)height - 4.0f};
    else
        bar = {2.0f, 2.0f, std::pow(p, (float)s.getSkewFactor()) * (w - 4.0f), (float)height - 4.0f};

    g.setGradientFill(juce::ColourGradient(itemColour1.withMultipliedAlpha(1.1f), 0.0f, 0.0f,
                                           itemColour1.withMultipliedAlpha(0.9f), 0.0f, (float)height, false));
    g.fillRect(bar);

    if (dynamic_cast<RuSlider*>(&s) != nullptr)
    {
        g.setColour(textColour);
        g.setFont(font);
        g.drawText(s.getTextFromValue(s.getValue()), 0, 0, width, height, juce::Justification::centred);
    }
}

//==============================================================================
juce::Path MPEPanel::Factory::createPath(const juce::String& name)
{
    const auto url = UrlId::makeUrlId(name);
    juce::Path p;

    auto lines = [](std::initializer_list<std::initializer_list<float>> strokes)
    { return createLineIcon(strokes, 0.1f); };

    addId("delete");
    if (url == "delete") // a cross
        p = lines({{0.1f, 0.1f, 0.9f, 0.9f}, {0.9f, 0.1f, 0.1f, 0.9f}});

    addId("bypass");
    if (url == "bypass") // a power sign
    {
        juce::Path arc;
        arc.addCentredArc(0.5f, 0.55f, 0.4f, 0.4f, 0.0f, 0.6f, juce::MathConstants<float>::twoPi - 0.6f, true);
        arc.startNewSubPath(0.5f, 0.05f);
        arc.lineTo(0.5f, 0.5f);
        p = createOutline(arc, 0.1f);
    }

    addId("stroke");
    if (url == "stroke") // a key struck from above
        p = lines({{0.5f, 0.0f, 0.5f, 0.6f}, {0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.4f}, {0.1f, 0.9f, 0.9f, 0.9f}});

    addId("press");
    if (url == "press") // pressure bars rising
    {
        for (int i = 0; i < 4; ++i)
        {
            const auto h = 0.25f + 0.25f * (float)i;
            p.addRectangle(0.05f + 0.24f * (float)i, 1.0f - h, 0.18f, h);
        }
    }

    addId("glide");
    if (url == "glide") // a sideways arrow
        p = lines({{0.0f, 0.5f, 1.0f, 0.5f}, {0.75f, 0.25f, 1.0f, 0.5f, 0.75f, 0.75f}, {0.0f, 0.25f, 0.0f, 0.75f}});

    addId("lift");
    if (url == "lift") // a key let go upwards
        p = lines({{0.5f, 0.9f, 0.5f, 0.3f}, {0.3f, 0.5f, 0.5f, 0.3f, 0.7f, 0.5f}, {0.1f, 0.1f, 0.9f, 0.1f}});

    addId("slide");
    if (url == "slide") // an up-down arrow
        p = lines({{0.5f, 0.0f, 0.5f, 1.0f},
                   {0.25f, 0.25f, 0.5f, 0.0f, 0.75f, 0.25f},
                   {0.25f, 0.75f, 0.5f, 1.0f, 0.75f, 0.75f}});

    return p;
}

//==============================================================================
MPEPanel::Notifier::Notifier(MPEPanel& p) : panel(p)
{
    startTimer(50);
}

MPEPanel::Notifier::~Notifier()
{
    stopTimer();
}

void MPEPanel::Notifier::timerCallback()
{
    if (pending)
        update();
}

void MPEPanel::Notifier::update()
{
    panel.modeButton.setToggleState(lastMode, juce::dontSendNotification);
    panel.clearSelection();
    panel.listBox.deselectAllRows();
    panel.listBox.updateContent();
    panel.refreshContent();
    pending = false;
}

//==============================================================================
MPEPanel::Model::Row::Row(MPEPanel& p, MPEModulator* m, MidiControllerAutomationHandler::MPEData& d)
    : Processor::OtherListener(m, 0), curve(nullptr, m->getTableUnchecked(0)), deleteButton("Delete", this, icons),
      panel(p), modulator(m), data(&d)
{
    setLookAndFeel(&panel.laf);

    gesture.addItem("Press", MPEModulator::Press);
    gesture.addItem("Slide", MPEModulator::Slide);
    gesture.addItem("Glide", MPEModulator::Glide);
    gesture.addItem("Stroke", MPEModulator::Stroke);
    gesture.addItem("Lift", MPEModulator::Lift);
    gesture.connectToProcessor(m, MPEModulator::GestureCC, "Gesture");
    gesture.setLookAndFeel(&panel.laf);
    addAndMakeVisible(gesture);

    voiceMode.addItem("Polyphonic", 1);
    voiceMode.addItem("Legato", 2);
    voiceMode.addItem("Retrigger", 3);

    if (m->getMode() == Modulation::PanMode)
    {
        voiceMode.addItem("Polyphonic Bipolar", 4);
        voiceMode.addItem("Legato Bipolar", 5);
        voiceMode.addItem("Retrigger Bipolar", 6);
    }

    voiceMode.addListener(this);
    voiceMode.setLookAndFeel(&panel.laf);
    addAndMakeVisible(voiceMode);

    curve.setUseFlatDesign(true);
    addAndMakeVisible(curve);

    setupSlider(intensity, MPEModulator::SmoothedIntensity, "Intensity");
    setupSlider(smoothing, MPEModulator::SmoothingTime, "Smoothing");
    setupSlider(defaultValue, MPEModulator::DefaultValue, "Default");

    meter.setSliderStyle(juce::Slider::LinearBar);
    meter.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    meter.setRange(0.0, 1.0, 0.01);
    meter.setEnabled(false);
    addAndMakeVisible(meter);

    addAndMakeVisible(deleteButton);

    refresh();
    startTimer(50);
}

MPEPanel::Model::Row::~Row()
{
    stopTimer();

    for (juce::Component* c : {(juce::Component*)&gesture, (juce::Component*)&voiceMode, (juce::Component*)&intensity,
                               (juce::Component*)&smoothing, (juce::Component*)&defaultValue})
        c->setLookAndFeel(nullptr);

    setLookAndFeel(nullptr);
}

void MPEPanel::Model::Row::setupSlider(RuSlider& s, int attribute, const juce::String& name)
{
    auto* m = getModulator();

    if (attribute == MPEModulator::SmoothingTime)
    {
        s.setMode(RuSlider::Time, 0.0, 2000.0, 200.0, 0.1);
    }
    else if (m->getMode() == Modulation::PitchMode)
    {
        s.setMode(RuSlider::Linear, -12.0, 12.0, 0.0, 0.01);
        s.setTextValueSuffix(" st.");
    }
    else if (m->getMode() == Modulation::PanMode)
    {
        s.setMode(RuSlider::Pan);
    }
    else
    {
        s.setMode(RuSlider::NormalizedPercentage);
    }

    s.setSliderStyle(juce::Slider::LinearBar);
    s.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    s.setColour(juce::Slider::backgroundColourId, juce::Colours::transparentBlack);
    s.connectToProcessor(m, attribute, name);
    s.setLookAndFeel(&panel.laf);
    addAndMakeVisible(s);
}

MPEModulator* MPEPanel::Model::Row::getModulator() const
{
    return mpe_panel_detail::asMpe(modulator.get());
}

void MPEPanel::Model::Row::refresh()
{
    auto* m = getModulator();

    if (m == nullptr)
        return;

    gesture.refreshFromProcessor(juce::dontSendNotification);
    intensity.refreshFromProcessor(juce::dontSendNotification);
    smoothing.refreshFromProcessor(juce::dontSendNotification);
    defaultValue.refreshFromProcessor(juce::dontSendNotification);

    int id = m->isInMonophonicMode() ? 2 + (m->shouldRetrigger() ? 1 : 0) : 1;

    if (m->isBipolar() && m->getMode() == Modulation::PanMode)
        id += 3;

    voiceMode.setSelectedId(id, juce::dontSendNotification);

    const bool active = !m->isBypassed();
    intensity.setEnabled(active);
    smoothing.setEnabled(active);
    gesture.setEnabled(active);
    repaint();
}

void MPEPanel::Model::Row::comboBoxChanged(juce::ComboBox* box)
{
    auto* m = getModulator();

    if (box != &voiceMode || m == nullptr)
        return;

    const int n = voiceMode.getSelectedId();
    const auto quiet = dispatch::DispatchType::dontSendNotification;
    const auto told = dispatch::DispatchType::sendNotificationSync;

    if (m->getMode() != Modulation::GainMode)
        m->setBipolar(n >= 4);

    switch ((n - 1) % 3)
    {
    case 0:
        m->setAttribute(EnvelopeModulator::Monophonic, 0.0f, told);
        break;
    case 1:
        m->setAttribute(EnvelopeModulator::Monophonic, 1.0f, quiet);
        m->setAttribute(EnvelopeModulator::Retrigger, 0.0f, told);
        break;
    default:
        m->setAttribute(EnvelopeModulator::Monophonic, 1.0f, quiet);
        m->setAttribute(EnvelopeModulator::Retrigger, 1.0f, told);
        break;
    }
}

void MPEPanel::Model::Row::buttonClicked(juce::Button* b)
{
    if (b == &deleteButton)
        if (auto* m = getModulator())
            panel.removeModulator(m);
}

void MPEPanel::Model::Row::timerCallback()
{
    if (auto* m = getModulator())
        meter.setValue(m->getOutputValue(), juce::sendNotificationAsync);
}

void MPEPanel::Model::Row::fillMenu(juce::PopupMenu& m, const juce::String& clipboard) const
{
    const bool curveText = mpe_panel_detail::isCurveText(clipboard);
    const bool xmlText = mpe_panel_detail::isXmlText(clipboard);

    m.addItem(Reset, "Reset");
    m.addSeparator();
    m.addItem(CopyCurve, "Copy Curve Data", true, curveText);
    m.addItem(PasteCurve, "Paste Curve Data", curveText, false);
    m.addSeparator();
    m.addItem(CopyValues, "Copy MPE values", true, xmlText);
    m.addItem(PasteValues, "Paste values from clipboard", xmlText, false);
}

bool MPEPanel::Model::Row::performMenuAction(int id, const juce::String& clipboard)
{
    auto* m = getModulator();

    if (m == nullptr)
        return true;

    auto* table = m->getTableUnchecked(0);

    switch (id)
    {
    case Reset:
        m->resetToDefault();
        refresh();
        return true;
    case CopyCurve:
        juce::SystemClipboard::copyTextToClipboard(table->toBase64String());
        return true;
    case PasteCurve:
        if (!mpe_panel_detail::isCurveText(clipboard))
            return false;
        table->fromBase64String(clipboard);
        m->sendChangeMessage(4, dispatch::DispatchType::sendNotificationAsync);
        return true;
    case CopyValues:
        juce::SystemClipboard::copyTextToClipboard(m->saveToValueTree().toXmlString());
        return true;
    case PasteValues:
        return pasteValues(clipboard);
    default:
        return true;
    }
}

bool MPEPanel::Model::Row::pasteValues(const juce::String& text)
{
    auto* m = getModulator();
    auto xml = mpe_panel_detail::parseClipboardXml(text);

    if (m == nullptr || xml == nullptr || !xml->hasTagName("Processor") || !xml->hasAttribute("ID"))
        return false;

    xml->setAttribute("ID", m->getId());
    m->loadFromValueTree(juce::ValueTree::fromXml(*xml));
    m->sendChangeMessage(4, dispatch::DispatchType::sendNotificationAsync);
    return true;
}

void MPEPanel::Model::Row::mouseDown(const juce::MouseEvent& e)
{
    auto* m = getModulator();

    if (m == nullptr)
        return;

    if (!e.mods.isPopupMenu())
    {
        panel.setSelectedModulator(m);
        return;
    }

    juce::PopupMenu menu;
    menu.setLookAndFeel(&panel.laf);
    fillMenu(menu, juce::SystemClipboard::getTextFromClipboard());

    juce::Component::SafePointer<Row> safe(this);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this),
                       [safe](int result)
                       {
                           if (safe == nullptr || result == 0)
                               return;

                           if (!safe->performMenuAction(result, juce::SystemClipboard::getTextFromClipboard()))
                               juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon,
                                                                      "No Valid Data",
                                                                      "The clipboard contains no valid MPE data.");
                       });
}

void MPEPanel::Model::Row::paint(juce::Graphics& g)
{
    auto* m = getModulator();

    if (m == nullptr)
        return;

    g.setColour(panel.laf.textColour.withMultipliedAlpha(m->isBypassed() ? 0.4f : 1.0f));
    g.setFont(panel.laf.font);
    g.drawText(MidiControllerAutomationHandler::MPEData::makeDisplayName(m->getId()),
               getLocalBounds().removeFromLeft(100), juce::Justification::centred);
}

void MPEPanel::Model::Row::resized()
{
    using namespace mpe_panel_detail;

    auto area = getLocalBounds();
    take(area, columns[0].width);
    gesture.setBounds(take(area, columns[1].width).reduced(2));
    voiceMode.setBounds(take(area, columns[2].width).reduced(2));
    curve.setBounds(take(area, columns[3].width).reduced(2));
    intensity.setBounds(take(area, columns[4].width).reduced(2));
    smoothing.setBounds(take(area, columns[5].width).reduced(2));
    defaultValue.setBounds(take(area, columns[6].width).reduced(2));
    meter.setBounds(take(area, columns[7].width).reduced(2, 8));

    const int s = juce::jmin(getHeight(), area.getWidth());
    deleteButton.setBounds(area.removeFromRight(s).withSizeKeepingCentre(s, s).reduced(8));
}

//==============================================================================
MPEPanel::Model::LastRow::LastRow(MPEPanel& p) : panel(p)
{
    addButton.setLookAndFeel(&panel.laf);
    addButton.addListener(this);
    addAndMakeVisible(addButton);
}

void MPEPanel::Model::LastRow::buttonClicked(juce::Button*)
{
    auto* d = panel.getData();

    if (d == nullptr)
        return;

    const auto names = d->getUnconnectedModulatorNames(true);
    const auto ids = d->getUnconnectedModulatorNames(false);

    juce::PopupMenu m;
    m.setLookAndFeel(&panel.laf);

    for (int i = 0; i < names.size(); ++i)
        m.addItem(i + 1, names[i]);

    juce::Component::SafePointer<MPEPanel> safe(&panel);
    m.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&addButton),
                    [safe, ids](int result)
                    {
                        if (safe != nullptr && result > 0)
                            safe->addModulator(ids[result - 1]);
                    });
}

//==============================================================================
int MPEPanel::Model::getNumRows()
{
    const int active = data.getNumConnectedModulators();
    return active + (data.getUnconnectedModulatorNames(false).isEmpty() ? 0 : 1);
}

void MPEPanel::Model::paintListBoxItem(int, juce::Graphics& g, int width, int height, bool selected)
{
    if (selected)
    {
        g.setColour(panel.laf.itemColour1.withAlpha(0.05f));
        g.fillRect(0, 0, width, height);
    }
}

juce::Component* MPEPanel::Model::refreshComponentForRow(int row, bool, juce::Component* existing)
{
    // the list asks again on every update: a row that already shows the right thing is kept
    if (row == data.getNumConnectedModulators())
    {
        if (auto* last = dynamic_cast<LastRow*>(existing))
            return last;

        delete existing;
        return new LastRow(panel);
    }

    auto* m = data.getConnectedModulator(row);

    if (auto* r = dynamic_cast<Row*>(existing); r != nullptr && m != nullptr && r->getModulator() == m)
    {
        r->refresh();
        return r;
    }

    delete existing;
    return m != nullptr ? new Row(panel, m, data) : nullptr;
}

void MPEPanel::Model::listBoxItemClicked(int row, const juce::MouseEvent& e)
{
    if (!e.mods.isPopupMenu())
        panel.setSelectedModulator(data.getConnectedModulator(row));
}

void MPEPanel::Model::deleteKeyPressed(int lastRowSelected)
{
    if (auto* m = data.getConnectedModulator(lastRowSelected))
    {
        panel.clearSelection();
        panel.removeModulator(m);
    }
}

//==============================================================================
MPEPanel::MPEPanel(FloatingTile* parent) : FloatingTileContent(parent), notifier(*this)
{
    setStyleColour(bgColour, juce::Colour(0x00000000));
    setStyleColour(textColour, juce::Colours::white);
    setStyleColour(itemColour1, juce::Colours::white.withAlpha(0.5f));
    setStyleColour(itemColour2, juce::Colours::white.withAlpha(0.1f));

    setLookAndFeel(&laf);
    setWantsKeyboardFocus(true);

    modeButton.setClickingTogglesState(true);
    modeButton.addListener(this);
    addAndMakeVisible(modeButton);

    listBox.setRowHeight(36);
    listBox.setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible(listBox);

    curveEditor.setUseFlatDesign(true);
    addChildComponent(curveEditor);

    refreshColours();

    auto* mc = getMainController();
    auto* handler = mc != nullptr ? mc->getMidiAutomationHandler() : nullptr;

    if (handler != nullptr)
    {
        data = &handler->getMPEData();
        model = std::make_unique<Model>(*this, *data);
        listBox.setModel(model.get());
        data->addListener(this);
    }
}

MPEPanel::~MPEPanel()
{
    if (data != nullptr)
        data->removeListener(this);

    listBox.setModel(nullptr);
    plotter = nullptr;
    setLookAndFeel(nullptr);
}

void MPEPanel::fromDynamicObject(const juce::var& object)
{
    FloatingTileContent::fromDynamicObject(object);
    refreshColours();
    listBox.setRowHeight(juce::roundToInt(laf.font.getHeight() * 2.2f));
    listBox.updateContent();
}

void MPEPanel::refreshColours()
{
    laf.bgColour = getStyleColour(bgColour);
    laf.textColour = getStyleColour(textColour);
    laf.itemColour1 = getStyleColour(itemColour1);
    laf.itemColour2 = getStyleColour(itemColour2);
    laf.font = getFont();
    curveEditor.setColour(juce::ResizableWindow::backgroundColourId, laf.itemColour1.withAlpha(0.05f));
    repaint();
}

void MPEPanel::onMpeModeChange(bool isEnabled)
{
    notifier.lastMode = isEnabled;
    notifier.pending = true;
}

void MPEPanel::buttonClicked(juce::Button* b)
{
    auto* mc = getMainController();

    if (b != &modeButton || data == nullptr || mc == nullptr)
        return;

    const bool on = modeButton.getToggleState();
    juce::WeakReference<MidiControllerAutomationHandler::MPEData> d(data);

    mc->getKillStateHandler().killVoicesAndCall(
        mc->getMainSynthChain(),
        [d, on](Processor*)
        {
            if (auto* target = d.get())
                target->setMpeEnabled(on);

            return SafeFunctionCall::done;
        },
        ThreadRole::MessageThread);
}

bool MPEPanel::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        clearSelection();
        listBox.deselectAllRows();
        return true;
    }

    if (key == juce::KeyPress::upKey || key == juce::KeyPress::downKey)
        return listBox.keyPressed(key);

    return false;
}

MPEModulator* MPEPanel::getSelectedModulator() const
{
    return mpe_panel_detail::asMpe(selected.get());
}

void MPEPanel::setSelectedModulator(MPEModulator* m)
{
    if (m == nullptr || m == getSelectedModulator())
        return;

    plotter = nullptr;
    selected = m;
    curveEditor.attachTable(m->getTableUnchecked(0));
    curveEditor.setColour(juce::ResizableWindow::backgroundColourId, laf.itemColour1.withAlpha(0.05f));

    auto* mc = getMainController();
    plotter = std::make_unique<Plotter>(mc != nullptr ? mc->getGlobalUIUpdater() : nullptr);
    addAndMakeVisible(*plotter);
    m->attachPlotter(plotter.get());
    plotter->setFont(laf.font);
    plotter->setColour(Plotter::textColour, laf.textColour);
    plotter->setColour(Plotter::pathColour, laf.itemColour1);
    plotter->setColour(Plotter::pathColour2, laf.itemColour1.withMultipliedAlpha(1.05f));
    plotter->setColour(Plotter::backgroundColour, laf.itemColour1.withAlpha(0.05f));

    refreshContent();
}

void MPEPanel::clearSelection()
{
    plotter = nullptr;
    selected = nullptr;
    curveEditor.attachTable(nullptr);
    refreshContent();
}

void MPEPanel::addModulator(const juce::String& id)
{
    auto* mc = getMainController();
    auto* m = data != nullptr ? data->findModulatorById(id) : nullptr;

    if (m == nullptr || mc == nullptr)
        return;

    juce::WeakReference<MidiControllerAutomationHandler::MPEData> d(data);
    juce::Component::SafePointer<juce::ListBox> list(&listBox);

    mc->getKillStateHandler().killVoicesAndCall(
        m,
        [d, list](Processor* p)
        {
            auto* mod = mpe_panel_detail::asMpe(p);

            if (d.get() == nullptr || mod == nullptr)
                return SafeFunctionCall::moduleGone;

            d->connectModulator(mod, juce::sendNotification);

            juce::WeakReference<Processor> added(p);
            new DelayedFunctionCaller(
                [list, added]
                {
                    auto* panel = list != nullptr ? list->findParentComponentOfClass<MPEPanel>() : nullptr;
                    auto* addedMod = mpe_panel_detail::asMpe(added.get());

                    if (panel == nullptr || addedMod == nullptr)
                        return;

                    panel->getNotifier().update();
                    panel->setSelectedModulator(addedMod);

                    const int row = panel->getData()->getNumConnectedModulators() - 1;
                    list->selectRow(row);
                    list->scrollToEnsureRowIsOnscreen(list->getModel()->getNumRows() - 1);
                },
                51);

            return SafeFunctionCall::done;
        },
        ThreadRole::MessageThread);
}

void MPEPanel::removeModulator(MPEModulator* m)
{
    auto* mc = getMainController();

    if (m == nullptr || mc == nullptr || data == nullptr)
        return;

    clearSelection();
    juce::WeakReference<MidiControllerAutomationHandler::MPEData> d(data);

    mc->getKillStateHandler().killVoicesAndCall(
        m,
        [d](Processor* p)
        {
            if (auto* target = d.get())
                target->disconnectModulator(mpe_panel_detail::asMpe(p), juce::sendNotification);

            p->sendChangeMessage(4, dispatch::DispatchType::sendNotificationAsync);
            return SafeFunctionCall::done;
        },
        ThreadRole::MessageThread);
}

juce::String MPEPanel::getStatusText() const
{
    if (data == nullptr || !data->isMpeEnabled())
        return "MPE is disabled";

    if (data->getNumConnectedModulators() == 0)
        return "No Active Modulations";

    return {};
}

void MPEPanel::refreshContent()
{
    const bool on = data != nullptr && data->isMpeEnabled();
    listBox.setVisible(on);
    curveEditor.setVisible(on && getSelectedModulator() != nullptr);

    if (plotter != nullptr)
        plotter->setVisible(on);

    resized();
    repaint();
}

void MPEPanel::resized()
{
    auto area = getParentContentBounds();

    if (area.isEmpty())
        area = getLocalBounds();

    buttonArea = area.removeFromTop(juce::jmin(area.getHeight(), 32));
    modeButton.setBounds(buttonArea.reduced(2));

    auto upper = area.removeFromTop(area.getHeight() / 2);
    titleArea = upper.removeFromTop(30);
    headerArea = upper.removeFromTop(30);
    listArea = upper;
    listBox.setBounds(listArea.reduced(2));

    lowerTitleArea = area.removeFromTop(30);
    curveArea = area.removeFromLeft(area.getWidth() / 2);
    plotArea = area;
    curveEditor.setBounds(curveArea.reduced(2));

    if (plotter != nullptr)
        plotter->setBounds(plotArea.reduced(2));
}

void MPEPanel::paint(juce::Graphics& g)
{
    using namespace mpe_panel_detail;

    g.fillAll(laf.bgColour);
    g.setFont(laf.font);

    const auto status = getStatusText();

    if (status.isNotEmpty())
    {
        g.setColour(laf.textColour.withMultipliedAlpha(0.4f));
        g.drawText(status, titleArea, juce::Justification::centred);
    }

    if (data == nullptr || !data->isMpeEnabled())
        return;

    auto header = headerArea;

    for (const auto& c : columns)
    {
        const auto cell = take(header, c.width).reduced(1);
        g.setColour(laf.itemColour1.withAlpha(0.1f));
        g.fillRect(cell);
        g.setColour(laf.textColour);
        g.drawText(c.title, cell, juce::Justification::centred);
    }

    if (getSelectedModulator() != nullptr)
    {
        auto t = lowerTitleArea;
        g.setColour(laf.textColour);
        g.drawText("Curve", t.removeFromLeft(t.getWidth() / 2), juce::Justification::centred);
        g.drawText("Plot", t, juce::Justification::centred);
    }
}

} // namespace runa
