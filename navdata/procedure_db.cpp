// The procedure database's queries: runways and procedures of Navdata.db.
#include "navdata/procedure_db.h"

#include "config/settings.h"
#include "navdata/route_geometry.h"
#include "platform/files.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>

namespace {

// The one shared connection. Connection opens it lazily, and CloseNavdataDb closes it and resets
// it to null so that a later query opens it again.
sqlite3* NavdataDb = nullptr;
// Every exported query holds this lock for the whole call, including the reading of rows, because
// Connection and Query touch NavdataDb without locking.
std::mutex NavdataDbLock;

void ReportSqlError(const char* text)
{
    std::fprintf(stderr, "SQL error: %s\n", text);
}

// The open connection, opening it when it is not; null while the file is
// missing (the next query tries again). Called under the lock.
sqlite3* Connection()
{
    if (NavdataDb != nullptr)
        return NavdataDb;
    char path[600], resolved[600];
    std::snprintf(path, sizeof path, "%s/Navdata/Navdata.db", DataFolder);
    ResolvePath(path, resolved, sizeof resolved);
    if (!IsReplaceableFile(resolved))
        return nullptr;
    sqlite3* db = nullptr;
    // The flags give read-write without SQLITE_OPEN_CREATE, so SQLite does not create a missing
    // file. A failed open may still return a handle, so it is closed before null is returned.
    if (sqlite3_open_v2(resolved, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    // The handle is kept only after a successful open, so a failed attempt is retried by the next
    // query.
    NavdataDb = db;
    return NavdataDb;
}

// One prepared query; its rows are read through Next. A query that cannot
// be prepared says why on the error stream and yields no rows.
class Query {
  public:
    // With no connection the statement stays null. Bind then does nothing and Next returns false
    // at once, so callers see no rows rather than an error.
    explicit Query(const char* sql)
    {
        sqlite3* db = Connection();
        if (db != nullptr && sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) {
            ReportSqlError(sqlite3_errmsg(db));
            sqlite3_finalize(statement_);
            statement_ = nullptr;
        }
    }
    ~Query() { sqlite3_finalize(statement_); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may change or go away
    // before Next is called.
    Query& Bind(int index, const char* text)
    {
        if (statement_ != nullptr)
            sqlite3_bind_text(statement_, index, text, -1, SQLITE_TRANSIENT);
        return *this;
    }
    Query& Bind(int index, int32_t value)
    {
        if (statement_ != nullptr)
            sqlite3_bind_int(statement_, index, value);
        return *this;
    }
    // Any step result other than a row ends the caller's loop, whether the query is done or
    // failed, so an error partway through looks like the end of the rows.
    bool Next() { return statement_ != nullptr && sqlite3_step(statement_) == SQLITE_ROW; }
    int32_t Int(int column) { return sqlite3_column_int(statement_, column); }
    double Double(int column) { return sqlite3_column_double(statement_, column); }
    const char* Text(int column)
    {
        // A NULL column comes back as an empty string, so callers format it without a check. The
        // pointer holds only until the next step.
        const unsigned char* text = sqlite3_column_text(statement_, column);
        return text != nullptr ? reinterpret_cast<const char*>(text) : "";
    }

  private:
    sqlite3_stmt* statement_ = nullptr;
};

// The SQL for a procedure table, or false (and an error line) for a table
// that is none of the four.
bool ProcedureSql(char* out, size_t size, const char* format, const char* table)
{
    // Table names cannot be bound as parameters, so the name is checked against the fixed four
    // before it is pasted into the SQL. %.40s keeps the message within why.
    if (!IsProcedureTable(table)) {
        char why[96];
        std::snprintf(why, sizeof why, "no procedure table %.40s", table != nullptr ? table : "");
        ReportSqlError(why);
        return false;
    }
    std::snprintf(out, size, format, table);
    return true;
}

// The runway clause is left out when anyRunway is set. The name keeps parameter number 2 in every
// form, so it always binds at index 2, and index 1 is bound only when the SQL holds ?1.
std::vector<int32_t> RouteIds(const char* table, int32_t runwayId, bool anyRunway, const char* name, bool like)
{
    std::vector<int32_t> ids;
    char sql[160];
    const char* format = anyRunway ? (like ? "select routeid from %s where name like ?2"
                                           : "select routeid from %s where name=?2")
                                   : (like ? "select routeid from %s where runwayid=?1 and name like ?2"
                                           : "select routeid from %s where runwayid=?1 and name=?2");
    if (!ProcedureSql(sql, sizeof sql, format, table))
        return ids;
    Query q(sql);
    if (!anyRunway)
        q.Bind(1, runwayId);
    q.Bind(2, name);
    while (q.Next())
        ids.push_back(q.Int(0));
    return ids;
}

// Ids of the exact name, else of its revision pattern.
std::vector<int32_t> RouteIdsByName(const char* table, int32_t runwayId, bool anyRunway, const char* name)
{
    // The exact name is tried first, so a name that exists is never widened. Only when it finds
    // nothing does the pattern run: "ABCD2A" becomes "ABCD%", which also matches "ABCD3B". Names
    // past 63 characters are cut when copied into pattern.
    std::vector<int32_t> ids = RouteIds(table, runwayId, anyRunway, name, false);
    if (!ids.empty())
        return ids;
    char pattern[64];
    std::snprintf(pattern, sizeof pattern, "%s", name);
    MakeLikePattern(pattern);
    return RouteIds(table, runwayId, anyRunway, pattern, true);
}

// A route with a waypoint off the earth (or at no number) is damaged as a
// whole: flying it without that point would be another procedure.
std::vector<FlightPlanWaypoint> ReadRoute(int32_t routeId)
{
    std::vector<FlightPlanWaypoint> route;
    Query q("select wptname, longitude, latitude from waypoints where routeid=?1 order by lfd");
    q.Bind(1, routeId);
    while (q.Next()) {
        FlightPlanWaypoint w{};
        w.kind = 5;
        double lon = q.Double(1), lat = q.Double(2);
        // The ident is cut to 7 characters.
        std::snprintf(w.ident, sizeof w.ident, "%.7s", q.Text(0));
        // The range test is negated so that NaN, which fails every comparison, is rejected too.
        // One bad point empties the whole result.
        if (!(std::fabs(lon) <= 180.0 && std::fabs(lat) <= 90.0)) {
            char why[96];
            std::snprintf(why, sizeof why, "route %d: waypoint %s off the earth", static_cast<int>(routeId), w.ident);
            ReportSqlError(why);
            return {};
        }
        w.lon = static_cast<float>(lon);
        w.lat = static_cast<float>(lat);
        route.push_back(w);
    }
    return route;
}

// How near a route comes to a point, in degrees of the plane.
double NearestApproach(const std::vector<FlightPlanWaypoint>& route, double lon, double lat)
{
    // An empty route, as ReadRoute returns for a damaged one, stays at infinity and so loses to
    // any route that has points.
    double best = std::numeric_limits<double>::infinity();
    for (const FlightPlanWaypoint& w : route)
        best = std::min(best, Distance2D(w.lon, w.lat, lon, lat));
    return best;
}

}  // namespace

bool IsProcedureTable(const char* table)
{
    // Null is rejected before it reaches strcmp.
    if (table == nullptr)
        return false;
    return std::strcmp(table, "sid") == 0 || std::strcmp(table, "star") == 0 || std::strcmp(table, "apptr") == 0 ||
           std::strcmp(table, "final") == 0;
}

void GetRunwayId(int32_t* id, const char* icao, const char* runwayNumber)
{
    // *id is set to -1 first, so it stays -1 when no row matches or the database cannot be opened.
    // When several rows match, the loop leaves the last one.
    std::lock_guard<std::mutex> lock(NavdataDbLock);
    *id = -1;
    Query q("select runwayid from runways where airportid in (select airportid from airports where icao=?1) "
            "and rwynumber=?2");
    q.Bind(1, icao).Bind(2, runwayNumber);
    while (q.Next())
        *id = q.Int(0);
}

void GetRoutesForRunway(std::vector<ProcedureRoute>* list, int32_t runwayId, const char* table)
{
    std::lock_guard<std::mutex> lock(NavdataDbLock);
    // The list is cleared before the table check, so a bad table name or a missing database leaves
    // it empty.
    list->clear();
    char sql[96];
    if (!ProcedureSql(sql, sizeof sql, "select routeid, name from %s where runwayid=?1", table))
        return;
    Query q(sql);
    q.Bind(1, runwayId);
    while (q.Next()) {
        ProcedureRoute r{};
        r.routeId = q.Int(0);
        // %.11s keeps the name within name[12] together with its terminator.
        std::snprintf(r.name, sizeof r.name, "%.11s", q.Text(1));
        list->push_back(r);
    }
}

void MakeLikePattern(char* name)
{
    // Only the first digit counts, and everything after it, letters included, is dropped. A name
    // with no digit is left whole, so the LIKE fallback then matches it regardless of ASCII case,
    // and any "_" or "%" in it acts as a wildcard.
    for (char* p = name; *p != '\0'; ++p) {
        if (*p >= '0' && *p <= '9') {
            p[0] = '%';
            // The name is shortened in place: "%" takes the digit's byte and the terminator goes
            // after it, so the text never grows.
            p[1] = '\0';
            return;
        }
    }
}

bool GetRouteWaypointsByName(std::vector<FlightPlanWaypoint>* list, int32_t runwayId, const char* name,
                             const char* table, double refLon, double refLat)
{
    std::lock_guard<std::mutex> lock(NavdataDbLock);
    // runwayId is always applied here, even when it is negative; searching across runways is done
    // only by GetRouteWaypointsByNameAnyRunway.
    std::vector<int32_t> ids = RouteIdsByName(table, runwayId, false, name);
    if (ids.empty())
        return false;
    // The first route is the starting choice, and a later one replaces it only when strictly
    // nearer, so ties keep the earlier row. If every route reads as empty, the list becomes empty
    // and true is still returned.
    std::vector<FlightPlanWaypoint> chosen = ReadRoute(ids[0]);
    double chosenDistance = NearestApproach(chosen, refLon, refLat);
    for (size_t i = 1; i < ids.size(); ++i) {
        std::vector<FlightPlanWaypoint> route = ReadRoute(ids[i]);
        double d = NearestApproach(route, refLon, refLat);
        if (d < chosenDistance) {
            chosen.swap(route);
            chosenDistance = d;
        }
    }
    // The chosen vector is handed over without copying, and the caller's old contents are freed
    // here.
    list->swap(chosen);
    return true;
}

bool GetRouteWaypointsByNameAnyRunway(std::vector<std::vector<FlightPlanWaypoint>>* lists, int32_t runwayId,
                                      const char* name, const char* table)
{
    std::lock_guard<std::mutex> lock(NavdataDbLock);
    lists->clear();
    // A negative runwayId switches to the search across all runways, so the -1 that GetRunwayId
    // leaves for an unknown runway searches them all. A damaged route adds an empty list.
    for (int32_t id : RouteIdsByName(table, runwayId, runwayId < 0, name))
        lists->push_back(ReadRoute(id));
    return !lists->empty();
}

bool GetRouteWaypoints(std::vector<FlightPlanWaypoint>* list, int32_t routeId)
{
    // The id is checked before the lock is taken. A non-negative id that has no rows gives an
    // empty list and still returns true.
    if (routeId < 0)
        return false;
    std::lock_guard<std::mutex> lock(NavdataDbLock);
    *list = ReadRoute(routeId);
    return true;
}

void GetRunwayDirectionLength(int32_t runwayId, double* direction, double* length)
{
    std::lock_guard<std::mutex> lock(NavdataDbLock);
    Query q("select direction, length from runways where runwayid=?1");
    q.Bind(1, runwayId);
    // Only the first row is read. When there is none, both outputs keep whatever the caller put
    // there.
    if (q.Next()) {
        double d = q.Double(0), l = q.Double(1);
        // For example, direction 95 with length 9000 passes, while direction 400 or a negative
        // length is reported and leaves both outputs unchanged.
        if (!IsRunwayRowSound(d, l)) {
            char why[96];
            std::snprintf(why, sizeof why, "runway %d: direction %g or length %g no runway has",
                          static_cast<int>(runwayId), d, l);
            ReportSqlError(why);
            return;
        }
        *direction = d;
        *length = l;
    }
}

// Every comparison fails for NaN, so a NaN in either value gives false. The direction may be
// negative, down to -360.
bool IsRunwayRowSound(double direction, double length)
{
    // Lengths are feet; the longest runways are under 20,000.
    return std::fabs(direction) <= 360.0 && length >= 0.0 && length <= MaxRunwayLengthFeet;
}

void CloseNavdataDb()
{
    std::lock_guard<std::mutex> lock(NavdataDbLock);
    if (NavdataDb != nullptr)
        sqlite3_close(NavdataDb);
    // The pointer is reset whether or not the connection was open, so the next query's Connection
    // opens the file afresh.
    NavdataDb = nullptr;
}
