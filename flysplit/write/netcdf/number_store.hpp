// How a netCDF variable keeps a column's numbers: its type, the bytes of one, and the value
// that stands for an empty cell. A column keeps the type of the input's own numbers where
// that loses nothing, and the fill value is one that no value of the column can take:
//   float field, sentinels -6999, 6999   -> float,  _FillValue -6999
//   IEEE8 field, or a column of text     -> double, _FillValue the first sentinel or NaN
//   INT2 field, sentinels -6999, 6999    -> short,  _FillValue -6999 (a -6999 is missing)
//   INT2 field, no sentinel              -> int,    _FillValue -2147483647 (readers take a
//                                           type's default fill for missing, so a short
//                                           would lose its -32767)
//   UINT2 field, sentinel -6999          -> int,    _FillValue -6999
//   BOOL field (-1 or 0)                 -> byte,   _FillValue -127
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "flysplit/layout/layout.hpp"

namespace flysplit {

struct NumberStore {
    enum class Kind : std::uint8_t { real64, real32, integer };
    Kind kind = Kind::real64;
    int nc_type = 6;  // NC_DOUBLE
    std::size_t width = 8;
    // Reals: an empty cell as it comes (NaN), the fill attribute `fill`. Integers: an empty
    // cell, or one outside [low, high], as `int_fill`.
    double fill = 0.0;
    std::int64_t int_fill = 0;
    double low = 0.0, high = 0.0;
    bool fill_attribute = true;
};

// The store of a number column of `storage` in an array with these sentinels.
NumberStore store_for(ColumnMeta::Storage storage, const std::vector<double>& sentinels);
// A status word: a 32-bit integer, the first sentinel as its fill when it is one.
NumberStore word_store(const std::vector<double>& sentinels);
// A record number: a 64-bit integer on every row; no fill attribute.
NumberStore record_store();

// A variable's chunk of cells, as the file stores them (native byte order). Its room is
// the whole chunk's, made at start() and not cleared (the cells come in order, each
// written once; the pages are the system's only once written). pad() fills the records
// not written with zeros (the last chunk's padding).
class NumberCells {
  public:
    NumberCells() = default;
    explicit NumberCells(const NumberStore& store) : store_(&store) {}

    // Room for `records` cells; at most that many are pushed.
    void start(std::size_t records) {
        room_ = records * store_->width;
        data_ = std::make_unique_for_overwrite<unsigned char[]>(room_);
        used_ = 0;
    }
    void push(double cell) {
        const NumberStore& s = *store_;
        unsigned char* const at = data_.get() + used_;
        used_ += s.width;
        switch (s.kind) {
            case NumberStore::Kind::real64:
                std::memcpy(at, &cell, sizeof cell);
                return;
            case NumberStore::Kind::real32: {
                const auto f = static_cast<float>(cell);
                std::memcpy(at, &f, sizeof f);
                return;
            }
            case NumberStore::Kind::integer:
                put_integer(at, cell);
                return;
        }
    }
    // The fill value, which every sentinel is written as.
    void push_fill() {
        if (store_->kind == NumberStore::Kind::integer) {
            push(std::numeric_limits<double>::quiet_NaN());
        } else {
            push(store_->fill);
        }
    }
    void pad() {
        std::memset(data_.get() + used_, 0, room_ - used_);
        used_ = room_;
    }
    std::size_t size() const { return used_ / store_->width; }
    // The cells' bytes; after pad(), the whole chunk's.
    std::span<const unsigned char> bytes() const { return {data_.get(), used_}; }
    const NumberStore& store() const { return *store_; }

  private:
    void put_integer(unsigned char* at, double cell) const;

    const NumberStore* store_ = nullptr;
    std::unique_ptr<unsigned char[]> data_;
    std::size_t room_ = 0;
    std::size_t used_ = 0;  // bytes written
};

}  // namespace flysplit
