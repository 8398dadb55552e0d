#pragma once

// The transport clock is the master clock.
#include "frontend/MasterClock.h"
