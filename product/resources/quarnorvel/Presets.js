// Built-in presets and the user's own, kept in "my_presets.json".

// a preset of all settings: the defaults with some changed
inline function qoPreset(name, changes)
{
    local values = {};

    for (s in QO_SETTINGS)
        values[s.id] = s["default"];

    for (id in changes)
        values[id] = changes[id];

    return {"name": name, "values": values};
}

const var QO_FACTORY_PRESETS = [
    qoPreset("Init", {}),
    qoPreset("Chamber Violin", {"bw_attack": 180, "bw_body": 0.75, "vn_vib": 0.25, "room_mix": 0.35, "room_decay": 2.0}),
    qoPreset("Slow Swell", {"bw_attack": 900, "bw_sustain": 0.95, "vn_attack": 320, "vn_release": 1200,
                            "room_mix": 0.45, "room_decay": 4.5, "room_size": 0.8}),
    qoPreset("Gritty Bow", {"blend": 0.2, "bw_attack": 60, "bw_sens": 0.8, "bw_rosin": 0.8, "bw_vib": 0.15,
                            "tone": 2.0, "room_mix": 0.15}),
    qoPreset("Deep Cello", {"vn_inst": 2, "vn_octave": 0, "blend": 0.7, "bw_body": 0.9, "tone": -2.0,
                            "room_mix": 0.3, "room_decay": 3.0}),
    qoPreset("Wind Lead", {"vn_inst": 6, "blend": 0.9, "bw_on": 0, "vn_glide": 120, "vn_vib": 0.4, "room_mix": 0.25}),
    qoPreset("Brass Section", {"vn_inst": 14, "blend": 0.85, "vn_attack": 20, "vn_dyn": 0.8, "room_mix": 0.35,
                               "room_size": 0.75}),
    qoPreset("Guitar And Strings", {"dry": 0.6, "blend": 0.5, "bw_attack": 400, "room_mix": 0.4, "room_decay": 3.5})
];

const var QO_PRESET_FILE = FileSystem.getFolder(FileSystem.AppData).getChildFile("my_presets.json");
const var QO_START_TIME = Date.getSystemTimeMs();

reg qoUserPresets = [];
reg qoFileNeedsBackup = false;
reg qoCurrentPreset = 0;
reg qoPresetEdited = false;
reg qoLastLoadTime = 0;

// the name of a restored session's preset that is not in the list any more
reg qoRestoredName = "";

// the preset loaded or saved last, by name, in the host's state (made after
// the settings' controls, so that a restore reaches it after them)
const var PresetState = Content.addPanel("PresetState", 0, 0);
PresetState.set("width", 1);
PresetState.set("height", 1);
PresetState.set("visible", false);
PresetState.set("saveInPreset", true);
PresetState.set("allowCallbacks", "No Callbacks");
PresetState.setValue({"name": "Init"});

inline function qoKeepPresetName(name)
{
    PresetState.setValue({"name": name});
    qoRestoredName = "";
}

inline function qoIsPreset(p)
{
    return typeof(p) == "object" && !Array.isArray(p) && typeof(p.name) == "string" && p.name.trim() != "" &&
           typeof(p.values) == "object" && !Array.isArray(p.values);
}

// reads the user's presets; a file that is no list of presets is kept aside
// before it is overwritten, and the user is told so
inline function qoReadUserPresets()
{
    qoUserPresets = [];
    qoFileNeedsBackup = false;
    qoPresetProblem = "";

    if (!QO_PRESET_FILE.isFile())
        return;

    local data = QO_PRESET_FILE.loadAsObject();
    local broken = 0;

    if (!Array.isArray(data))
    {
        qoFileNeedsBackup = true;
        qoPresetProblem = "my_presets.json can't be read: only the built-in presets are offered. The next change "
                          + "to your presets keeps it as my_presets.broken.json.";
        return;
    }

    for (p in data)
    {
        if (qoIsPreset(p))
            qoUserPresets.push({"name": p.name.trim(), "values": p.values});
        else
            broken++;
    }

    if (broken > 0)
    {
        qoFileNeedsBackup = true;
        qoPresetProblem = broken + " of the " + data.length + " entries of my_presets.json are no presets: left out. "
                          + "The next change to your presets keeps the file as my_presets.broken.json.";
    }
}

// writes the whole list: "" when written, else what went wrong; a broken
// file is first kept aside, and then the message qoKeptAside names it
reg qoKeptAside = "";

inline function qoWriteUserPresets()
{
    qoKeptAside = "";

    if (qoFileNeedsBackup && QO_PRESET_FILE.isFile())
    {
        local backup = QO_PRESET_FILE.getParentDirectory().getChildFile("my_presets.broken.json");

        if (backup.isFile())
            backup = backup.getNonExistentSibling();

        if (!QO_PRESET_FILE.copy(backup))
            return "Can't keep the unreadable my_presets.json aside: nothing is saved.";

        qoKeptAside = " The unreadable my_presets.json is kept as " + backup.toString(backup.Filename) + ".";
    }

    qoFileNeedsBackup = false;
    qoPresetProblem = "";

    if (!QO_PRESET_FILE.writeObject(qoUserPresets))
        return "Can't write my_presets.json.";

    return "";
}

inline function qoNumPresets()
{
    return QO_FACTORY_PRESETS.length + qoUserPresets.length;
}

inline function qoPresetAt(index)
{
    if (index < QO_FACTORY_PRESETS.length)
        return QO_FACTORY_PRESETS[index];

    return qoUserPresets[index - QO_FACTORY_PRESETS.length];
}

inline function qoIsUserPreset(index)
{
    return index >= QO_FACTORY_PRESETS.length && index < qoNumPresets();
}

inline function qoFindPreset(name)
{
    local i = 0;

    for (i = 0; i < qoNumPresets(); i++)
        if (qoPresetAt(i).name == name)
            return i;

    return -1;
}

// a change counts as the user's only after start-up and a preset load have settled
inline function qoNoteEdit()
{
    local now = Date.getSystemTimeMs();

    if (now - QO_START_TIME > 3000 && now - qoLastLoadTime > 400)
        qoPresetEdited = true;
}

inline function qoCurrentValues()
{
    local values = {};
    local i = 0;

    for (i = 0; i < QO_SETTINGS.length; i++)
        values[QO_SETTINGS[i].id] = qoSettingValue(i, QO_CONTROLS[i].getValue());

    return values;
}

// a preset's value of the setting i, as a load sets it: the default when it
// has none, within the range, whole where the setting counts
inline function qoPresetValue(p, i)
{
    local s = QO_SETTINGS[i];
    local v = p.values[s.id];

    if (typeof(v) != "number")
        v = s["default"];

    v = Math.range(v, s.min, s.max);

    if (s.mode == 0)
        v = Math.round(v);

    return v;
}

// whether every control holds the preset's value (as far as a stored state
// keeps it)
inline function qoHoldsPreset(index)
{
    local p = qoPresetAt(index);
    local i = 0;

    for (i = 0; i < QO_SETTINGS.length; i++)
    {
        local s = QO_SETTINGS[i];

        if (Math.abs(qoSettingValue(i, QO_CONTROLS[i].getValue()) - qoPresetValue(p, i)) > (s.max - s.min) * 0.0001)
            return false;
    }

    return true;
}

// sets every control from a preset and tells the host and the engine
inline function qoLoadPreset(wanted)
{
    local n = qoNumPresets();

    if (n == 0)
        return;

    local index = (wanted % n + n) % n;
    local p = qoPresetAt(index);
    qoLastLoadTime = Date.getSystemTimeMs();
    local i = 0;

    for (i = 0; i < QO_SETTINGS.length; i++)
    {
        QO_CONTROLS[i].setValue(qoControlValue(i, qoPresetValue(p, i)));
        QO_CONTROLS[i].changed();
    }

    qoCurrentPreset = index;
    qoPresetEdited = false;
    qoKeepPresetName(p.name);
    qoLastLoadTime = Date.getSystemTimeMs();
}

// The file is read again before each change and the change made to what it
// holds, so that what another instance stored since is kept; a preset is
// found by its name, as another instance may have moved it in the list.

// the name shown, which the list may no longer hold
inline function qoShownName()
{
    if (qoRestoredName != "")
        return qoRestoredName;

    return qoNumPresets() > 0 ? qoPresetAt(qoCurrentPreset).name : "";
}

// reads the list again, keeping the preset shown; one gone from the file
// keeps its name, marked, as a restored one does. False when it is gone.
inline function qoRefreshUserPresets()
{
    local name = qoShownName();
    qoReadUserPresets();
    local found = qoFindPreset(name);

    if (found >= 0)
    {
        qoCurrentPreset = found;

        // a restored name that another instance has saved since
        if (qoRestoredName != "")
        {
            qoRestoredName = "";
            qoPresetEdited = !qoHoldsPreset(found);
        }

        return true;
    }

    qoCurrentPreset = Math.max(0, Math.min(qoCurrentPreset, qoNumPresets() - 1));

    if (name != "")
    {
        qoRestoredName = name;
        qoPresetEdited = true;
    }

    return false;
}

// the preset before or after the one shown, in the list as the file holds it now
inline function qoStepPreset(delta)
{
    local wasThere = qoRefreshUserPresets();

    // from a preset gone since, the one now at its place is the next
    qoLoadPreset(qoCurrentPreset + (wasThere || delta < 0 ? delta : 0));
}

// stores the current values under a name: a user preset of that name is replaced
inline function qoSavePreset(typed)
{
    local name = typed.trim();

    if (name == "")
        return "Type a name for the preset first.";

    qoRefreshUserPresets();
    local found = qoFindPreset(name);

    if (found >= 0 && !qoIsUserPreset(found))
        return "\"" + name + "\" is a built-in preset: choose another name.";

    local p = {"name": name, "values": qoCurrentValues()};

    if (found >= 0)
        qoUserPresets[found - QO_FACTORY_PRESETS.length] = p;
    else
    {
        qoUserPresets.push(p);
        found = qoNumPresets() - 1;
    }

    local problem = qoWriteUserPresets();

    if (problem != "")
        return problem;

    qoCurrentPreset = found;
    qoPresetEdited = false;
    qoKeepPresetName(name);
    return "Saved \"" + name + "\"." + qoKeptAside;
}

inline function qoRenamePreset(typed)
{
    local name = typed.trim();
    local old = qoShownName();
    qoRefreshUserPresets();

    if (qoRestoredName != "")
        return "\"" + old + "\" is not in my_presets.json: nothing is renamed.";

    if (!qoIsUserPreset(qoCurrentPreset))
        return "Only your own presets can be renamed.";

    if (name == "")
        return "Type the new name first.";

    local found = qoFindPreset(name);

    if (found >= 0 && found != qoCurrentPreset)
        return "A preset named \"" + name + "\" exists already.";

    qoUserPresets[qoCurrentPreset - QO_FACTORY_PRESETS.length].name = name;
    local problem = qoWriteUserPresets();

    if (problem != "")
        return problem;

    qoKeepPresetName(name);

    return "Renamed to \"" + name + "\"." + qoKeptAside;
}

inline function qoDeletePreset()
{
    local name = qoShownName();
    qoRefreshUserPresets();

    if (qoRestoredName != "")
        return "\"" + name + "\" is not in my_presets.json: nothing is deleted.";

    if (!qoIsUserPreset(qoCurrentPreset))
        return "Only your own presets can be deleted.";

    qoUserPresets.removeElement(qoCurrentPreset - QO_FACTORY_PRESETS.length);
    local problem = qoWriteUserPresets();

    if (problem != "")
        return problem;

    qoCurrentPreset = Math.min(qoCurrentPreset, qoNumPresets() - 1);
    qoPresetEdited = true;
    qoKeepPresetName(qoPresetAt(qoCurrentPreset).name);
    return "Deleted \"" + name + "\"." + qoKeptAside;
}

qoReadUserPresets();

if (qoPresetProblem != "")
    HelpLine.set("text", qoPresetProblem);
