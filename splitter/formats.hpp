// Record formats and header texts that several editions share.
#pragma once

#include <string_view>

namespace splitter::formats {

// Columns in the order begin_timed_record adds them when the edition has a day column: time, day,
// hour, minute, seconds, then the values. By Fortran format reversion the inner group takes up to
// 20 values per record.
inline constexpr std::string_view kDataWithDay = "(F10.1,2X,I3,2X,I2,2X,I2,2X,F5.2,(20F10.2,1X))";
// The 36 I1 fields hold the 3 status words of 12 bits each that WRITE_STATUS adds after the time
// columns.
inline constexpr std::string_view kStatusWithDay =
    "(F10.1,2X,I3,2X,I2,2X,I2,2X,F5.2,1X,(36(I1,1X)))";
inline constexpr std::string_view kNegWide = "('neg time diff, rec. #',I7,1X,F11.3,1X,F11.3,2I6)";

// The same columns as the two formats above, without the day.
inline constexpr std::string_view kDataTimeOfDay = "(F8.1,2X,I2,2X,I2,2X,F5.2,(20F10.2,1X))";
inline constexpr std::string_view kStatusTimeOfDay = "(F8.1,2X,I2,2X,I2,2X,F5.2,1X,(36(I1,1X)))";
inline constexpr std::string_view kNegNarrow = "('neg time diff, rec. #',I5,2F10.3,2I6)";

// OPEN_SPLIT_SET writes each of these headers by free-field write, followed by the CR10 file name.
inline constexpr std::string_view kErrHeader = " ID = BAD CR10 RECORD:  WRONG ID : ";
inline constexpr std::string_view kHeader100 = " ID = 100 ,  FLIGHT DATE : ";
inline constexpr std::string_view kHeader200 = " ID = 200 ,  FLIGHT DATE : ";
inline constexpr std::string_view kHeader201 = " ID = 201 ,  FLIGHT DATE : ";
inline constexpr std::string_view kHeader202 = " ID = 202 ,  FLIGHT DATE : ";
inline constexpr std::string_view kHeader203 = " ID = 203 ,  FLIGHT DATE : ";
inline constexpr std::string_view kHeader204 = " ID = 204 ,  FLIGHT DATE : ";
inline constexpr std::string_view kHeader205 = " ID = 205 ,  FLIGHT DATE : ";
inline constexpr std::string_view kStatusHeader = " ID = 205 STATUS : ";
inline constexpr std::string_view kHeader400 = " ID = 400 [normal exit],  FLIGHT DATE : ";

inline constexpr std::string_view kFlysortExit = "flysort normal exit, # records read =";

}  // namespace splitter::formats
