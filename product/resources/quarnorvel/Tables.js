// The engine's settings in the order of its packed parameter, the display
// values it writes into the slider pack, its instruments and bank states.
// mode: 0 = whole numbers, 1 = linear, 2 = exponential.
const var QO_SETTINGS = [
    {"id": "in_gain", "name": "Input Gain", "min": -12, "max": 12, "default": 0, "mode": 1, "unit": "dB", "group": "input"},
    {"id": "blend", "name": "Blend", "min": 0, "max": 1, "default": 0.5, "mode": 1, "unit": "", "group": "input"},
    {"id": "bw_on", "name": "Bow", "min": 0, "max": 1, "default": 1, "mode": 0, "unit": "switch", "group": "bow"},
    {"id": "bw_attack", "name": "Bow Attack", "min": 5, "max": 1500, "default": 220, "mode": 2, "unit": "ms", "group": "bow"},
    {"id": "bw_sens", "name": "Bow Sensitivity", "min": 0, "max": 1, "default": 0.5, "mode": 1, "unit": "", "group": "bow"},
    {"id": "bw_sustain", "name": "Bow Sustain", "min": 0, "max": 1, "default": 0.8, "mode": 1, "unit": "", "group": "bow"},
    {"id": "bw_body", "name": "Bow Body", "min": 0, "max": 1, "default": 0.7, "mode": 1, "unit": "", "group": "bow"},
    {"id": "bw_rosin", "name": "Bow Rosin", "min": 0, "max": 1, "default": 0.35, "mode": 1, "unit": "", "group": "bow"},
    {"id": "bw_vib", "name": "Bow Vibrato", "min": 0, "max": 1, "default": 0.35, "mode": 1, "unit": "", "group": "bow"},
    {"id": "bw_rate", "name": "Bow Vibrato Rate", "min": 3, "max": 9, "default": 5.6, "mode": 1, "unit": "Hz", "group": "bow"},
    {"id": "vn_on", "name": "Violin", "min": 0, "max": 1, "default": 1, "mode": 0, "unit": "switch", "group": "violin"},
    {"id": "vn_gate", "name": "Violin Gate", "min": -72, "max": -24, "default": -50, "mode": 1, "unit": "dB", "group": "violin"},
    {"id": "vn_dyn", "name": "Violin Dynamics", "min": 0, "max": 1, "default": 0.5, "mode": 1, "unit": "", "group": "violin"},
    {"id": "vn_sustain", "name": "Violin Sustain", "min": 0, "max": 1, "default": 0.85, "mode": 1, "unit": "", "group": "violin"},
    {"id": "vn_attack", "name": "Violin Attack", "min": 0, "max": 600, "default": 40, "mode": 1, "unit": "ms", "group": "violin"},
    {"id": "vn_release", "name": "Violin Release", "min": 40, "max": 2500, "default": 450, "mode": 2, "unit": "ms", "group": "violin"},
    {"id": "vn_glide", "name": "Violin Glide", "min": 0, "max": 400, "default": 50, "mode": 1, "unit": "ms", "group": "violin"},
    {"id": "vn_octave", "name": "Violin Octave", "min": 0, "max": 2, "default": 1, "mode": 0, "unit": "", "group": "violin"},
    {"id": "vn_bend", "name": "Violin Bend", "min": 0, "max": 1, "default": 1, "mode": 0, "unit": "switch", "group": "violin"},
    {"id": "vn_vib", "name": "Violin Vibrato", "min": 0, "max": 1, "default": 0, "mode": 1, "unit": "", "group": "violin"},
    {"id": "dry", "name": "Dry", "min": 0, "max": 1, "default": 0, "mode": 1, "unit": "", "group": "output"},
    {"id": "room_mix", "name": "Room Mix", "min": 0, "max": 1, "default": 0.3, "mode": 1, "unit": "", "group": "room"},
    {"id": "room_decay", "name": "Room Decay", "min": 0.4, "max": 8, "default": 2.4, "mode": 2, "unit": "s", "group": "room"},
    {"id": "room_size", "name": "Room Size", "min": 0, "max": 1, "default": 0.6, "mode": 1, "unit": "", "group": "room"},
    {"id": "tone", "name": "Tone", "min": -6, "max": 6, "default": 0, "mode": 1, "unit": "dB", "group": "room"},
    {"id": "out_vol", "name": "Output Volume", "min": -24, "max": 12, "default": 0, "mode": 1, "unit": "dB", "group": "output"},
    {"id": "trim", "name": "Trim", "min": -24, "max": 24, "default": 0, "mode": 1, "unit": "dB", "group": "output"},
    {"id": "vn_inst", "name": "Instrument", "min": 0, "max": 18, "default": 0, "mode": 0, "unit": "", "group": "violin"}
];

// slot names of the display values, in slot order
const var QO_DISPLAY = ["in_db", "out_db", "note", "conf", "dyn", "swell", "bank", "bow_db", "vn_db", "voices",
                        "cents", "lo", "hi", "inst"];

// file stem and shown name of each instrument, by index
const var QO_INSTRUMENTS = [
    {"stem": "violin", "name": "Violin"},
    {"stem": "viola", "name": "Viola"},
    {"stem": "cello", "name": "Cello"},
    {"stem": "bass", "name": "Double Bass"},
    {"stem": "vln_section", "name": "Violin Section"},
    {"stem": "vc_section", "name": "Cello Section"},
    {"stem": "flute", "name": "Flute"},
    {"stem": "alto_flute", "name": "Alto Flute"},
    {"stem": "oboe", "name": "Oboe"},
    {"stem": "clarinet", "name": "Clarinet"},
    {"stem": "bass_clarinet", "name": "Bass Clarinet"},
    {"stem": "bassoon", "name": "Bassoon"},
    {"stem": "soprano_sax", "name": "Soprano Sax"},
    {"stem": "alto_sax", "name": "Alto Sax"},
    {"stem": "trumpet", "name": "Trumpet"},
    {"stem": "muted_trumpet", "name": "Muted Trumpet"},
    {"stem": "horn", "name": "Horn"},
    {"stem": "trombone", "name": "Trombone"},
    {"stem": "tuba", "name": "Tuba"}
];

const var QO_BANK_STATES = ["NOT FOUND", "LOADING", "READY", "ERROR"];

const var QO_OCTAVES = ["-1 Oct", "As Played", "+1 Oct"];
