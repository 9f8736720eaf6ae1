// The aircraft values of the current frame and the angles derived from them.
#include "simlink/aircraft_values.h"

#include "navdata/map_centre.h"
#include "platform/units.h"
#include "simlink/sim_link.h"

#include <atomic>

AircraftWorkingValues Aircraft;
double TrackAngle = 0;
double AirVectorAngle = 0;
int32_t TrackVectorLength = 0;

// Atomic so that the GUI thread's SetMagneticVariation and reads on other threads need no lock;
// Aircraft.MagneticVariation is a separate value.
static std::atomic<float> MagneticVariation{0.0f};

double GetAircraftAltitude()
{
    return Aircraft.Altitude;
}

double GetAirVectorAngleRad() { return AirVectorAngle; }

double GetBankAngleRad()
{
    // The facade's bank is in degrees; RadiansPerDegree8 turns it into radians, so 30 becomes
    // about 0.524.
    double bank = 0;
    SimLinkGetVar(SimVarBank, &bank);
    return bank * RadiansPerDegree8;
}

double GetHeightAboveGround() { return Aircraft.HeightAboveGround; }

void GetMagneticVariation(float* out)
{
    // A null out writes nothing.
    if (out)
        *out = MagneticVariation.load();
}

void SetMagneticVariation(float degrees)
{
    MagneticVariation.store(degrees);
}

void PredictPosition(double* lat, double* lon, double seconds)
{
    // The prediction starts from the map centre, not the aircraft, and moves each coordinate on by
    // rate times seconds: a latitude rate of 0.001 over 30 seconds adds 0.03.
    double latRate = 0;
    double lonRate = 0;
    SimLinkGetVar(SimVarLatitudeRate, &latRate);
    SimLinkGetVar(SimVarLongitudeRate, &lonRate);
    *lat = MapCenter.latitude.load() + seconds * latRate;
    *lon = MapCenter.longitude.load() + seconds * lonRate;
}
