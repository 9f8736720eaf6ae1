// The aspect layouts of the bezel and the aspect detection.
#include "config/screen_layout.h"

#include "platform/window.h"

#include <cmath>

// Starts as the 16:9 column at compile time; only ApplyAspectLayout replaces it.
constinit ScreenLayoutValues ScreenLayout = ScreenLayoutColumns[0];
ScreenAspectBlock ScreenAspect;

int GetAspectRatio() { return ScreenAspect.ratio; }

void SetAspectRatio(int aspectRatio) { ScreenAspect.ratio = aspectRatio; }

double GetAspectValue() { return ScreenAspect.value; }

double AspectValueOf(int aspectRatio)
{
    if (aspectRatio == 1)
        return 16.0 / 9.0;
    if (aspectRatio == 2)
        return 1.6;
    return 4.0 / 3.0;
}

// Ratio 4 (free) and any unknown value fall through to the 4:3 column, just as they do in
// AspectValueOf.
int ScreenLayoutColumn(int aspectRatio) { return aspectRatio == 1 ? 0 : aspectRatio == 2 ? 1 : 2; }

void ApplyAspectLayout()
{
    ScreenLayout = ScreenLayoutColumns[ScreenLayoutColumn(ScreenAspect.ratio)];
    ScreenAspect.value = AspectValueOf(ScreenAspect.ratio);
}

// For 1920 x 1200, r = 1.6, so the 16:10 distance is 0 and the result is 2. For 1280 x 1024, r =
// 1.25 is nearest 4:3 and the result is 3.
int AspectRatioForSize(int width, int height)
{
    if (height <= 0)
        return 1;
    double r = static_cast<double>(width) / height;
    double to169 = std::fabs(r - 16.0 / 9.0);
    double to1610 = std::fabs(r - 1.6);
    double to43 = std::fabs(r - 4.0 / 3.0);
    if (to1610 <= to169)
        return to43 <= to1610 ? 3 : 2;
    return to43 <= to169 ? 3 : 1;
}

// The primary-screen size remains when no monitor is found or its info cannot be read.
// ScreenLayout is not touched here; ApplyAspectLayout must run afterwards.
void DetectAspectRatio(HWND window)
{
    int width = GetSystemMetrics(SM_CXSCREEN);
    int height = GetSystemMetrics(SM_CYSCREEN);
    HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONULL);
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    if (monitor && GetMonitorInfoA(monitor, &info)) {
        width = info.rcMonitor.right - info.rcMonitor.left;
        height = info.rcMonitor.bottom - info.rcMonitor.top;
    }
    ScreenAspect.ratio = AspectRatioForSize(width, height);
    ScreenAspect.value = AspectValueOf(ScreenAspect.ratio);
}
