// The help line's text for the control under the mouse.
const var QO_HELP_DEFAULT = "Point at a control to read what it does.";

const var QO_HELP = {
    "in_gain": "Input Gain: level of the guitar going into the pitch tracker and the bow.",
    "blend": "Blend: balance between the bowed voice and the sampled instrument.",
    "bw_on": "Bow: switches the modelled bowed string on or off.",
    "bw_attack": "Bow Attack: how long the bow takes to swell in after a pluck.",
    "bw_sens": "Bow Sensitivity: how strongly picking harder pushes the bow.",
    "bw_sustain": "Bow Sustain: how long the bow keeps the note alive after the string fades.",
    "bw_body": "Bow Body: resonance of the wooden body around the string.",
    "bw_rosin": "Bow Rosin: grit and scratch of the bow on the string.",
    "bw_vib": "Bow Vibrato: depth of the bowed voice's vibrato.",
    "bw_rate": "Bow Vibrato Rate: speed of the bowed voice's vibrato (needs some vibrato depth).",
    "vn_on": "Voice: switches the sampled instrument on or off.",
    "vn_gate": "Voice Gate: input level below which no new note starts.",
    "vn_dyn": "Voice Dynamics: how much picking strength changes the instrument's loudness.",
    "vn_sustain": "Voice Sustain: how long the instrument holds a note.",
    "vn_attack": "Voice Attack: fade-in time of each new note.",
    "vn_release": "Voice Release: fade-out time after a note ends.",
    "vn_glide": "Voice Glide: time to slide between successive notes.",
    "vn_octave": "Voice Octave: plays one octave down, as played, or one octave up.",
    "vn_bend": "Voice Bend: follows string bends and slides with the instrument's pitch.",
    "vn_vib": "Voice Vibrato: vibrato added to the sampled instrument.",
    "vn_inst": "Instrument: the sampled instrument that follows your playing.",
    "dry": "Dry: how much of the untouched guitar is mixed in.",
    "room_mix": "Room Mix: amount of room reverb.",
    "room_decay": "Room Decay: length of the room's reverb tail.",
    "room_size": "Room Size: from a small chamber to a large hall.",
    "tone": "Tone: darker to brighter output.",
    "out_vol": "Output Volume: final level.",
    "trim": "Trim: extra level correction after everything else.",
    "PresetName": "Preset: type a name here, then Save to keep the current sound.",
    "PresetPrev": "Previous preset.",
    "PresetNext": "Next preset.",
    "PresetSave": "Save: stores the current sound under the typed name.",
    "PresetRename": "Rename: gives your current preset the typed name.",
    "PresetDelete": "Delete: removes your current preset.",
    "ZoomMenu": "Window size: click to choose from 75 % to 150 %.",
    "BankState": "Instrument bank: the sampled instrument's loading state.",
    "NoteDisplay": "The note the instrument plays, its pitch bend in cents, dynamics and voices.",
    "InMeter": "Input level.",
    "OutMeter": "Output level.",
    "BowMeter": "Bowed voice level and its swell.",
    "VoiceMeter": "Sampled instrument level."
};

// what went wrong with the user's preset file, shown where no control's help is
reg qoPresetProblem = "";

// the help text of a component name, or of the setting a label belongs to
inline function qoHelpFor(name)
{
    local text = QO_HELP[name.replace("_value", "").replace("_label", "")];

    if (typeof(text) == "string")
        return text;

    return qoPresetProblem != "" ? qoPresetProblem : QO_HELP_DEFAULT;
}
