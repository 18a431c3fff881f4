#include "flysplit/write/netcdf/netcdf_writer.hpp"

#include <netcdf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>
#include <set>

#include "flysplit/failure.hpp"
#include "flysplit/layout/cf_names.hpp"
#include "flysplit/layout/columns.hpp"
#include "flysplit/qc/array_flagger.hpp"
#include "flysplit/read/input.hpp"
#include "flysplit/text/printable_text.hpp"
#include "flysplit/write/netcdf/chunk_press.hpp"
#include "flysplit/write/netcdf/direct_chunks.hpp"
#include "flysplit/write/netcdf/netcdf_flags.hpp"
#include "flysplit/write/netcdf/netcdf_position.hpp"
#include "flysplit/write/netcdf/number_store.hpp"
#include "flysplit/write/netcdf/press_crew.hpp"
#include "flysplit/write/sha256.hpp"
#include "flysplit/write/thread_priority.hpp"

namespace flysplit {

namespace {

// Records per chunk. A chunk of doubles (128 KiB) stays in cache while it is shuffled and
// deflated, and the first chunks go to the threads that compress early in the run: on
// the generated flight 16,384 took 0.8 times the wall time and half the memory of 65,536,
// in a file 2 % larger; 8,192 and 32,768 were slower.
constexpr std::size_t kChunk = 16384;
// Jobs that may wait for the writing thread: a chunk of each table and its flags, and one
// of the log's records. Tables of rows that come at the same pace fill their chunks at
// nearly the same time; the burst of their jobs must not stop the decoding while the
// threads that compress them catch up. On the generated flight (7 tables, so 15 jobs) this
// took 0.85 times the wall time of 3 jobs in all, in 20 % more memory (68 MB). A single
// table keeps 3, which bounds the memory of a wide one.
std::size_t jobs_waiting(std::size_t tables) {
    return 2 * tables + 1;
}
// A chunk of a table's rows is held in memory: at most this many cells of it.
constexpr std::size_t kChunkCells = std::size_t{1} << 22;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr const char* kTimeUnits = "seconds since 1970-01-01 00:00:00";

std::string iso_utc(double seconds) {
    Instant t;
    t.whole = static_cast<std::int64_t>(std::floor(seconds));
    t.seconds = seconds - std::floor(seconds);
    char buf[kIsoMax];
    return std::string(buf, format_iso(t, buf));
}

std::string iso_now(std::chrono::system_clock::time_point at) {
    std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// Rows of a table of `values` values: each line of it takes at least values + 2 bytes.
std::size_t chunk_records(const ArrayLayout& a, std::size_t variables, std::uint64_t bytes) {
    std::uint64_t most_rows = bytes / static_cast<std::uint64_t>(a.values + 2) + 1;
    std::size_t by_memory = std::max<std::size_t>(1024, kChunkCells / (variables + 1));
    return static_cast<std::size_t>(
        std::min<std::uint64_t>({most_rows, kChunk, static_cast<std::uint64_t>(by_memory)}));
}

}  // namespace

// One variable of a table: the cell of the row it takes, and its block of records.
struct NetcdfVar {
    enum class Type { number, text };
    int id = -1;
    std::string name;
    std::size_t cell = 0;
    Type type = Type::number;
    std::unique_ptr<NumberStore> store;  // of a number variable; its cells point to it
    NumberCells cells;
    std::vector<std::string> texts;
    ShuffleChoice* shuffle = nullptr;  // the table's, for a number variable
};

struct NetcdfWriter::Table {
    const ArrayLayout* array = nullptr;
    std::string name;  // as in variable names
    int dim = -1;
    int time = -1;
    std::size_t chunk = kChunk;
    std::vector<double> times;
    std::vector<NetcdfVar> vars;
    std::size_t written = 0;
    std::uint64_t untimed = 0;
    std::uint64_t not_increasing = 0;
    std::uint64_t not_utf8 = 0;  // texts written with U+FFFD in place of bytes
    double last = kNaN;
    std::vector<int> position;           // <name>_latitude ... of a moving position
    std::unique_ptr<NetcdfFlags> flags;  // null: no column flagged
    // By row index, of the rows whose flags may not have come: whether each had a time (and
    // was written).
    std::array<bool, ArrayFlagger::kHeldRows> timed{};
    std::uint64_t rows = 0;   // rows so far
    std::string coordinates;  // of its data variables; empty: none
    // Of the times, then of each variable (a text variable's unused).
    std::unique_ptr<ShuffleChoice[]> shuffle;
};

NetcdfWriter::NetcdfWriter(const Layout& layout, const std::string& out_dir,
                           const std::string& stem, NetcdfRun run)
    : layout_(layout),
      run_(std::move(run)),
      file_((std::filesystem::path(out_dir) / (stem + ".nc")).string()) {
    define_position();
    for (const ArrayLayout& a : layout.arrays) define_table(a);
    log_ = std::make_unique<NetcdfLog>(file_);
    chunks_ = std::make_unique<DirectChunks>(file_);
    press_ = std::make_unique<ChunkPress>();
    worker_ = std::make_unique<SerialWorker>(jobs_waiting(tables_.size()));
    worker_->post(lower_thread_priority);
    // Every variable is defined: the library writes the definitions out while the first
    // chunk's rows are decoded, and not when that chunk is due.
    worker_->post([this] { chunks_->start(); });
    helper_ = std::make_unique<PressHelper>();
    // The inputs are read again while they are decoded: early in the run the threads that
    // compress have nothing to do yet.
    source_ = std::make_unique<Background<std::string>>([this] {
        lower_thread_priority();
        return source_attribute();
    });
}

NetcdfWriter::~NetcdfWriter() {
    stopping_ = true;
}

int NetcdfWriter::define(const std::string& name, int type, int dim, std::size_t chunk) {
    int existing = -1;
    if (nc_inq_varid(file_.id(), name.c_str(), &existing) == NC_NOERR) {
        throw Failure(kUsageFailure, layout_.source + ": two columns make the netCDF variable " +
                                         name + " (names keep letters, digits and _): rename one");
    }
    if (dim < 0) return file_.variable(name, type, {}, 0, false);
    const int dims[1] = {dim};
    return file_.variable(name, type, dims, chunk, type != NC_STRING);
}

void NetcdfWriter::describe(int var, const ColumnMeta* meta) {
    if (meta == nullptr) return;
    if (!meta->units.empty()) file_.text(var, "units", meta->units);
    if (!meta->long_name.empty()) file_.text(var, "long_name", meta->long_name);
    if (!meta->standard_name.empty()) file_.text(var, "standard_name", meta->standard_name);
    if (!meta->cell_methods.empty()) file_.text(var, "cell_methods", meta->cell_methods);
    // A table file's unit that maps to no UDUNITS-2 unit, as the logger wrote it.
    if (!meta->logger_units.empty()) file_.text(var, "logger_units", meta->logger_units);
}

void NetcdfWriter::define_table(const ArrayLayout& a) {
    auto t = std::make_unique<Table>();
    t->array = &a;
    t->name = cf_name_part(a.name);
    const std::vector<Column> columns = columns_of(a);
    t->chunk = chunk_records(a, columns.size(), run_.input_bytes);
    t->dim = file_.unlimited_dim("time_" + t->name);
    t->time = define("time_" + t->name, NC_DOUBLE, t->dim, t->chunk);
    file_.text(t->time, "units", kTimeUnits);
    file_.text(t->time, "calendar", "standard");
    file_.text(t->time, "standard_name", "time");
    file_.text(t->time, "long_name", "time of the rows of array " + a.name);
    file_.text(t->time, "axis", "T");
    std::size_t value_index = 0;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const Column& col = columns[c];
        if (col.kind == Column::status_bit) continue;
        const ColumnMeta* meta = nullptr;
        if (col.kind == Column::value) {
            if (!a.column_meta.empty()) meta = &a.column_meta[value_index];
            ++value_index;
        }
        t->vars.push_back(define_column(*t, col, c, meta));
    }
    define_coordinates(*t);
    for (NetcdfVar& v : t->vars) {
        if (v.type == NetcdfVar::Type::number) v.cells.start(t->chunk);
    }
    t->shuffle = std::make_unique<ShuffleChoice[]>(t->vars.size() + 1);
    for (std::size_t i = 0; i < t->vars.size(); ++i) t->vars[i].shuffle = &t->shuffle[i + 1];
    define_flags(*t, columns);
    tables_.push_back(std::move(t));
}

// A moving position: <name>_latitude ... per table; any position: `coordinates` on the data.
void NetcdfWriter::define_coordinates(Table& t) {
    if (!layout_.position) return;
    const Position& p = *layout_.position;
    std::string coordinates = p.altitude ? "latitude longitude altitude" : "latitude longitude";
    if (p.moving()) {
        coordinates.clear();
        for (const char* what : {"latitude", "longitude", "altitude"}) {
            if (std::string_view(what) == "altitude" && p.altitude_column.empty()) continue;
            std::string name = cf_name(t.name + "_" + what);
            int v = define(name, NC_DOUBLE, t.dim, t.chunk);
            position_attributes(v, what);
            file_.doubles(v, "_FillValue", std::array{kNaN});
            t.position.push_back(v);
            if (!coordinates.empty()) coordinates += ' ';
            coordinates += name;
        }
    }
    for (const NetcdfVar& v : t.vars) file_.text(v.id, "coordinates", coordinates);
    t.coordinates = coordinates;
}

void NetcdfWriter::define_flags(Table& t, const std::vector<Column>& columns) {
    std::vector<NetcdfFlags::DataVar> data;
    for (const NetcdfVar& v : t.vars) {
        if (columns[v.cell].kind == Column::value) data.push_back({v.id, v.name, v.cell});
    }
    auto define_flag = [this, &t](const std::string& name, int type) {
        return define(name, type, t.dim, t.chunk);
    };
    t.flags =
        std::make_unique<NetcdfFlags>(file_, *t.array, data, define_flag, t.chunk, t.coordinates);
    if (t.flags->empty()) t.flags.reset();
}

NetcdfVar NetcdfWriter::define_column(const Table& t, const Column& col, std::size_t cell,
                                      const ColumnMeta* meta) {
    const ArrayLayout& a = *t.array;
    NetcdfVar v;
    v.cell = cell;
    const std::string name = cf_name(t.name + "_" + cf_name_part(col.name));
    v.name = name;
    const auto& sp = a.status_positions;
    bool word =
        col.kind == Column::value && std::find(sp.begin(), sp.end(), col.position) != sp.end();
    if (meta != nullptr && meta->kind == ColumnMeta::Kind::text) {
        v.type = NetcdfVar::Type::text;
        v.id = define(name, NC_STRING, t.dim, t.chunk);
        describe(v.id, meta);
        return v;
    }
    if (word) {
        number_variable(v, t, word_store(a.sentinels));
        describe_word(v.id, t, col, meta);
        return v;
    }
    if (meta != nullptr && meta->record) {
        // A whole number of 0 or more on every row (a line without one is rejected).
        number_variable(v, t, record_store());
        file_.text(v.id, "coverage_content_type", "auxiliaryInformation");
        describe(v.id, meta);
        return v;
    }
    // A raw value, before calibration, keeps no type of its own.
    const bool typed = meta != nullptr && col.kind == Column::value;
    // One fill value: readers mask it alike everywhere; which sentinel a value was is
    // in its quality flags.
    number_variable(v, t,
                    store_for(typed ? meta->storage : ColumnMeta::Storage::real64, a.sentinels));
    file_.text(v.id, "coverage_content_type", "physicalMeasurement");
    if (meta != nullptr && meta->kind == ColumnMeta::Kind::timestamp) {
        file_.text(v.id, "units", kTimeUnits);
        file_.text(v.id, "calendar", "standard");
    }
    describe(v.id, meta);
    if (col.kind == Column::raw) {
        file_.text(v.id, "long_name",
                   col.name + ": the value of array " + a.name + " before calibration");
    }
    return v;
}

// A number variable of `store`'s type, with its fill value.
void NetcdfWriter::number_variable(NetcdfVar& v, const Table& t, const NumberStore& store) {
    v.type = NetcdfVar::Type::number;
    v.store = std::make_unique<NumberStore>(store);
    v.cells = NumberCells(*v.store);
    v.id = define(v.name, store.nc_type, t.dim, t.chunk);
    if (!store.fill_attribute) return;
    if (store.kind == NumberStore::Kind::integer) {
        file_.ints(v.id, "_FillValue", store.nc_type, std::array{store.int_fill});
    } else {
        file_.doubles(v.id, "_FillValue", store.nc_type, std::array{store.fill});
    }
}

// A status word the CF way: one integer with a mask and a meaning per bit.
void NetcdfWriter::describe_word(int var, const Table& t, const Column& col,
                                 const ColumnMeta* meta) {
    const ArrayLayout& a = *t.array;
    std::vector<std::int64_t> masks;
    std::string meanings;
    for (int b = 0; b < a.status_bits; ++b) {
        masks.push_back(std::int64_t{1} << b);
        std::string word_name = a.bit_names.empty()
                                    ? cf_name_part(col.name) + "_b" + std::to_string(b)
                                    : a.bit_names[static_cast<std::size_t>(b)];
        if (b > 0) meanings += ' ';
        meanings += word_name;
    }
    file_.ints(var, "flag_masks", NC_INT, masks);
    file_.text(var, "flag_meanings", meanings);
    file_.text(var, "coverage_content_type", "qualityInformation");
    describe(var, meta);
    if (meta == nullptr || meta->long_name.empty()) {
        file_.text(var, "long_name", "status word " + col.name + " of array " + a.name);
    }
}

void NetcdfWriter::position_attributes(int var, std::string_view what) {
    file_.text(var, "standard_name", what);
    file_.text(var, "long_name", what);
    file_.text(var, "units",
               what == "latitude"    ? "degrees_north"
               : what == "longitude" ? "degrees_east"
                                     : "m");
    if (what == "altitude") file_.text(var, "positive", "up");
    file_.text(var, "coverage_content_type", "coordinate");
}

void NetcdfWriter::define_position() {
    if (!layout_.position || layout_.position->moving()) return;
    const Position& p = *layout_.position;
    const std::pair<const char*, std::optional<double>> place[] = {
        {"latitude", p.latitude}, {"longitude", p.longitude}, {"altitude", p.altitude}};
    for (const auto& [what, value] : place) {
        if (!value) continue;
        int v = define(what, NC_DOUBLE, -1, 0);
        position_attributes(v, what);
        file_.put_scalar(v, *value);
    }
}

// netCDF strings are read as UTF-8: a reader refuses the file otherwise.
void NetcdfWriter::add_text(Table& t, NetcdfVar& v, std::string_view s) {
    if (is_utf8(s)) {
        v.texts.emplace_back(s);
    } else {
        v.texts.push_back(valid_utf8(s));
        ++t.not_utf8;
    }
}

void NetcdfWriter::row(const Row& r) {
    Table& t = *tables_[r.array];
    t.timed[t.rows++ % t.timed.size()] = r.time != nullptr;
    if (r.time == nullptr) {
        ++t.untimed;
        return;
    }
    ++rows_;
    const double time = static_cast<double>(r.time->whole) + r.time->fraction();
    if (!(time > t.last) && !std::isnan(t.last)) ++t.not_increasing;
    t.last = time;
    if (!timed_ || time < first_) first_ = time;
    if (!timed_ || time > last_) last_ = time;
    timed_ = true;
    t.times.push_back(time);
    // Locals: the cells' stores (of bytes) could change the row's spans otherwise.
    const double* const cells = r.cells.data();
    const std::uint8_t* const sentinel = r.sentinel.empty() ? nullptr : r.sentinel.data();
    for (NetcdfVar& v : t.vars) {
        if (v.type == NetcdfVar::Type::text) {
            add_text(t, v, r.texts.empty() ? std::string_view() : r.texts[v.cell]);
        } else if (sentinel != nullptr && sentinel[v.cell] != 0) {
            v.cells.push_fill();  // every sentinel
        } else {
            v.cells.push(cells[v.cell]);
        }
    }
    if (t.times.size() == t.chunk) flush(t);
}

// The flags of one of the table's latest rows (they come in row order), kept when the row was.
void NetcdfWriter::flags(const RowFlags& f) {
    Table& t = *tables_[f.array];
    if (t.flags == nullptr || !t.timed[f.index % t.timed.size()]) return;
    if (t.flags->add(f.flags)) flush_flags(t);
}

void NetcdfWriter::flush_flags(Table& t) {
    std::shared_ptr<NetcdfFlags::Block> block = t.flags->take();
    if (block == nullptr) return;
    const NetcdfFlags& flags = *t.flags;
    press_then_write(
        flags.variables(),
        [&flags, block](std::size_t i, ChunkPress& press) { flags.press(*block, i, press); },
        [this, &flags, block] { flags.write(*block, *chunks_); });
}

// A batch of chunks compressed on the helper and the writing thread, then written there.
void NetcdfWriter::press_then_write(std::size_t jobs,
                                    std::function<void(std::size_t, ChunkPress&)> press,
                                    std::function<void()> write) {
    auto batch = std::make_shared<PressBatch>(jobs, std::move(press));
    helper_->give(batch);
    worker_->post([this, batch, write = std::move(write)] {
        batch->work(*press_);
        batch->wait();
        write();
    });
}

// A table's chunk of rows, handed to the worker that writes it. Number variables are padded
// with zeros to a whole chunk (the variable's extent leaves the padding out) and compressed
// before the worker writes them: times first, then the variables in order.
struct NetcdfWriter::Block {
    std::size_t rows = 0;
    std::vector<double> times;
    std::vector<NetcdfVar> vars;
    ShuffleChoice* time_shuffle = nullptr;
    std::vector<PressedChunk> pressed;  // of the times, then of each variable

    void press(std::size_t i, ChunkPress& press) {
        if (i == 0) {
            const std::span<const unsigned char> raw{
                reinterpret_cast<const unsigned char*>(times.data()),
                times.size() * sizeof(double)};
            pressed[0] = press.press(raw, sizeof(double), *time_shuffle, rows);
            return;
        }
        const NetcdfVar& v = vars[i - 1];
        if (v.type != NetcdfVar::Type::number) return;
        pressed[i] = press.press(v.cells.bytes(), v.cells.store().width, *v.shuffle, rows);
    }
};

void NetcdfWriter::flush(Table& t) {
    if (t.times.empty()) return;
    auto block = std::make_shared<Block>();
    block->rows = t.times.size();
    block->times.swap(t.times);
    block->times.resize(t.chunk);
    block->time_shuffle = &t.shuffle[0];
    block->vars.reserve(t.vars.size());
    for (NetcdfVar& v : t.vars) {
        NetcdfVar& b = block->vars.emplace_back();
        b.id = v.id;
        b.type = v.type;
        b.shuffle = v.shuffle;
        b.texts.swap(v.texts);
        if (b.type == NetcdfVar::Type::number) {
            std::swap(b.cells, v.cells);
            b.cells.pad();
            v.cells = NumberCells(*v.store);
            v.cells.start(t.chunk);
        }
    }
    block->pressed.resize(block->vars.size() + 1);
    const std::size_t start = t.written;
    t.written += block->rows;
    press_then_write(
        block->pressed.size(),
        [block](std::size_t i, ChunkPress& press) { block->press(i, press); },
        [this, &t, start, block] { write_block(t, start, *block); });
}

void NetcdfWriter::write_block(const Table& t, std::size_t start, const Block& block) {
    const std::size_t n = block.rows;
    chunks_->put(t.time, sizeof(double), t.chunk, start, n, block.pressed[0], block.times.data());
    for (std::size_t i = 0; i < block.vars.size(); ++i) {
        const NetcdfVar& v = block.vars[i];
        if (v.type == NetcdfVar::Type::text) {
            std::vector<const char*> p;
            for (const std::string& s : v.texts) p.push_back(s.c_str());
            file_.put(v.id, start, std::span<const char*>(p));
        } else {
            chunks_->put(v.id, v.cells.store().width, t.chunk, start, n, block.pressed[i + 1],
                         v.cells.bytes().data());
        }
    }
}

void NetcdfWriter::log(const LogRecord& e) {
    if (log_->add(e)) worker_->post(log_->take());
}

void NetcdfWriter::finish() {
    for (auto& t : tables_) {
        flush(*t);
        if (t->flags == nullptr) continue;
        flush_flags(*t);
        if (t->flags->records() != t->written) {
            throw Failure(kRunFailure, file_.path() + ": the quality flags of array " +
                                           t->array->name + " are not one per row");
        }
    }
    worker_->post(log_->take());
    // The second view of the file closes before the library reads it back and closes it.
    worker_->post([this] { chunks_->close(); });
    worker_->drain();
    write_position();
    write_global_attributes();
    file_.finish();
}

void NetcdfWriter::publish() {
    file_.publish();
}

void NetcdfWriter::write_position() {
    if (!layout_.position || !layout_.position->moving()) return;
    const Position& p = *layout_.position;
    // The library reads back only what it knows was written.
    file_.reopen();
    const Table* nav = nullptr;
    for (const auto& t : tables_) {
        if (t->array->name == p.array) nav = t.get();
    }
    PositionSource src;
    src.time = nav->time;
    src.rows = nav->written;
    src.sentinels = nav->array->sentinels;
    const std::vector<Column> columns = columns_of(*nav->array);
    for (const std::string* want : {&p.latitude_column, &p.longitude_column, &p.altitude_column}) {
        if (want->empty()) continue;
        for (const NetcdfVar& v : nav->vars) {
            if (columns[v.cell].name == *want && columns[v.cell].kind == Column::value) {
                src.values.push_back(v.id);
            }
        }
    }
    for (const auto& t : tables_) {
        interpolate_position(file_, src, t->time, t->written, t->position, t->chunk);
    }
}

// The inputs, each with its SHA-256 where it can be read again.
std::string NetcdfWriter::source_attribute() const {
    std::string source = "flysplit from";
    for (const std::string& in : run_.inputs) {
        // What can be read only once (standard input, a pipe) cannot be hashed afterwards.
        std::error_code ec;
        bool again = in != "-" && std::filesystem::is_regular_file(in, ec);
        source += ' ';
        source += input_name(in);
        if (again) {
            source += " (SHA-256 ";
            source += sha256_of_file(in, &stopping_);
            source += ')';
        } else {
            source += " (read once: no SHA-256)";
        }
    }
    return source;
}

void NetcdfWriter::write_global_attributes() {
    file_.text(NC_GLOBAL, "Conventions", "CF-1.11 ACDD-1.3");
    if (layout_.position) {
        file_.text(NC_GLOBAL, "featureType",
                   layout_.position->moving() ? "trajectory" : "timeSeries");
    }
    for (const auto& [name, value] : layout_.attributes) {
        if (const auto* s = std::get_if<std::string>(&value)) {
            file_.text(NC_GLOBAL, name, *s);
        } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
            file_.ints(NC_GLOBAL, name, NC_INT64, std::array{*i});
        } else {
            file_.doubles(NC_GLOBAL, name, std::array{std::get<double>(value)});
        }
    }
    const std::string created = iso_now(run_.started);
    file_.text(NC_GLOBAL, "history", created + " " + run_.command_line);
    file_.text(NC_GLOBAL, "source", source_->get());
    file_.text(NC_GLOBAL, "date_created", created);
    if (timed_) {
        file_.text(NC_GLOBAL, "time_coverage_start", iso_utc(first_));
        file_.text(NC_GLOBAL, "time_coverage_end", iso_utc(last_));
    }
    std::uint64_t rows = 0, rejected = 0;
    for (const auto& t : tables_) rows += t->written + t->untimed;
    for (const LogKindInfo& k : kLogKindTable) {
        if (!k.rejects) continue;
        rejected += log_->count(k.kind);
    }
    auto count = [&](const std::string& name, std::uint64_t n) {
        file_.ints(NC_GLOBAL, name, NC_INT64, std::array{static_cast<std::int64_t>(n)});
    };
    count("lines_read", rows + rejected);
    count("rows", rows);
    for (const LogKindInfo& k : kLogKindTable) {
        if (k.rejects) count("rejected_" + std::string(k.name), log_->count(k.kind));
    }
    count("time_backwards", log_->count(LogKind::time_backwards));
    for (const auto& t : tables_) {
        if (t->not_increasing == 0) continue;
        file_.text(t->time, "comment",
                   "times do not increase strictly: " + std::to_string(t->not_increasing) + " of " +
                       std::to_string(t->written) +
                       " rows are not after the row before them (rows are in input order)");
    }
}

std::vector<std::string> NetcdfWriter::summary_lines() const {
    std::vector<std::string> out{"netCDF: " + file_.path()};
    for (std::string& note : notes()) out.push_back(std::move(note));
    return out;
}

std::vector<std::string> NetcdfWriter::notes() const {
    std::vector<std::string> out;
    for (const auto& t : tables_) {
        if (t->not_increasing > 0) {
            out.push_back("netCDF: time_" + t->name + " does not increase strictly at " +
                          std::to_string(t->not_increasing) + " rows (kept in input order)");
        }
        if (t->not_utf8 > 0) {
            out.push_back("netCDF: " + std::to_string(t->not_utf8) + " texts of array " +
                          t->array->name + " are no UTF-8: bytes that start no character are " +
                          "written as U+FFFD");
        }
        if (t->untimed > 0) {
            out.push_back("netCDF: " + std::to_string(t->untimed) + " rows of array " +
                          t->array->name + " have no time and are left out");
        }
    }
    return out;
}

}  // namespace flysplit
