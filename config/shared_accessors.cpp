// The Track setting as the display and the lamps read it.
#include "config/shared_accessors.h"

#include "config/settings.h"

int GetTrackMode() { return Settings.Track; }
