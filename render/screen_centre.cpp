// The point the map centre is drawn at (see screen_centre.h).
#include "render/screen_centre.h"

#include <cmath>

ScreenPointI ScreenCentre = {320, 240};
float ViewAngle = 0.0f;

void GetScreenCentre(float* x, float* y)
{
    *x = static_cast<float>(ScreenCentre.x);
    *y = static_cast<float>(ScreenCentre.y);
}

void TurnAboutScreenCentre(double x, double y, double* tx, double* ty)
{
    if (ViewAngle == 0.0f) {
        *tx = x;
        *ty = y;
        return;
    }
    // As the polylines turn their points, in float.
    const float c = static_cast<float>(std::cos(static_cast<double>(ViewAngle)));
    const float s = static_cast<float>(std::sin(static_cast<double>(ViewAngle)));
    const double dx = x - ScreenCentre.x, dy = y - ScreenCentre.y;
    *tx = ScreenCentre.x + dx * c - dy * s;
    *ty = ScreenCentre.y + dx * s + dy * c;
}
