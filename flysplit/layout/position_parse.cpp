// [position]: a station's fixed place, or the array and columns of a moving platform's.
#include <algorithm>

#include "flysplit/layout/metadata_parse.hpp"

namespace flysplit {

namespace {

// NaN fails the range test because every comparison with NaN is false. The limits are printed as
// integers: for 95 as latitude, the message reads "out of range -90 to 90".
double coordinate(const toml::node& n, const std::string& key, double lo, double hi,
                  const LayoutErrors& err) {
    if (!n.is_number()) err.at(n, key, "wrong type: a number is needed (or give array)");
    // value<double> also converts an integer node, so latitude = 45 is read as 45.0.
    double v = *n.value<double>();
    if (!(v >= lo && v <= hi)) {
        err.at(n, key,
               "out of range " + std::to_string(static_cast<int>(lo)) + " to " +
                   std::to_string(static_cast<int>(hi)));
    }
    return v;
}

std::string column_name(const toml::node& n, const std::string& key, const LayoutErrors& err) {
    if (!n.is_string()) err.at(n, key, "wrong type: with array, a column name is needed");
    return *n.value<std::string>();
}

}  // namespace

// Whether an array key is present decides the form: with it the position is moving and holds
// column names, without it the position is fixed and holds numbers. Latitude and longitude are
// required in both forms; altitude is optional. Unknown keys are reported at the key's own line.
Position position(const toml::node& n, const LayoutErrors& err) {
    const toml::table* t = n.as_table();
    if (t == nullptr) err.at(n, "position", "wrong type: a table [position] is needed");
    for (auto&& [k, v] : *t) {
        std::string_view name = k.str();
        if (name != "array" && name != "latitude" && name != "longitude" && name != "altitude") {
            err.at_line(k.source().begin.line, "position." + std::string(name), "unknown key");
        }
    }
    const toml::node* lat = t->get("latitude");
    const toml::node* lon = t->get("longitude");
    const toml::node* alt = t->get("altitude");
    if (lat == nullptr || lon == nullptr) err.at(n, "position", "give latitude and longitude");
    Position p;
    if (const toml::node* array = t->get("array")) {
        if (!array->is_string()) err.at(*array, "position.array", "wrong type: an array's name");
        p.array = *array->value<std::string>();
        p.latitude_column = column_name(*lat, "position.latitude", err);
        p.longitude_column = column_name(*lon, "position.longitude", err);
        if (alt != nullptr) p.altitude_column = column_name(*alt, "position.altitude", err);
        return p;
    }
    // The longitude range -180 to 360 accepts both the signed and the 0-to-360 conventions.
    p.latitude = coordinate(*lat, "position.latitude", -90, 90, err);
    p.longitude = coordinate(*lon, "position.longitude", -180, 360, err);
    if (alt != nullptr) p.altitude = coordinate(*alt, "position.altitude", -12000, 100000, err);
    return p;
}

// Runs after every array is read, on the same [position] node that position() was given.
// layout.position is dereferenced, so it must be set before this is called.
void check_position(const Layout& layout, const toml::node& n, const LayoutErrors& err) {
    const Position& p = *layout.position;
    if (!p.moving()) return;
    const toml::table& t = *n.as_table();
    const ArrayLayout* a = nullptr;
    // If several arrays share the name, the last one is checked.
    for (const ArrayLayout& candidate : layout.arrays) {
        if (candidate.name == p.array) a = &candidate;
    }
    if (a == nullptr) err.at(*t.get("array"), "position.array", "no array named '" + p.array + "'");
    if (!a->time.any()) {
        err.at(*t.get("array"), "position.array", "array '" + p.array + "' has no time fields");
    }
    // Each column given must be one of the named array's columns. A missing altitude is skipped,
    // while latitude and longitude are always present once position() has succeeded.
    for (const char* key : {"latitude", "longitude", "altitude"}) {
        const toml::node* c = t.get(key);
        if (c == nullptr) continue;
        std::string name = *c->value<std::string>();
        if (std::find(a->columns.begin(), a->columns.end(), name) == a->columns.end()) {
            err.at(*c, std::string("position.") + key,
                   "array '" + p.array + "' has no column '" + name + "'");
        }
    }
}

}  // namespace flysplit
