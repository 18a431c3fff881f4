// The quick-look page in a real browser: headless Chromium loads the page of a small flight
// with a planted gap, a clock going back, both kinds of sentinel and rejected lines, and the
// test reads the drawn document. Skipped when Chromium is missing, except under CI.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "flysplit/qc/flag_plan.hpp"
#include "flysplit/write/look/look_writer.hpp"
#include "support/run_program.hpp"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

fs::path find_chromium() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        for (const char* name : {"chromium", "chromium-browser"}) {
            fs::path p = fs::path(dir) / name;
            if (!dir.empty() && fs::exists(p)) return p;
        }
    }
    return {};
}

// Two arrays: "nav" timed every second from 2025-03-01T00:00:00Z with a gap of two minutes,
// one row a second back in time, -6999 in t_air and 6999 in p; "hk" untimed every tenth
// row, with a status word and a column name that tries to close the script element.
const char* kLayout =
    "[1]\nname = \"nav\"\nvalues = 6\ntime = { year = 1, day = 2, hhmm = 3, seconds = 4 }\n"
    "columns = [\"t_air\", \"p\"]\n"
    "[2]\nname = \"hk\"\nvalues = 2\ncolumns = [\"v</script><img src=x onerror=alert(1)>\", "
    "\"w\"]\nstatus = { positions = [2], bits = 2 }\n";

std::string flight() {
    std::string in;
    auto nav = [&](int s, const std::string& t_air, const std::string& p) {
        in += "1,2025,60," + std::to_string(s / 3600 * 100 + s / 60 % 60) + "," +
              std::to_string(s % 60) + "," + t_air + "," + p + "\n";
    };
    for (int s = 0; s < 600; ++s) {
        if (s >= 300 && s < 420) continue;  // the gap: 00:04:59 to 00:07:00
        nav(s, s == 100 ? "-6999" : std::to_string(s % 17), s == 200 ? "6999" : "1000.5");
        if (s == 500) nav(499, "1", "1000");  // back from 00:08:20 to 00:08:19
        if (s % 10 == 0) in += "2,12.5," + std::to_string(s / 10 % 4) + "\n";
        if (s == 50) in += "1,2025,x,0,0,1,1\n9,1,2\n";  // bad data, unknown ID
    }
    return in;
}

// The start tags that carry `attr` (e.g. data-mark="gap") in a dumped document.
std::vector<std::string> tags_with(const std::string& dom, const std::string& attr) {
    std::vector<std::string> out;
    for (std::size_t at = dom.find(attr); at != std::string::npos; at = dom.find(attr, at + 1)) {
        const std::size_t open = dom.rfind('<', at);
        out.push_back(dom.substr(open, dom.find('>', at) - open + 1));
    }
    return out;
}

// The text of the element whose start tag holds `attr`.
std::string text_of(const std::string& dom, const std::string& attr) {
    const std::size_t at = dom.find(attr);
    if (at == std::string::npos) return "(none)";
    const std::size_t from = dom.find('>', at) + 1;
    return dom.substr(from, dom.find('<', from) - from);
}

class LookBrowser : public ::testing::Test {
  protected:
    void SetUp() override {
        chromium_ = find_chromium();
        const bool ci = std::getenv("CI") != nullptr;
        if (chromium_.empty() || !flysplit::look_available()) {
            const char* why = chromium_.empty() ? "Chromium is not installed (scripts/setup test)"
                                                : "flysplit was built without uPlot";
            if (ci) FAIL() << why;
            GTEST_SKIP() << why;
        }
    }

    // Runs Chromium headless on the page with a fresh profile; `extra`: what to do.
    RunResult chromium(const ScratchDir& dir, const std::string& page,
                       std::vector<std::string> extra) {
        const std::string profile = (dir / ("profile" + std::to_string(++runs_))).string();
        std::vector<std::string> args = {"120",
                                         chromium_.string(),
                                         "--headless",
                                         "--no-sandbox",
                                         "--disable-gpu",
                                         "--no-first-run",
                                         "--disable-background-networking",
                                         "--disable-component-update",
                                         "--disable-sync",
                                         "--user-data-dir=" + profile,
                                         "--virtual-time-budget=10000",
                                         "--enable-logging=stderr",
                                         "--v=0"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back("file://" + fs::absolute(dir / page).string());
        return run_program("/usr/bin/timeout", dir.path(), "", {}, args);
    }

    fs::path chromium_;
    int runs_ = 0;
};

}  // namespace

TEST_F(LookBrowser, DrawsEveryColumnWithTheSummaryAndTheMarks) {
    ScratchDir dir("fs_look_browser");
    write_file(dir / "layout.toml", kLayout);
    write_file(dir / "flight.dat", flight());
    RunResult run = run_program(built_program("flysplit/flysplit"), dir.path(), "", {},
                                {"--layout", "layout.toml", "--look", "-q", "flight.dat"});
    ASSERT_EQ(run.exit_status, 0) << run.err;

    RunResult r = chromium(dir, "flight_look.html", {"--dump-dom"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const std::string& dom = r.out;
    ASSERT_NE(dom.find("<body data-look=\"ok\" data-shown=\"6\" data-panels=\"6\">"),
              std::string::npos)
        << dom.substr(0, 4000);

    // Every line is counted: 480 + 1 nav rows, 48 hk rows, 2 rejected lines.
    EXPECT_EQ(text_of(dom, "data-summary=\"lines\""), "531");
    EXPECT_EQ(text_of(dom, "data-rejected=\"bad_data\""), "1");
    EXPECT_EQ(text_of(dom, "data-rejected=\"unknown_id\""), "1");
    EXPECT_EQ(text_of(dom, "data-summary=\"time_backwards\""), "1");
    EXPECT_EQ(text_of(dom, "data-summary=\"rows\""), "481");
    EXPECT_EQ(text_of(dom, "data-summary=\"median\""), "1 s");
    EXPECT_EQ(text_of(dom, "data-summary=\"gaps\""), "1");
    EXPECT_EQ(text_of(dom, "data-summary=\"gap\" data-array=\"nav\""),
              "2025-03-01T00:04:59Z to 2025-03-01T00:07:00Z (2.017 min)");

    // The marks, drawn inside the plotting area (not hidden as out of view).
    for (const char* mark : {"gap", "backwards", "rejected", "missing", "over"}) {
        const std::vector<std::string> tags =
            tags_with(dom, std::string("data-mark=\"") + mark + "\"");
        EXPECT_FALSE(tags.empty()) << mark;
        for (const std::string& t : tags) {
            EXPECT_EQ(t.find("display: none"), std::string::npos) << t;
            EXPECT_NE(t.find("left: "), std::string::npos) << t;
        }
    }
    EXPECT_NE(dom.find("1 missing (-6999) near 2025-03-01T00:01:40Z"), std::string::npos);
    EXPECT_NE(dom.find("1 over range (6999) near 2025-03-01T00:03:20Z"), std::string::npos);
    EXPECT_NE(dom.find("1 times going backwards near 2025-03-01T00:08:19Z"), std::string::npos);
    // A column name is text on the page, never markup.
    EXPECT_EQ(dom.find("<img"), std::string::npos);
    EXPECT_NE(dom.find("v&lt;/script&gt;&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);

    // Nothing went to the console and no request was made or blocked.
    for (const char* bad : {":CONSOLE", "Refused", "blocked", "ERR_"}) {
        EXPECT_EQ(r.err.find(bad), std::string::npos) << bad << " in:\n" << r.err;
    }

    // A zoom in one panel moves every panel; a double-click shows everything again.
    std::string page = read_file(dir / "flight_look.html");
    page.insert(page.rfind("</body>"), R"(<script>
setTimeout(() => {
  const look = window.flysplitLook, b = document.body;
  const all = look.ranges()[0];
  const same = (want) => look.ranges().every((r) => r[0] === want[0] && r[1] === want[1]);
  look.zoom(3, all[0] + 60, all[0] + 120);
  setTimeout(() => {
    b.setAttribute("data-zoomed", same([all[0] + 60, all[0] + 120]));
    const over = document.querySelectorAll(".u-over")[2];
    over.dispatchEvent(new MouseEvent("dblclick", { bubbles: true, button: 0 }));
    setTimeout(() => b.setAttribute("data-reset", same(all)), 50);
  }, 50);
}, 500);
</script>)");
    write_file(dir / "probe.html", page);
    RunResult zoom = chromium(dir, "probe.html", {"--dump-dom"});
    ASSERT_EQ(zoom.exit_status, 0) << zoom.err;
    EXPECT_NE(zoom.out.find("data-zoomed=\"true\" data-reset=\"true\""), std::string::npos)
        << zoom.out.substr(0, 400);

    RunResult shot = chromium(dir, "flight_look.html",
                              {"--hide-scrollbars", "--window-size=1200,1600",
                               "--screenshot=" + (dir / "shot.png").string()});
    ASSERT_EQ(shot.exit_status, 0) << shot.err;
    const std::string png = read_file(dir / "shot.png");
    ASSERT_GT(png.size(), 1000u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
}

namespace {

// A station table of 41 columns of numbers, the first tested, and a text column: 600 rows a
// minute apart from 2025-03-01T00:00:00Z with record numbers near 11,852,000; t_air
// suspect at row 100 (value 30) and failed at row 200 (value 60); flags one row late.
constexpr double kStart = 1740787200;

std::string write_station_page(const ScratchDir& dir) {
    using namespace flysplit;
    Layout layout;
    ArrayLayout a;
    a.name = "station";
    a.table = "station";
    a.columns = {"t_air", "record", "site"};
    for (int i = 0; i < 39; ++i) a.columns.push_back("c" + std::to_string(i));
    a.values = static_cast<int>(a.columns.size());
    a.column_meta.resize(a.columns.size());
    a.column_meta[2].kind = ColumnMeta::Kind::text;
    ColumnTests t;
    t.column = "t_air";
    t.gross_range = GrossRangeTest{Bounds{-40, 50}, Bounds{-30, 25}};
    a.qc.columns.push_back(t);
    layout.arrays.push_back(a);
    const FlagPlan plan = plan_flags(layout.arrays[0]);
    LookWriter page(layout, dir.path().string(), "station", {"station.dat"});
    std::vector<double> cells(a.columns.size());
    std::vector<std::uint8_t> flags(plan.width, 1);
    for (std::uint64_t i = 0; i < 600; ++i) {
        const Instant at{static_cast<std::int64_t>(kStart) + 60 * static_cast<std::int64_t>(i), 0};
        cells[0] = i == 100 ? 30 : i == 200 ? 60 : 10 + static_cast<double>(i % 7);
        cells[1] = 11852000 + static_cast<double>(i);
        cells[2] = std::numeric_limits<double>::quiet_NaN();
        for (std::size_t c = 3; c < cells.size(); ++c) cells[c] = static_cast<double>(c * i % 11);
        page.row(Row{0, &at, i + 1, cells, {}, {}});
        if (i > 0) {
            const std::uint8_t f = i - 1 == 100 ? 3 : i - 1 == 200 ? 4 : 1;
            flags[plan.columns[0].offset] = flags[plan.columns[0].slot(QcTest::gross_range)] = f;
            page.flags(RowFlags{0, i - 1, i, flags});
        }
    }
    flags[plan.columns[0].offset] = flags[plan.columns[0].slot(QcTest::gross_range)] = 1;
    page.flags(RowFlags{0, 599, 600, flags});
    page.finish();
    page.publish();
    return read_file(dir / "station_look.html");
}

// Checks the drawn page in the browser and reports on <body>: axis labels cut or
// overlapping (measured in the axes' font), the colour under the failed value's mark, and
// the panels shown after typing in the filter box.
const char* kStationProbe = R"(<script>
setTimeout(() => {
  const b = document.body, look = window.flysplitLook;
  const ctx = document.createElement("canvas").getContext("2d");
  ctx.font = "12px system-ui, sans-serif";
  const w = (s) => Math.max(...String(s).split("\n").map((l) => ctx.measureText(l).width));
  const faults = [];
  look.plots().forEach((u, i) => {
    for (const v of u.axes[1]._values || []) {
      if (w(v) + 15 > u.axes[1]._size) faults.push(i + ": value label " + v + " cut");
    }
    const left = u.bbox.left / devicePixelRatio, xs = u.axes[0]._splits || [];
    const vals = u.axes[0]._values || [];
    xs.forEach((t, k) => {
      const x = left + u.valToPos(t, "x"), half = w(vals[k]) / 2;
      if (x - half < 0 || x + half > u.width) faults.push(i + ": time label " + vals[k] + " cut");
      if (k > 0 && x - half < left + u.valToPos(xs[k - 1], "x") + w(vals[k - 1]) / 2) {
        faults.push(i + ": time labels " + vals[k - 1] + " and " + vals[k] + " overlap");
      }
    });
  });
  b.setAttribute("data-label-faults", faults.join("; ") || "none");
  const u = look.plots()[1];
  const px = u.ctx.getImageData(Math.round(u.valToPos(1740787200 + 200 * 60, "x", true)),
    Math.round(u.valToPos(60, "y", true)), 1, 1).data;
  b.setAttribute("data-fail-pixel", px[0] + "," + px[1] + "," + px[2]);
  const box = document.getElementById("filter");
  box.value = "C1";
  box.dispatchEvent(new Event("input"));
  b.setAttribute("data-filtered", b.getAttribute("data-shown"));
}, 500);
</script>)";

}  // namespace

TEST_F(LookBrowser, MarksFlagsFiltersPanelsAndKeepsEveryLabelWhole) {
    ScratchDir dir("fs_look_station");
    std::string page = write_station_page(dir);
    page.insert(page.rfind("</body>"), kStationProbe);
    write_file(dir / "probe.html", page);
    for (const char* width : {"1100", "420"}) {
        RunResult r = chromium(dir, "probe.html",
                               {"--dump-dom", std::string("--window-size=") + width + ",2000"});
        ASSERT_EQ(r.exit_status, 0) << r.err;
        const std::string& dom = r.out;
        ASSERT_NE(dom.find("data-look=\"ok\""), std::string::npos) << dom.substr(0, 2000);
        // 42 columns: the text column listed, not drawn.
        EXPECT_NE(dom.find("data-panels=\"41\""), std::string::npos) << width;
        EXPECT_NE(dom.find("text columns (not drawn): site"), std::string::npos) << width;
        EXPECT_NE(dom.find("data-label-faults=\"none\""), std::string::npos)
            << width << " px: " << text_of(dom, "data-look");
        const std::size_t faults = dom.find("data-label-faults=");
        EXPECT_EQ(faults, dom.find("data-label-faults=\"none\""))
            << dom.substr(faults, dom.find('"', faults + 20) - faults);
        // The failed value's diamond (#b00020) lies over the line.
        EXPECT_NE(dom.find("data-fail-pixel=\"176,0,32\""), std::string::npos)
            << width << " px: " << dom.substr(dom.find("data-fail-pixel"), 40);
        // "C1" lets through c1 and c10 to c19.
        EXPECT_NE(dom.find("data-filtered=\"11\""), std::string::npos) << width;
        // The table is named by its name, and t_air's counts are on its panel.
        EXPECT_NE(dom.find("table station: 600 rows"), std::string::npos);
        EXPECT_EQ(dom.find("(ID 0)"), std::string::npos);
        EXPECT_NE(dom.find("data-suspect-marks=\"1\" data-fail-marks=\"1\""), std::string::npos);
        for (const char* count : {"good 598", "suspect 1", "fail 1"}) {
            EXPECT_NE(dom.find(std::string(">") + count + "<"), std::string::npos) << count;
        }
    }
}
