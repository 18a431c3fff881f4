// The editions' tables hold together: every accepted ID's values fit the value list and
// go to a file of the output set, every header and the status records have their file,
// and the calibrated IDs have their O files. A run state refuses a table that does not fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "splitter/edition.hpp"
#include "splitter/run_state.hpp"

namespace {

using splitter::Edition;

// Pairs a label for failure messages with the function that returns that edition's shared table by
// reference.
struct EditionCase {
    const char* name;
    const Edition& (*edition)();
};

const EditionCase kEditions[] = {
    {"calibrating", splitter::calibrating_edition},
    {"dated", splitter::dated_edition},
    {"basic", splitter::basic_edition},
};

// Linear search of the edition's output files for the first one on the given channel; returns a
// pointer into ed.files, or nullptr when no file has that channel, so callers test for null before
// using it.
const splitter::OutputFile* file_of(const Edition& ed, int channel) {
    auto f =
        std::find_if(ed.files.begin(), ed.files.end(),
                     [channel](const splitter::OutputFile& o) { return o.channel == channel; });
    return f == ed.files.end() ? nullptr : &*f;
}

TEST(EditionTables, RoutesFitTheValueListAndHaveTheirFiles) {
    for (const EditionCase& c : kEditions) {
        const Edition& ed = c.edition();
        for (const splitter::IdRoute& r : ed.routes) {
            // Each route's value count must lie in 0..kMaxValues inclusive, and its data channel
            // must name a file of the same edition.
            EXPECT_GE(r.value_count, 0) << c.name << " ID " << r.id;
            EXPECT_LE(r.value_count, splitter::kMaxValues) << c.name << " ID " << r.id;
            EXPECT_NE(file_of(ed, r.data_channel), nullptr) << c.name << " ID " << r.id;
        }
    }
}

TEST(EditionTables, HeadersAndStatusRecordsHaveTheirFiles) {
    for (const EditionCase& c : kEditions) {
        const Edition& ed = c.edition();
        // Every channel listed in header_order needs a file with a non-empty header; the ASSERT
        // stops before f is dereferenced when it is null.
        for (int channel : ed.header_order) {
            const splitter::OutputFile* f = file_of(ed, channel);
            ASSERT_NE(f, nullptr) << c.name << " channel " << channel;
            EXPECT_FALSE(f->header.empty()) << c.name << " channel " << channel;
        }
        EXPECT_NE(file_of(ed, ed.status_channel), nullptr) << c.name;
        EXPECT_NE(file_of(ed, splitter::kErrChannel), nullptr) << c.name;
    }
}

TEST(EditionTables, CalibratedIdsHaveTheirOFiles) {
    const Edition& ed = splitter::calibrating_edition();
    ASSERT_TRUE(ed.calibrates);
    // In the calibrating edition, IDs 201 to 204 each find their O file at their data channel plus
    // kCalibratedChannelOffset.
    for (std::int32_t id = 201; id <= 204; ++id) {
        auto r = std::find_if(ed.routes.begin(), ed.routes.end(),
                              [id](const splitter::IdRoute& x) { return x.id == id; });
        ASSERT_NE(r, ed.routes.end()) << id;
        const splitter::OutputFile* f =
            file_of(ed, r->data_channel + splitter::kCalibratedChannelOffset);
        ASSERT_NE(f, nullptr) << id;
        EXPECT_EQ(f->prefix, "O") << id;
    }
}

TEST(EditionTables, RunStateRefusesAValueCountPastTheValueList) {
    // A copy, so the added route does not change the table that basic_edition() returns to the
    // other tests.
    Edition ed = splitter::basic_edition();
    ed.routes.push_back({300, 28, splitter::kMaxValues + 1});
    EXPECT_THROW(splitter::RunState st(ed), std::logic_error);
    // Exactly kMaxValues is accepted, so the bound that RunState checks is inclusive.
    ed.routes.back().value_count = splitter::kMaxValues;
    EXPECT_NO_THROW(splitter::RunState st(ed));
}

}  // namespace
