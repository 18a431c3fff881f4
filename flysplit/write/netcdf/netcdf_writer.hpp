// The netCDF writer: <out>/<stem>.nc, one flat CF-1.11 / ACDD-1.3 file. Per array an
// UNLIMITED dimension with its coordinate variable time_<name> (seconds since 1970, rows
// without a time left out, rows in input order) and a variable <name>_<column> per column,
// double or of the input's own type (number_store.hpp), every sentinel written as the
// first, its _FillValue (the quality flags keep them apart, netcdf_flags.hpp); a table
// file's record number as an integer variable; a status
// word as one integer variable with flag_masks; a fixed or moving position; the run's log
// along the dimension `log`; global attributes with the inputs' SHA-256 and the run's counts.
// Rows are written in chunks as they come, so memory does not grow with the input.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "flysplit/layout/layout.hpp"
#include "flysplit/write/background.hpp"
#include "flysplit/write/netcdf/netcdf_file.hpp"
#include "flysplit/write/netcdf/netcdf_log.hpp"
#include "flysplit/write/row_sink.hpp"
#include "flysplit/write/run_info.hpp"
#include "flysplit/write/serial_worker.hpp"

namespace flysplit {

struct Column;
struct NetcdfVar;
struct NumberStore;
class ChunkPress;
class DirectChunks;
class PressHelper;

// What the file says of the run that made it.
using NetcdfRun = RunInfo;

class NetcdfWriter : public RowSink {
  public:
    NetcdfWriter(const Layout& layout, const std::string& out_dir, const std::string& stem,
                 NetcdfRun run);
    ~NetcdfWriter() override;

    void row(const Row& r) override;
    void flags(const RowFlags& f) override;
    void log(const LogRecord& e) override;
    void finish() override;
    void publish() override;
    std::vector<std::string> outputs() const override { return {file_.path()}; }
    bool writes_sentinel_flags() const override { return true; }
    // Every array's rows are in the one file.
    std::string array_file(std::size_t) const override { return file_.path(); }
    // The file, then its notes.
    std::vector<std::string> summary_lines() const override;

    // For the summary: arrays whose times do not increase strictly, rows left out.
    std::vector<std::string> notes() const;

    struct Table;

  private:
    int define(const std::string& name, int type, int dim, std::size_t chunk);
    void describe(int var, const ColumnMeta* meta);
    void define_table(const ArrayLayout& a);
    NetcdfVar define_column(const Table& t, const Column& col, std::size_t cell,
                            const ColumnMeta* meta);
    void number_variable(NetcdfVar& v, const Table& t, const NumberStore& store);
    void describe_word(int var, const Table& t, const Column& col, const ColumnMeta* meta);
    void define_coordinates(Table& t);
    void define_flags(Table& t, const std::vector<Column>& columns);
    void position_attributes(int var, std::string_view what);
    void define_position();
    static void add_text(Table& t, NetcdfVar& v, std::string_view s);
    struct Block;
    void flush(Table& t);
    void flush_flags(Table& t);
    void press_then_write(std::size_t jobs, std::function<void(std::size_t, ChunkPress&)> press,
                          std::function<void()> write);
    void write_block(const Table& t, std::size_t start, const Block& block);
    void write_position();
    std::string source_attribute() const;
    void write_global_attributes();

    const Layout& layout_;
    NetcdfRun run_;
    NetcdfFile file_;
    std::vector<std::unique_ptr<Table>> tables_;
    std::unique_ptr<NetcdfLog> log_;
    // The numeric variables' chunks, compressed by the writing thread (press_) and a helper.
    std::unique_ptr<DirectChunks> chunks_;
    std::unique_ptr<ChunkPress> press_;
    // The file's writes while rows come in; ends before what its jobs use.
    std::unique_ptr<SerialWorker> worker_;
    // Declared last, so that it ends first: its jobs hold their blocks but use the tables.
    std::unique_ptr<PressHelper> helper_;
    std::uint64_t rows_ = 0;
    double first_ = 0.0, last_ = 0.0;  // the time coverage, when any row was timed
    bool timed_ = false;
    // The `source` attribute, whose digests of the inputs are made while rows come in.
    std::atomic<bool> stopping_{false};  // set when the run ends without the file
    std::unique_ptr<Background<std::string>> source_;
};

}  // namespace flysplit
