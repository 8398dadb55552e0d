// QuarnOrvel's interface: guitar in, bowed strings out.
include("quarnorvel/Tables.js");
include("quarnorvel/Theme.js");
include("quarnorvel/Engine.js");
include("quarnorvel/Help.js");
include("quarnorvel/Controls.js");
include("quarnorvel/Presets.js");
include("quarnorvel/Header.js");
include("quarnorvel/Wire.js");
