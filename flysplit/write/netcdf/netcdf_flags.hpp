// The quality flag variables of one table of the netCDF file: per flagged column the byte
// variables <variable>_qc (the aggregate) and <variable>_qc_<test>, each with flag_values
// 1 2 3 4 9, flag_meanings and the test's settings, named in the data variable's
// ancillary_variables. Every value is flagged, so they have no fill value. Their records
// are those of the table's time (rows without a time left out), written in blocks of
// `chunk` records like the data: a block keeps its rows' flags as they came, and each
// variable's chunk is gathered from them and compressed where the data's chunks are (off
// the thread that decodes), then written directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "flysplit/layout/layout.hpp"
#include "flysplit/qc/flag_plan.hpp"
#include "flysplit/write/netcdf/chunk_press.hpp"
#include "flysplit/write/netcdf/netcdf_file.hpp"

namespace flysplit {

class DirectChunks;

class NetcdfFlags {
  public:
    // A data variable of the table: its id, name and cell of the row.
    struct DataVar {
        int id = -1;
        std::string name;
        std::size_t cell = 0;
    };
    // Defines a variable of the table's dimension, as the writer defines its own.
    using Define = std::function<int(const std::string& name, int type)>;

    // The flag variables of array `a`'s columns among `vars` that the plan flags, with the
    // data's `coordinates` (empty: none).
    NetcdfFlags(NetcdfFile& file, const ArrayLayout& a, std::span<const DataVar> vars,
                const Define& define, std::size_t chunk, std::string coordinates);

    bool empty() const { return vars_.empty(); }
    // The flags of a row written to the file (a row with a time). True when a block is full
    // and take() is due.
    bool add(std::span<const std::uint8_t> flags);

    // The records held since the last take(); null when there are none.
    struct Block;
    std::shared_ptr<Block> take();
    // A block's jobs, one per flag variable: job i gathers variable i's chunk and
    // compresses it (any thread).
    std::size_t variables() const { return vars_.size(); }
    void press(Block& b, std::size_t i, ChunkPress& press) const;
    // Writes a block whose jobs have all run (where the file's writes run).
    void write(const Block& b, DirectChunks& chunks) const;
    // Records taken so far.
    std::size_t records() const { return written_; }

  private:
    struct FlagVar {
        int id = -1;
        std::size_t slot = 0;  // its flag among a row's flags
        // The flag of a column's only test is its aggregate: the aggregate's variable (an
        // earlier one), whose chunk it takes when the two are equal; none: SIZE_MAX.
        std::size_t twin = SIZE_MAX;
    };
    void define_column(const ArrayLayout& a, const FlaggedColumn& c, const DataVar& v,
                       const Define& define);
    int define_flag(const Define& define, const std::string& name, std::size_t slot,
                    const std::string& long_name, std::size_t twin = SIZE_MAX);

    NetcdfFile& file_;
    std::string coordinates_;
    std::vector<FlagVar> vars_;  // fixed once defined: the jobs read it
    std::size_t chunk_;
    std::size_t width_ = 0;           // flags per row
    std::vector<std::uint8_t> held_;  // the rows' flags since the last take()
    std::size_t written_ = 0;         // records taken
};

}  // namespace flysplit
