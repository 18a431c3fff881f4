// The run state of specdump: the dialogue fields, the byte count, the values of the spb
// file and the spectrum layout taken from its header, and the operations of a run in the
// order the driver calls them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "recio/channel/text_field.hpp"

namespace specdump {

// Channels of a run.
inline constexpr int kNameChannel = 1;  // the name file, then the spb file
inline constexpr int kSpbChannel = 1;
inline constexpr int kSizeChannel = 2;  // len.file
inline constexpr int kDumpChannel = 15;
inline constexpr int kPointCountChannel = 25;

inline constexpr std::size_t kNameLength = 80;
// The file tag takes the three characters before the last four of the spb file name.
inline constexpr std::size_t kShortestSpbName = 7;
// The header holds four 8-byte values.
inline constexpr std::int32_t kHeaderBytes = 32;

struct DumpRun {
    // Dialogue and sizing.
    recio::TextField name_file_name{kNameLength};
    recio::TextField spb_name{kNameLength};
    std::int32_t spb_name_length = 0;  // position of the last non-blank character of the name
    std::int32_t byte_count = 0;
    std::string file_tag;
    std::int32_t error_code = 0;

    // The values of the spb file, the first at position 1, up to position values_read as
    // read; every later position, up to the number of whole values the byte count holds,
    // reads as 0.0 and is not stored.
    std::unique_ptr<double[]> values;
    std::int64_t values_read = 0;

    // Layout from the header.
    std::int32_t nparam = 0;
    std::int32_t npoints = 0;
    std::int64_t spectrum_count = 0;  // spectra the byte count makes room for
    std::int64_t spectra_listed = 0;  // spectra that COLLECT_SPECTRA listed on the console

    // The value at position p (from 1); 0.0 for every position past the values read.
    double x(std::int64_t p) const { return p >= 1 && p <= values_read ? values[p - 1] : 0.0; }

    // Values per spectrum block.
    std::int64_t block_size() const { return std::int64_t{nparam} + npoints; }
    // Index into x of the value just before spectrum k's block (k from 1).
    std::int64_t block_start(std::int64_t k) const { return 4 + (k - 1) * block_size(); }

    // param(k, i): parameter i of spectrum k, parameter 1 as a time stamp (divided by
    // 1000.0); 0.0 for a parameter beyond Nparam.
    double param(std::int64_t k, std::int32_t i) const {
        if (i > nparam) return 0.0;
        double v = x(block_start(k) + i);
        return i == 1 ? v / 1000.0 : v;
    }
    // spect(k, i): point i of spectrum k.
    double spect(std::int64_t k, std::int64_t i) const { return x(block_start(k) + nparam + i); }
};

// Dialogue and file set.
void READ_NAMES(DumpRun& run);
void SIZE_SPB(DumpRun& run);
void OPEN_DUMP_SET(DumpRun& run);
void CLOSE_DUMP_SET(const DumpRun& run);

// The spectra.
void LOAD_SPB(DumpRun& run);
void LIST_HEADER(DumpRun& run);
void COLLECT_SPECTRA(DumpRun& run);
void WRITE_DUMP(const DumpRun& run);
void REPORT_STATUS(const DumpRun& run);

}  // namespace specdump
