// What the benchmarks share: the clocks they read (the processor time of the
// whole process, the raster threads and the layers' keeper included, of the
// calling thread alone, real time), the machine's load, which every printed
// figure carries (the machine is shared), and how a flying map moves.
#pragma once

#include <time.h>

#include <cmath>
#include <cstdint>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

inline double ClockMs(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Every thread of the process.
inline double ProcessMs() { return ClockMs(CLOCK_PROCESS_CPUTIME_ID); }
inline double ThreadMs() { return ClockMs(CLOCK_THREAD_CPUTIME_ID); }
inline double RealMs() { return ClockMs(CLOCK_MONOTONIC); }

// The one-minute load average, or -1.
inline double LoadAverage()
{
    double one = -1;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &one) != 1)
            one = -1;
        std::fclose(f);
    }
    return one;
}

inline double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A flying map's move in pixels at its frame: along a circle of radius
// pixels, a third of a pixel further each frame (at 100 pixels), never to a
// place it had before.
inline void FlyingMapOffset(double frame, double radius, double* dx, double* dy)
{
    const double a = 0.0037 * frame;
    *dx = radius * (std::cos(a) - 1);
    *dy = radius * std::sin(a);
}

} // namespace bench
