// Control callbacks, the display timer and the first values for the engine.

inline function qoShowValue(index, setting)
{
    if (QO_VALUE_LABELS[index] != 0)
        QO_VALUE_LABELS[index].set("text", qoFormat(index, setting));
}

// every setting's change goes to the engine with the value the control shows
inline function qoOnSetting(component, value)
{
    local index = QO_INDEX[component.getId()];
    local wasEdited = qoPresetEdited;
    local setting = qoSettingValue(index, value);
    qoSend(index, setting);
    qoShowValue(index, setting);
    qoNoteEdit();

    if (qoPresetEdited != wasEdited)
        qoShowPreset();
}

for (c in QO_CONTROLS)
    c.setControlCallback(qoOnSetting);

inline function qoSendAll()
{
    local i = 0;

    for (i = 0; i < QO_CONTROLS.length; i++)
    {
        local setting = qoSettingValue(i, QO_CONTROLS[i].getValue());
        qoSend(i, setting);
        qoShowValue(i, setting);
    }
}

reg qoLastHelpName = "";
reg qoLastHelpTime = 0;

// header buttons act on their press
inline function qoOnPresetButton(component, value)
{
    if (value < 0.5)
        return;

    local message = "";

    if (component == PresetPrev)
        qoLoadPreset(qoCurrentPreset - 1);
    else if (component == PresetNext)
        qoLoadPreset(qoCurrentPreset + 1);
    else if (component == PresetSave)
        message = qoSavePreset(PresetName.getValue());
    else if (component == PresetRename)
        message = qoRenamePreset(PresetName.getValue());
    else if (component == PresetDelete)
        message = qoDeletePreset();

    qoShowPreset();

    if (message != "")
    {
        HelpLine.set("text", message);
        qoLastHelpTime = Date.getSystemTimeMs();
        qoLastHelpName = "";
    }
}

for (b in [PresetPrev, PresetNext, PresetSave, PresetRename, PresetDelete])
    b.setControlCallback(qoOnPresetButton);

const var QO_INST_INDEX = QO_INDEX["vn_inst"];

// the last shown display values, to repaint only what changed
const var QO_SHOWN = [];

for (i = 0; i < 14; i++)
    QO_SHOWN.push(-1000);


inline function qoChanged(slot, value, tolerance)
{
    if (Math.abs(QO_SHOWN[slot] - value) <= tolerance)
        return false;

    QO_SHOWN[slot] = value;
    return true;
}

inline function qoMeter(slot, meter)
{
    local v = Math.range(QO_VALUES[slot], -100.0, 24.0);

    if (qoChanged(slot, v, 0.5))
    {
        meter.setValue(v);
        meter.repaint();
    }
}

inline function qoTick()
{
    qoMeter(0, InMeter);
    qoMeter(1, OutMeter);
    qoMeter(7, BowMeter);
    qoMeter(8, VoiceMeter);

    local noteChanged = qoChanged(2, Math.round(QO_VALUES[2]), 0.0);
    noteChanged = qoChanged(10, Math.round(QO_VALUES[10]), 0.0) || noteChanged;
    noteChanged = qoChanged(4, QO_VALUES[4], 0.02) || noteChanged;
    noteChanged = qoChanged(9, Math.round(QO_VALUES[9]), 0.0) || noteChanged;
    noteChanged = qoChanged(11, Math.round(QO_VALUES[11]), 0.0) || noteChanged;
    noteChanged = qoChanged(12, Math.round(QO_VALUES[12]), 0.0) || noteChanged;

    if (noteChanged)
    {
        NoteDisplay.data.note = QO_SHOWN[2];
        NoteDisplay.data.cents = QO_SHOWN[10];
        // the dynamics of what sounds: none without a voice
        NoteDisplay.data.dyn = QO_SHOWN[9] > 0 ? QO_SHOWN[4] : 0;
        NoteDisplay.data.voices = QO_SHOWN[9];
        NoteDisplay.data.lo = QO_SHOWN[11];
        NoteDisplay.data.hi = QO_SHOWN[12];
        NoteDisplay.repaint();
    }

    if (qoChanged(3, Math.round(Math.range(QO_VALUES[3], 0, 1) * 100), 0.0))
        Confidence.set("text", "CONF " + QO_SHOWN[3] + " %");

    if (qoChanged(5, Math.round(Math.range(QO_VALUES[5], 0, 1) * 100), 0.0))
        Swell.set("text", "SWELL " + QO_SHOWN[5] + " %");

    // the instrument the menu shows is loading until the engine has finished
    // an attempt for it; the state of the attempt before belongs to another
    local chosen = qoSettingValue(QO_INST_INDEX, QO_CONTROLS[QO_INST_INDEX].getValue());
    local attempted = Math.round(Math.range(QO_VALUES[13], -1, 18));
    local bank = Math.round(Math.range(QO_VALUES[6], 0, 3));

    if (attempted >= 0 && attempted != chosen)
        bank = 1;

    if (qoChanged(6, bank, 0.0))
    {
        BankState.set("text", QO_BANK_STATES[bank]);
        BankState.set("textColour", [QO_COLOURS.dim, QO_COLOURS.warn, QO_COLOURS.good, QO_COLOURS.bad][bank]);
    }

    if (qoChanged(13, bank == 1 ? chosen : attempted, 0.0))
        HeaderInstrument.set("text", QO_SHOWN[13] < 0 ? "--" : QO_INSTRUMENTS[QO_SHOWN[13]].name);

    // the help line follows the mouse; a preset message stays a while
    local name = Content.getComponentUnderMouse();
    local now = Date.getSystemTimeMs();

    if (name != qoLastHelpName && now - qoLastHelpTime > 1500)
    {
        qoLastHelpName = name;
        HelpLine.set("text", qoHelpFor(name));
    }
}

const var QO_TIMER = Engine.createTimerObject();
QO_TIMER.setTimerCallback(function() { qoTick(); });
QO_TIMER.startTimer(40);

qoShowPreset();
qoSendAll();
