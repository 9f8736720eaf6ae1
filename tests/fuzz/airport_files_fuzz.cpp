// libFuzzer target for the airport files: an airport's detail text in its
// per-letter archive with com.txt and taxi.txt beside it, and the index of
// charted airports "Airport.idx". Whatever the bytes, the tables stay within
// their limits with terminated texts, the announced counts match what was
// kept, and the look-ups over them give answers inside the tables.
#include "config/settings.h"
#include "maps/airport_charts.h"
#include "navdata/airport_details.h"
#include "navdata/nav_tables.h"
#include "config/simulators.h"
#include "navdata/zip_writer.h"
#include "tests/fuzz/fuzz_support.h"

#include <cmath>
#include <cstring>

using fuzz::Check;

namespace {

// Fails on any table holding more entries than its Max limit or any fixed text buffer without a
// terminator; pavement and taxi-name point lists may keep fewer points than their pointCount
// announces, never more.
void CheckDetail(const AirportDetail& d)
{
    Check(d.runways.size() <= MaxRunways && d.helipads.size() <= MaxHelipads);
    Check(d.pavements.size() <= MaxPavements && d.linearFeatures.size() <= MaxLinearFeatures);
    Check(d.features140.size() <= MaxFeatures140 && d.boundary.size() <= MaxBoundaryPoints);
    Check(d.parking.size() <= MaxParking && d.coms.size() <= MaxComRecords);
    Check(d.taxiNames.size() <= MaxTaxiNames);
    Check(fuzz::IsTerminated(d.header.icao, sizeof d.header.icao));
    for (const char(&name)[AirportNameSize] : d.header.names)
        Check(fuzz::IsTerminated(name, sizeof name));
    for (const std::vector<RunwayRecord>* list : {&d.runways, &d.helipads}) {
        for (const RunwayRecord& r : *list) {
            Check(fuzz::IsTerminated(r.designator1, sizeof r.designator1));
            Check(fuzz::IsTerminated(r.designator2, sizeof r.designator2));
            Check(fuzz::IsTerminated(r.ilsIdent1, sizeof r.ilsIdent1));
            Check(fuzz::IsTerminated(r.ilsIdent2, sizeof r.ilsIdent2));
        }
    }
    for (const PavementPolygon& p : d.pavements)
        Check(fuzz::IsTerminated(p.name, sizeof p.name) && p.points.size() <= static_cast<size_t>(p.pointCount));
    for (const LinearFeature& f : d.linearFeatures)
        Check(fuzz::IsTerminated(f.name, sizeof f.name));
    // A 140 feature has no point list checked here, only its announced count, which must lie from
    // 0 to Feature140Points.
    for (const Feature140& f : d.features140)
        Check(f.pointCount >= 0 && f.pointCount <= Feature140Points);
    for (const ParkingRecord& p : d.parking)
        Check(fuzz::IsTerminated(p.name, sizeof p.name));
    for (const ComRecord& c : d.coms)
        Check(fuzz::IsTerminated(c.name, sizeof c.name));
    for (const TaxiNameRecord& t : d.taxiNames)
        Check(fuzz::IsTerminated(t.name, sizeof t.name) && t.points.size() <= static_cast<size_t>(t.pointCount));
    Check(d.comTypeCountMax >= 0);
}

void LoadDetails(std::string_view entry, std::string_view com, std::string_view taxi)
{
    // Both statics run once per process, so the scratch root and its four folders are made before
    // the first input and reused by all later ones.
    static const std::string root = fuzz::Scratch();
    static const bool folders = [] {
        for (const char* f : {"/Navdata", "/Navdata/MSFS", "/Navdata/MSFS/Default", "/Airports"})
            fuzz::MakeFolder(root + f);
        return true;
    }();
    (void)folders;
    // Only the EDDH entry carries fuzz bytes; EDHL is a fixed well-formed line written into the
    // same E.zip, so the loader sees a second airport beside the one being fuzzed.
    Check(WriteZipArchive((root + "/Navdata/MSFS/Default/E.zip").c_str(),
                          {{"E/EDDH.txt", std::string(entry)}, {"E/EDHL.txt", "1 53 EDHL 3.0 53.8 10.7 A B C D\n"}}));
    fuzz::WriteBytes(root + "/Navdata/MSFS/com.txt", com);
    fuzz::WriteBytes(root + "/Navdata/taxi.txt", taxi);
    // Called before every load so the details checked below come only from this input's files.
    FreeAirportDetails();
    if (LoadAirportDetails("EDDH")) {
        const AirportDetail& d = GetAirportDetail();
        CheckDetail(d);
        int32_t elevation = 0;
        double distance = GetNearestRunwayEndDistance(10.0, 53.6, &elevation);
        // Fails only when the distance is NaN while no runway was kept.
        Check(!std::isnan(distance) || d.runways.empty() == false);
        // The result is ignored; the call only has to run without faulting on the loaded tables.
        GetAirportElevation();
    }
    AirportHeader header;
    // Runs whether or not the full load succeeded, reading the header from the same archive entry.
    if (ReadAirportHeader("EDDH", &header))
        Check(fuzz::IsTerminated(header.icao, sizeof header.icao));
}

void LoadChartIndex(std::string_view index, const uint8_t* data, size_t size)
{
    fuzz::WriteBytes(fuzz::ScratchPath("Airports/Airport.idx"), index);
    SaveAirportIndex();  // forgets the one loaded before, writing it where it came from
    // SaveAirportIndex may have rewritten this path with the previously loaded index, so the
    // input's bytes are written again before loading.
    fuzz::WriteBytes(fuzz::ScratchPath("Airports/Airport.idx"), index);
    // Loading must succeed for any bytes, even when no record is kept.
    Check(LoadAirportIndex());
    int n = GetAirportIndexCount();
    Check(n >= 0);
    // At most 64 records are read back, which bounds the time one input takes on a large announced
    // count.
    for (int i = 0; i < n && i < 64; ++i) {
        AirportIndexRecord r;
        Check(GetAirportIndexRecord(i, &r) && fuzz::IsTerminated(r.icao, sizeof r.icao));
    }
    // The first two input bytes, which also belong to the first part, pick the position: byte 0
    // gives lat 0*0.7-90 = -90 up to 255*0.7-90 = 88.5, byte 1 gives lon -180 up to 255*1.4-180 =
    // 177; shorter inputs fall back to 53.6, 10.0.
    double lat = size > 0 ? data[0] * 0.7 - 90 : 53.6, lon = size > 1 ? data[1] * 1.4 - 180 : 10.0;
    SelectAirportAtPosition(lat, lon);
    // The selected airport's text must be shorter than 8 characters whatever the index held.
    Check(std::strlen(GetSelectedChartAirport()) < 8);
    FindNearestChartedAirport();
}

}  // namespace

// Runs once before any input, so the settings and folders set here hold for every LoadDetails and
// LoadChartIndex call.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::EnterScratch(argc, argv);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("TVL_MESSAGEBOX_ANSWER", "IDOK", 1);
    // DataFolder is pointed at the same scratch root LoadDetails writes under, so the loaders read
    // the files this harness wrote.
    std::snprintf(DataFolder, sizeof DataFolder, "%s", fuzz::Scratch().c_str());
    Settings.NavDatabase = 6;
    // The MSFS simulator choice matches the Navdata/MSFS folders that LoadDetails fills.
    Settings.UseSimulator = SimulatorMsfs;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The four parts are, in order, the EDDH entry, com.txt, taxi.txt and Airport.idx.
    std::vector<std::string_view> parts = fuzz::SplitParts(data, size, 4);
    LoadDetails(parts[0], parts[1], parts[2]);
    LoadChartIndex(parts[3], data, size);
    return 0;
}
