// The virtual-screen point the map centre is drawn at: map-pixel drawing is
// placed and turned about it. GUI thread only.
#pragma once

#include <cstdint>

struct ScreenPointI {
    int32_t x, y;
};

// Set by the map view at every frame start.
extern ScreenPointI ScreenCentre;

// The angle (radians) the map symbols are turned by about ScreenCentre this
// frame: the on-screen tests turn their point by it. 0 while the layers go
// into an unturned snapshot.
extern float ViewAngle;

// (x, y) turned by ViewAngle about ScreenCentre, on the virtual screen.
void TurnAboutScreenCentre(double x, double y, double* tx, double* ty);

void GetScreenCentre(float* x, float* y);
