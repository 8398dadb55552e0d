// Control callbacks, the display timer and the first values for the engine.

const var QO_INST_INDEX = QO_INDEX["vn_inst"];

// the last shown display values, to repaint only what changed (and, last,
// the window size the size menu shows)
const var QO_SHOWN = [];

for (i = 0; i < 15; i++)
    QO_SHOWN.push(-1000);

inline function qoChanged(slot, value, tolerance)
{
    if (Math.abs(QO_SHOWN[slot] - value) <= tolerance)
        return false;

    QO_SHOWN[slot] = value;
    return true;
}

// the bank's state, instrument and range as the loader last wrote them
// together: its state slot is -1 while it writes, so a reading that finds the
// state the same before and after the others has them from one moment
const var QO_BANK = {"state": 1, "inst": -1, "lo": 0, "hi": 0};

inline function qoReadBank()
{
    local state = QO_VALUES[6];
    local lo = QO_VALUES[11];
    local hi = QO_VALUES[12];
    local inst = QO_VALUES[13];

    // being written: what was read last stays
    if (state < 0 || QO_VALUES[6] != state)
        return;

    QO_BANK.state = Math.round(Math.range(state, 0, 3));
    QO_BANK.inst = Math.round(Math.range(inst, -1, 18));
    QO_BANK.lo = Math.round(lo);
    QO_BANK.hi = Math.round(hi);
}

// The header and the note box's range, from one reading of the loader and
// the instrument the menu shows: that instrument is loading until the loader
// has finished an attempt for it (the state of the attempt before belongs to
// another), and a range shows only beside READY, that of the bank named.
inline function qoShowBank()
{
    qoReadBank();

    local chosen = qoSettingValue(QO_INST_INDEX, QO_CONTROLS[QO_INST_INDEX].getValue());
    local bank = QO_BANK.state;
    local named = QO_BANK.inst;

    if (named >= 0 && named != chosen)
        bank = 1;

    if (bank == 1)
        named = chosen;

    // the state goes first: READY only ever comes with the name shown already,
    // so a paint between the two labels shows LOADING beside the name before,
    // never READY beside another instrument
    if (qoChanged(6, bank, 0.0))
    {
        BankState.set("text", QO_BANK_STATES[bank]);
        BankState.set("textColour", [QO_COLOURS.dim, QO_COLOURS.warn, QO_COLOURS.good, QO_COLOURS.bad][bank]);
    }

    if (qoChanged(13, named, 0.0))
        HeaderInstrument.set("text", named < 0 ? "--" : QO_INSTRUMENTS[named].name);

    local lo = bank == 2 ? QO_BANK.lo : 0;
    local hi = bank == 2 ? QO_BANK.hi : 0;

    if (NoteDisplay.data.lo != lo || NoteDisplay.data.hi != hi)
    {
        NoteDisplay.data.lo = lo;
        NoteDisplay.data.hi = hi;
        NoteDisplay.repaint();
    }
}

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

    // the header follows the menu at once, not at the next tick
    if (index == QO_INST_INDEX)
        qoShowBank();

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
        qoStepPreset(-1);
    else if (component == PresetNext)
        qoStepPreset(1);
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

// a restored state: its preset by name (in the list as the file holds it
// now), unmodified where every value matches it; one no longer in the list
// keeps its name, marked, as its values cannot be compared (a state without a
// name keeps the preset shown)
inline function qoOnPresetState(component, value)
{
    local name = typeof(value) == "object" && typeof(value.name) == "string" ? value.name : "";
    qoRefreshUserPresets();
    local found = name == "" ? -1 : qoFindPreset(name);

    if (name != "")
        qoRestoredName = found < 0 ? name : "";

    if (found >= 0)
        qoCurrentPreset = found;

    qoPresetEdited = qoRestoredName != "" || !qoHoldsPreset(qoCurrentPreset);
    qoShowPreset();
}

PresetState.setControlCallback(qoOnPresetState);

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

    if (noteChanged)
    {
        NoteDisplay.data.note = QO_SHOWN[2];
        NoteDisplay.data.cents = QO_SHOWN[10];
        // the dynamics of what sounds: none without a voice
        NoteDisplay.data.dyn = QO_SHOWN[9] > 0 ? QO_SHOWN[4] : 0;
        NoteDisplay.data.voices = QO_SHOWN[9];
        NoteDisplay.repaint();
    }

    if (qoChanged(3, Math.round(Math.range(QO_VALUES[3], 0, 1) * 100), 0.0))
        Confidence.set("text", "CONF " + QO_SHOWN[3] + " %");

    // the swell of a bow voice that sounds: none below the meters' floor
    local swell = QO_VALUES[7] > QO_METER_FLOOR ? QO_VALUES[5] : 0;

    if (qoChanged(5, Math.round(Math.range(swell, 0, 1) * 100), 0.0))
        Swell.set("text", "SWELL " + QO_SHOWN[5] + " %");

    qoShowBank();

    // the size drawn, which the standalone window may have fitted to the screen
    if (qoChanged(14, Math.round(Settings.getZoomLevel() * 100.0), 0.0))
        ZoomMenu.repaint();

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
