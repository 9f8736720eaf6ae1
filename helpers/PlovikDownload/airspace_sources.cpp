// OpenAir airspaces and awy.dat airways into the map program's airspace
// text and airway files.
#include "airspace_sources.h"

#include "navdata/nav_file_io.h"
#include "config/text_lines.h"
#include "platform/codepage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace {

// Degrees to radians, for the flat-plane arithmetic of circles and arcs below.
constexpr double RadiansPerDegree = 3.14159265358979 / 180.0;
// Circles and arcs are drawn as chords at most 5 degrees of bearing apart. A full circle gets 72
// steps and 73 points, and its last point equals its first.
constexpr double ArcStepDegrees = 5.0;

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Only spaces and tabs are stripped. A line that holds nothing else becomes the empty string, so
// callers can test for emptiness.
std::string Trim(const std::string& text)
{
    size_t a = text.find_first_not_of(" \t");
    if (a == std::string::npos)
        return "";
    size_t b = text.find_last_not_of(" \t");
    return text.substr(a, b - a + 1);
}

// from_chars must use up the whole trimmed word, so "12.5" passes while "12.5NM", "" and a leading
// '+' fail. The isfinite test also turns away infinities and NaN spelled out in the text.
bool ToNumber(const std::string& word, double* out)
{
    std::string w = Trim(word);
    auto [end, error] = std::from_chars(w.data(), w.data() + w.size(), *out);
    return !w.empty() && error == std::errc() && end == w.data() + w.size() && std::isfinite(*out);
}

// UTF-8 text as code page 1252; text that is no UTF-8 is taken as it is.
std::string ToCodePage(const std::string& text)
{
    // Each character is decoded in turn. The first U+FFFD returns the bytes unchanged, and only
    // text whose every character decodes is passed to FromUtf8. A zero length stops the walk
    // early.
    for (size_t i = 0; i < text.size();) {
        uint32_t code = 0;
        size_t n = DecodeUtf8(text.c_str() + i, &code);
        if (n == 0)
            break;
        if (code == 0xFFFD)
            return text;
        i += n;
    }
    return FromUtf8(text);
}

// "DD:MM:SS.s", "DD:MM.m" or "DD.d" as degrees.
bool ParseDegrees(const std::string& text, double max, double* out)
{
    std::vector<double> parts;
    std::stringstream in(Trim(text));
    for (std::string part; std::getline(in, part, ':');) {
        double v;
        if (!ToNumber(part, &v) || v < 0)
            return false;
        parts.push_back(v);
    }
    // One to three parts are accepted. "52:30:36:1" is rejected, and so is an empty text.
    if (parts.empty() || parts.size() > 3)
        return false;
    double minutes = parts.size() > 1 ? parts[1] : 0, seconds = parts.size() > 2 ? parts[2] : 0;
    if (minutes >= 60 || seconds >= 60)
        return false;
    *out = parts[0] + minutes / 60.0 + seconds / 3600.0;
    return *out <= max;
}

struct Position {
    double lat, lon;
};

// Positions near a centre on a plane scaled by the centre's latitude: good
// to well within a pixel for the radii airspaces have.
Position AtBearing(const Position& c, double bearingDegrees, double nm)
{
    double b = bearingDegrees * RadiansPerDegree;
    double lat = c.lat + nm / 60.0 * std::cos(b);
    double lon = c.lon + nm / 60.0 * std::sin(b) / std::max(std::cos(c.lat * RadiansPerDegree), 1e-6);
    return {lat, lon};
}

// This is the inverse of AtBearing on the same plane. The bearing comes out in -180..180,
// clockwise from north. A point 0.1 degree due north gives north = 6, east = 0: 6 nm at bearing 0.
void BearingAndDistance(const Position& c, const Position& p, double* bearingDegrees, double* nm)
{
    double north = (p.lat - c.lat) * 60.0;
    double east = (p.lon - c.lon) * 60.0 * std::cos(c.lat * RadiansPerDegree);
    *nm = std::hypot(north, east);
    *bearingDegrees = std::atan2(east, north) / RadiansPerDegree;
}

// The points of an arc of sweep degrees (negative: anticlockwise) from a
// bearing on, both ends included.
void AddSweep(std::vector<AirspacePoint>* points, const Position& c, double nm, double from, double sweep)
{
    // At least one step is taken, so a zero sweep still adds two equal points. A 90-degree sweep
    // takes 18 steps and adds 19 points.
    int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / ArcStepDegrees)));
    for (int k = 0; k <= steps; ++k) {
        Position p = AtBearing(c, from + sweep * k / steps, nm);
        points->push_back({p.lat, p.lon});
    }
}

// The arc from one bearing to another the given way round.
void AddArc(std::vector<AirspacePoint>* points, const Position& c, double nm, double from, double to, bool clockwise)
{
    // The +720 keeps fmod's argument positive for bearings within ±360, which Arc checks.
    // Clockwise from 350 to 10 gives fmod(380, 360) = +20. Anticlockwise from 10 to 350 gives -20.
    // Equal bearings give a zero sweep, not a full circle.
    double sweep = clockwise ? std::fmod(to - from + 720.0, 360.0) : -std::fmod(from - to + 720.0, 360.0);
    AddSweep(points, c, nm, from, sweep);
}

// The class of the map for an OpenAir class; empty for kinds it does not show.
std::string MapClass(const std::string& openAir)
{
    // CTR and the single letters A to G pass unchanged, and R, Q and P all become R. Anything else
    // is empty, and Finish then counts the airspace as skipped.
    std::string c = Upper(Trim(openAir));
    if (c == "CTR")
        return c;
    if (c.size() == 1 && std::strchr("ABCDEFG", c[0]))
        return c;
    if (c == "R" || c == "Q" || c == "P")
        return "R";
    return "";
}

// Holds one airspace at a time. An AC line finishes the one before and begins the next, and the
// other keys act only while one is open. The caller must call Finish after the last line. The
// centre and hasCentre_ are not reset by Begin, so a centre set for one airspace still holds for
// the next.
class OpenAirReader {
  public:
    OpenAirReader(std::vector<AirspaceRecord>* out, ReadCounts* counts) : out_(out), counts_(counts) {}

    void Line(const std::string& raw)
    {
        // From the first '*' on, a line is a comment. The key is its first two characters, so a "V
        // " key keeps its blank, and lines shorter than two characters are ignored.
        std::string line = Trim(raw.substr(0, raw.find('*')));
        if (line.size() < 2)
            return;
        std::string key = Upper(line.substr(0, 2)), value = Trim(line.substr(2));
        if (key == "AC") {
            Finish();
            Begin(value);
        } else if (!open_) {
            return;
        } else if (key == "AN") {
            name_ = ToCodePage(value);
        } else if (key == "AL") {
            lower_ = OpenAirLimit(value);
        } else if (key == "AH") {
            upper_ = OpenAirLimit(value);
        } else if (key == "AF") {
            double mhz;
            // Megahertz are stored as whole kilohertz, so 118.275 becomes 118275. Values outside
            // 0..1000 MHz leave the frequency at 0.
            if (ToNumber(value, &mhz) && mhz > 0 && mhz < 1000)
                frequency_ = static_cast<int32_t>(std::lround(mhz * 1000.0));
        } else if (key == "V ") {
            Variable(value);
        } else if (key == "DP") {
            Position p;
            // A point that does not parse marks the airspace damaged. Finish then drops it rather
            // than draw a shape missing a corner.
            if (ParseOpenAirPosition(value, &p.lat, &p.lon))
                points_.push_back({p.lat, p.lon});
            else
                damaged_ = true;
        } else if (key == "DC") {
            double nm;
            // A circle needs an earlier X= centre and a positive radius. It is drawn as a
            // 360-degree clockwise sweep from north.
            if (ToNumber(value, &nm) && nm > 0 && hasCentre_)
                AddSweep(&points_, centre_, nm, 0, 360);
            else
                damaged_ = true;
        } else if (key == "DA") {
            Arc(value);
        } else if (key == "DB") {
            ArcBetween(value);
        }
    }

    // Finish drops the airspace, counting it as skipped, when the class is not shown, when a line
    // was damaged, or when fewer than three points remain. A second call does nothing, because
    // open_ is cleared first.
    void Finish()
    {
        if (!open_)
            return;
        open_ = false;
        if (class_.empty()) {
            ++counts_->skipped;  // a kind of airspace the map does not show
            return;
        }
        if (damaged_ || points_.size() < 3) {
            ++counts_->skipped;
            return;
        }
        // The ring is closed by repeating the first point when the file did not do so itself.
        if (points_.front().lat != points_.back().lat || points_.front().lon != points_.back().lon)
            points_.push_back(points_.front());
        AirspaceRecord a;
        CopyText(a.airspaceClass, sizeof(a.airspaceClass), class_.c_str());
        CopyText(a.name, sizeof(a.name), name_.c_str());
        CopyText(a.lower, sizeof(a.lower), lower_.c_str());
        CopyText(a.upper, sizeof(a.upper), upper_.c_str());
        a.frequency = frequency_;
        // The box starts inverted, so the first point sets all four bounds.
        a.latMin = a.lonMin = 1000;
        a.latMax = a.lonMax = -1000;
        for (const AirspacePoint& p : points_) {
            // The negated test also catches NaN. A single point off the globe skips the whole
            // airspace.
            if (!(p.lat >= -90 && p.lat <= 90 && p.lon >= -180 && p.lon <= 180)) {
                ++counts_->skipped;
                return;
            }
            a.latMin = std::min(a.latMin, p.lat);
            a.latMax = std::max(a.latMax, p.lat);
            a.lonMin = std::min(a.lonMin, p.lon);
            a.lonMax = std::max(a.lonMax, p.lon);
        }
        // points_ is moved out here, and Begin clears it before the next airspace uses it again.
        a.points = std::move(points_);
        out_->push_back(std::move(a));
        ++counts_->records;
    }

  private:
    // Limits default to "GND" below and "-" above, and the frequency to 0, when the file gives
    // none. Drawing direction returns to clockwise for each airspace.
    void Begin(const std::string& openAirClass)
    {
        open_ = true;
        damaged_ = false;
        class_ = MapClass(openAirClass);
        name_.clear();
        lower_ = "GND";
        upper_ = "-";
        frequency_ = 0;
        points_.clear();
        clockwise_ = true;
    }

    void Variable(const std::string& value)
    {
        std::string v = Upper(value);
        size_t eq = v.find('=');
        if (eq == std::string::npos)
            return;
        // Only X (the centre) and D (the direction) are acted on. "D=-" turns to anticlockwise,
        // and any other value turns back to clockwise.
        std::string name = Trim(v.substr(0, eq)), what = Trim(v.substr(eq + 1));
        if (name == "X") {
            // A centre that fails to parse both clears hasCentre_ and damages the airspace. Later
            // arcs and circles are then refused.
            hasCentre_ = ParseOpenAirPosition(what, &centre_.lat, &centre_.lon);
            damaged_ = damaged_ || !hasCentre_;
        } else if (name == "D") {
            clockwise_ = what != "-";
        }
    }

    void Arc(const std::string& value)
    {
        std::stringstream in(value);
        std::string a, b, c;
        // The value reads as radius, start bearing and end bearing. The third field takes the rest
        // of the line.
        std::getline(in, a, ',');
        std::getline(in, b, ',');
        std::getline(in, c);
        double nm, from, to;
        // A bearing off the circle would sweep by a step count no int holds.
        if (!hasCentre_ || !ToNumber(a, &nm) || !ToNumber(b, &from) || !ToNumber(c, &to) || nm <= 0 ||
            std::fabs(from) > 360 || std::fabs(to) > 360) {
            damaged_ = true;
            return;
        }
        AddArc(&points_, centre_, nm, from, to, clockwise_);
    }

    void ArcBetween(const std::string& value)
    {
        // The two positions are split at the first comma. The radius is the distance from the
        // centre to the first point, and the direction comes from the last D= setting.
        size_t comma = value.find(',');
        Position p, q;
        if (!hasCentre_ || comma == std::string::npos || !ParseOpenAirPosition(value.substr(0, comma), &p.lat, &p.lon) ||
            !ParseOpenAirPosition(value.substr(comma + 1), &q.lat, &q.lon)) {
            damaged_ = true;
            return;
        }
        double from, to, nm, ignored;
        BearingAndDistance(centre_, p, &from, &nm);
        BearingAndDistance(centre_, q, &to, &ignored);
        AddArc(&points_, centre_, nm, from, to, clockwise_);
        // The arc ends where the file says, not where the rounded radius puts it.
        points_.back() = {q.lat, q.lon};
    }

    std::vector<AirspaceRecord>* out_;
    ReadCounts* counts_;
    bool open_ = false, damaged_ = false, clockwise_ = true, hasCentre_ = false;
    std::string class_, name_, lower_, upper_;
    int32_t frequency_ = 0;
    Position centre_{0, 0};
    std::vector<AirspacePoint> points_;
};

// Splits at any whitespace, and repeated blanks give no empty words.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// Names joined by '-' cut at the last whole name within 10 characters.
std::string AirwayName(const std::string& names)
{
    // For example, "UL607-UN869-UM733" (17 characters) finds the '-' at index 5 and becomes
    // "UL607". A name with no such dash, or one at index 0, is cut at 10 characters.
    if (names.size() <= 10)
        return names;
    size_t cut = names.rfind('-', 10);
    return cut == std::string::npos || cut == 0 ? names.substr(0, 10) : names.substr(0, cut);
}

// Every awy_*.txt file in the folder is removed. Files for degrees that the new data no longer
// fills therefore do not linger beside the new ones. A missing folder is left alone, and the
// function reports true whatever the removals do.
bool RemoveAirwayFiles(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code ignored;
    if (!fs::is_directory(folder, ignored))
        return true;
    for (const auto& item : fs::directory_iterator(folder, ignored)) {
        std::string name = item.path().filename().string();
        if (name.rfind("awy_", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".txt")
            fs::remove(item.path(), ignored);
    }
    return true;
}

bool WriteText(const std::string& path, const std::string& text)
{
    // The text is written byte for byte, with no change of line ends or code page.
    return WriteWholeFile(path.c_str(), std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace

// The first N or S ends the latitude, and the first E or W after it ends the longitude. Nothing
// but blanks may follow. The text is upper-cased first, so letters of either case work. For
// example, "52:30:00 N 013:15:00 E" gives 52.5 and 13.25, and S or W negates.
bool ParseOpenAirPosition(const std::string& text, double* lat, double* lon)
{
    std::string t = Upper(text);
    size_t ns = t.find_first_of("NS");
    if (ns == std::string::npos)
        return false;
    size_t ew = t.find_first_of("EW", ns + 1);
    if (ew == std::string::npos || !Trim(t.substr(ew + 1)).empty())
        return false;
    double a, b;
    if (!ParseDegrees(t.substr(0, ns), 90.0, &a) || !ParseDegrees(t.substr(ns + 1, ew - ns - 1), 180.0, &b))
        return false;
    *lat = t[ns] == 'S' ? -a : a;
    *lon = t[ew] == 'W' ? -b : b;
    return true;
}

std::string OpenAirLimit(const std::string& text)
{
    // Words are upper-cased and merged. "2500 ft MSL" becomes "2500FT MSL", "1000 M" becomes
    // "1000M", "FL 65" becomes "FL65" and "SFC" becomes "GND". An empty limit is "-". The result
    // is cut to fit the record's limit field with its terminator.
    std::vector<std::string> words = Words(Upper(text));
    std::vector<std::string> merged;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        bool number = !w.empty() && std::isdigit(static_cast<unsigned char>(w[0]));
        bool next = i + 1 < words.size();
        // "2500 FT" and "FL 65" are one word each.
        if (next && number && (words[i + 1] == "FT" || words[i + 1] == "F" || words[i + 1] == "M")) {
            merged.push_back(w + (words[i + 1] == "M" ? "M" : "FT"));
            ++i;
        } else if (next && w == "FL") {
            merged.push_back("FL" + words[i + 1]);
            ++i;
        } else if (w == "SFC") {
            merged.push_back("GND");
        } else {
            merged.push_back(w);
        }
    }
    std::string limit;
    for (const std::string& w : merged)
        limit += (limit.empty() ? "" : " ") + w;
    if (limit.empty())
        return "-";
    return limit.substr(0, sizeof(AirspaceRecord::lower) - 1);
}

// Returns false only when the file cannot be opened. The Finish after the loop closes the last
// airspace, which no AC line follows.
bool ReadOpenAir(const char* path, std::vector<AirspaceRecord>* airspaces, ReadCounts* counts)
{
    SourceLineReader reader(path);
    if (!reader.IsOpen())
        return false;
    OpenAirReader openAir(airspaces, counts);
    std::string line;
    while (reader.Next(&line))
        openAir.Line(line);
    openAir.Finish();
    return true;
}

bool ReadAwyDat(const char* path, std::vector<AirwaySegment>* high, std::vector<AirwaySegment>* low,
                ReadCounts* counts, std::string* error)
{
    SourceLineReader reader(path);
    if (!reader.IsOpen()) {
        *error = std::string("cannot read ") + path;
        return false;
    }
    std::string line;
    // Lines beginning "I" or "A", and a "<format> Version" line, are skipped only until the first
    // other line ends the header. Only format 640 is accepted.
    bool header = true;
    while (reader.Next(&line)) {
        std::vector<std::string> w = Words(line);
        if (w.empty())
            continue;
        if (header && (w[0] == "I" || w[0] == "A"))
            continue;
        if (header && w.size() >= 2 && w[1] == "Version") {
            if (w[0] != "640") {
                *error = std::string(path) + ": awy.dat format " + w[0] + " names no positions; format 640 is read";
                return false;
            }
            continue;
        }
        header = false;
        if (w[0] == "99")
            break;
        // awy.dat gives the type (1 low, 2 high), base and top; the map's
        // rows give base, top and then the type.
        AirwaySegment s;
        // A row needs exactly ten words, must parse, and must have type 1 or 2. Anything else is
        // counted as skipped, and the reading goes on.
        if (w.size() != 10 || !ParseAirwayRow(line, &s) || (s.first != 1 && s.first != 2)) {
            ++counts->skipped;
            continue;
        }
        // For example, a parsed type 2, base 180 and top 450 becomes first 180, second 450 and
        // third 2, and goes to the high list.
        const int type = s.first, base = s.second, top = s.third;
        AirwaySegment out = s;
        out.first = base;
        out.second = top;
        out.third = type;
        // The tenth word holds the airway names, shortened by AirwayName.
        CopyText(out.name, sizeof(out.name), AirwayName(w[9]).c_str());
        (type == 2 ? high : low)->push_back(out);
        ++counts->records;
    }
    return true;
}

bool WriteAirspaceFiles(const std::string& folder, const std::vector<AirspaceRecord>& airspaces, std::string* error)
{
    // The text and its index are built together, and both must be written. Either failure gives
    // the same message.
    AirspaceFiles files = BuildAirspaceFiles(airspaces);
    if (!WriteText(folder + "/Airspace.txt", files.text) ||
        !WriteWholeFile((folder + "/Airspace.idx").c_str(), files.index)) {
        *error = "cannot write the airspaces of " + folder;
        return false;
    }
    return true;
}

bool WriteAirwayFiles(const std::string& folder, const std::vector<AirwaySegment>& high,
                      const std::vector<AirwaySegment>& low, std::string* error)
{
    namespace fs = std::filesystem;
    // Each height has its own subfolder. The folder is created, cleared of old awy_ files, and
    // then filled with one file per degree key from BuildAirwayFiles. An empty list still clears
    // it. The first failed write stops everything.
    const std::pair<const char*, const std::vector<AirwaySegment>*> heights[] = {{"HighAltitude", &high},
                                                                                 {"LowAltitude", &low}};
    for (const auto& [name, segments] : heights) {
        std::string dir = folder + "/" + name;
        std::error_code ignored;
        fs::create_directories(dir, ignored);
        RemoveAirwayFiles(dir);
        for (const auto& [degree, text] : BuildAirwayFiles(*segments)) {
            char file[32];
            FormatAirwayFileName(file, sizeof(file), degree);
            if (!WriteText(dir + "/" + file, text)) {
                *error = "cannot write " + dir + "/" + file;
                return false;
            }
        }
    }
    return true;
}
