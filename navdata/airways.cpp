// The airway loader: the files of a view's degrees, the segments that meet
// it, and the hand-over to the layer.
#include "navdata/airways.h"

#include "config/settings.h"
#include "navdata/nav_source.h"
#include "navdata/procedure_db.h"
#include "config/text_lines.h"
#include "platform/files.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_set>

namespace {

// Never destroyed: a loader still running at exit ends with the process.
ListLoader<AirwaySegment>& Loader = *new ListLoader<AirwaySegment>;

// The file of a degree in one folder; false when it does not open.
FILE* OpenAirwayFile(const char* folder, int degree, char* path, size_t size)
{
    // An empty folder, such as a source folder that was not set, opens nothing.
    if (!folder[0])
        return nullptr;
    char name[32];
    FormatAirwayFileName(name, sizeof(name), degree);
    // A path that FormatText cannot write gives no file.
    if (!FormatText(path, size, "%s/%s", folder, name))
        return nullptr;
    return OpenFile(path, "rb");
}

FILE* OpenAirwayDegree(const AirwayFolders& folders, int degree, char* path, size_t size)
{
    // The source folder is tried before the common one. path is left holding the last path tried.
    FILE* f = OpenAirwayFile(folders.source, degree, path, size);
    return f ? f : OpenAirwayFile(folders.common, degree, path, size);
}

// Unparsable rows and rows off the view are skipped. The stop flag is checked every 256 lines, and
// false means only that the load was stopped.
bool ReadAirwayFile(FILE* f, const WholeDegrees& view, std::unordered_set<std::string>* seen,
                    std::vector<AirwaySegment>* out, const std::atomic<bool>& stop)
{
    std::string line;
    int sinceCheck = 0;
    while (ReadTextLine(f, &line)) {
        if (++sinceCheck >= 256) {
            sinceCheck = 0;
            if (stop.load())
                return false;
        }
        AirwaySegment s;
        if (!ParseAirwayRow(line, &s))
            continue;
        if (!SegmentHitsBox(view.latLow, view.latHigh, view.lonLow, view.lonHigh, s))
            continue;
        // The files of all the degrees a segment crosses hold it.
        if (!seen->insert(line).second)
            continue;
        // The course is worked out only for segments that are kept.
        s.course = SegmentBearing(s);
        out->push_back(s);
    }
    return true;
}

}  // namespace

AirwayFolders GetAirwayFolders(int navAirways)
{
    AirwayFolders folders;
    // Only settings 1 and 2 name a folder. Any other value returns the folders as constructed,
    // with nothing filled in here.
    const char* height = navAirways == 1 ? "HighAltitude" : navAirways == 2 ? "LowAltitude" : nullptr;
    if (!height)
        return folders;
    static const NavSource order[] = {NavSourceMSFS, NavSourceAFS2, NavSourceP3D,
                                      NavSourceXPL,  NavSourceFSX,  NavSourceFS9};
    NavSource source = PickNavSource(order, 6);
    // Only a picked source other than OpenAIP gets a source folder; the common folder under
    // DataFolder is always set.
    if (source != NavSourceOpenAIP)
        FormatNavdataPath(folders.source, sizeof(folders.source), source, height);
    FormatText(folders.common, sizeof(folders.common), "%s/Navdata/%s", DataFolder, height);
    return folders;
}

void GetAirwayFilePath(char* destination, int degree, size_t size)
{
    if (size == 0)
        return;
    destination[0] = '\0';
    AirwayFolders folders = GetAirwayFolders(Settings.NavAirways);
    // The file is opened only to learn which folder holds it, and closed at once.
    FILE* f = OpenAirwayDegree(folders, degree, destination, size);
    if (f) {
        std::fclose(f);
        return;
    }
    char name[32];
    FormatAirwayFileName(name, sizeof(name), degree);
    // When no folder holds the degree, the common folder's path for that name is given.
    if (folders.common[0])
        FormatText(destination, size, "%s/%s", folders.common, name);
}

std::vector<int> AirwayDegreeOrder(const WholeDegrees& view)
{
    std::vector<int> order;
    std::unordered_set<int> taken;
    auto add = [&](int d) {
        // Degrees are compared wrapped, so a view wider than 360 degrees reads each file once. The
        // degrees are returned unwrapped, and the caller wraps them.
        if (taken.insert(WrapDegree(d)).second)
            order.push_back(d);
    };
    // The view's degrees are ordered from its middle eastward, then westward, so the files nearest
    // the centre are read first. The high bound is excluded. For example, lonLow -3 and lonHigh 4
    // give mid 0 and the order 0, 1, 2, 3, -1, -2, -3.
    int mid = (view.lonLow + view.lonHigh) / 2;
    for (int d = mid; d < view.lonHigh && taken.size() < 360; ++d)
        add(d);
    for (int d = mid - 1; d >= view.lonLow && taken.size() < 360; --d)
        add(d);
    return order;
}

bool LoadAirwaysInView(const AirwayFolders& folders, const WholeDegrees& view, std::vector<AirwaySegment>* out,
                       const std::atomic<bool>& stop)
{
    // One set serves every file of a load, so a segment repeated in the files of several degrees
    // is kept only once.
    std::unordered_set<std::string> seen;
    for (int degree : AirwayDegreeOrder(view)) {
        if (stop.load())
            return false;
        char path[600];
        FILE* f = OpenAirwayDegree(folders, WrapDegree(degree), path, sizeof(path));
        if (!f)
            continue;  // a degree without airways
        bool read = ReadAirwayFile(f, view, &seen, out, stop);
        // The file is closed before a stop is passed on.
        std::fclose(f);
        if (!read)
            return false;
    }
    return true;
}

bool UpdateAirways(double latMin, double latMax, double lonMax, double lonMin)
{
    WholeDegrees view;
    if (!Loader.WantsStart(latMin, latMax, lonMin, lonMax, &view))
        return Loader.IsReady();
    AirwayFolders folders = GetAirwayFolders(Settings.NavAirways);
    // The folders and view are captured by value when the load starts. Swapping in an empty vector
    // releases the memory of the list's last use.
    Loader.Start(view, [folders, view](std::vector<AirwaySegment>* target, const std::atomic<bool>& stop) {
        std::vector<AirwaySegment>().swap(*target);
        return LoadAirwaysInView(folders, view, target, stop);
    });
    return Loader.IsReady();
}

void ClearAirways()
{
    // After clearing, the loader is asked for a reload.
    Loader.Clear();
    Loader.RequestReload();
}

bool TakeNewAirwayList() { return Loader.TakeNewList(); }
const std::vector<AirwaySegment>& GetDrawnAirways() { return Loader.Drawn(); }
uint64_t GetDrawnAirwaysGeneration() { return Loader.Generation(); }
WholeDegrees GetDrawnAirwayView() { return Loader.DrawnView(); }
bool IsAirwayLoaderRunning() { return Loader.IsRunning(); }
void StopAirwayLoader() { Loader.Stop(); }

void ReleaseNavResources() { CloseNavdataDb(); }
