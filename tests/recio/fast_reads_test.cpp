// The fast paths of reading against the general reader they stand in for: free-field reads
// of padded records (the loop over plain numbers), of records read more than once (a
// FreeRecord keeps its first value for the reads after the first), and the line read by a
// lone A descriptor. Each must store and return what the general reader does, for every
// input: a table of hard cases, then seeded random inputs (scripts/fuzz runs millions more).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "recio/channel/channel.hpp"
#include "recio/channel/text_field.hpp"
#include "recio/format/format.hpp"
#include "recio/free/free_field.hpp"
#include "recio/free/free_record.hpp"
#include "recio/run/stop_testing.hpp"
#include "support/records.hpp"
#include "support/run_program.hpp"

namespace {

// The storage of one read's items, of the kinds a string names ('i' integer, 'r' real,
// 't' text), with the same values before every read: items a read leaves alone compare
// equal too.
class Targets {
  public:
    explicit Targets(const std::string& kinds)
        : ints_(kinds.size(), -77), reals_(kinds.size(), -7.5), texts_(kinds.size(), old_text()) {
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            if (kinds[k] == 'i') {
                items_.emplace_back(ints_[k]);
            } else if (kinds[k] == 'r') {
                items_.emplace_back(reals_[k]);
            } else {
                items_.emplace_back(texts_[k]);
            }
        }
    }
    Targets(const Targets&) = delete;
    Targets& operator=(const Targets&) = delete;

    const std::vector<recio::InItem>& items() const { return items_; }

    // The stored values, reals by their bits.
    std::string shown() const {
        std::string s;
        for (std::size_t k = 0; k < ints_.size(); ++k) {
            s += std::to_string(ints_[k]) + "/" +
                 std::to_string(std::bit_cast<std::uint64_t>(reals_[k])) + "/" +
                 std::string(texts_[k].view()) + " ";
        }
        return s;
    }

  private:
    static recio::TextField old_text() { return recio::TextField(6, "old"); }

    std::vector<std::int32_t> ints_;
    std::vector<double> reals_;
    std::vector<recio::TextField> texts_;
    std::vector<recio::InItem> items_;
};

// `record` readable past its end, with digits there that a reader must not take.
struct PaddedCopy {
    explicit PaddedCopy(const std::string& record)
        : bytes(record + std::string(recio::kReadAhead, '7')), size(record.size()) {}
    recio::PaddedText text() const { return {std::string_view(bytes.data(), size)}; }
    std::string bytes;
    std::size_t size;
};

// The plain read of `record` for items of `kinds`: its outcome and what it stored.
std::string plain_read(const std::string& record, const std::string& kinds) {
    Targets t(kinds);
    const recio::Outcome o = recio::FREE_READ(record, t.items(), recio::kEndErrBranches);
    return std::to_string(static_cast<int>(o)) + ": " + t.shown();
}

void expect_padded_same(const std::string& record, const std::string& kinds) {
    const PaddedCopy padded(record);
    Targets t(kinds);
    const recio::Outcome o = recio::FREE_READ(padded.text(), t.items(), recio::kEndErrBranches);
    ASSERT_EQ(std::to_string(static_cast<int>(o)) + ": " + t.shown(), plain_read(record, kinds))
        << "'" << record << "' for " << kinds;
}

// Reads of one FreeRecord one after another, each against a plain read of the record.
void expect_reads_same(const std::string& record, const std::vector<std::string>& reads) {
    const PaddedCopy padded(record);
    recio::FreeRecord r(padded.text());
    for (const std::string& kinds : reads) {
        Targets t(kinds);
        const recio::Outcome o = recio::FREE_READ(r, t.items(), recio::kEndErrBranches);
        ASSERT_EQ(std::to_string(static_cast<int>(o)) + ": " + t.shown(), plain_read(record, kinds))
            << "'" << record << "' for " << kinds;
    }
}

const char* const kRecords[] = {"",
                                "201",
                                "201,163,2320,4,18.431,1013,62.5",
                                "205,12.63,21.06,165,2049,15",
                                "100,2009,163,2320,0",
                                "  201 , 163,,2320",
                                ",201,163",
                                "2*201,163",
                                "201/163",
                                "-201,+163,-.5,5.,.0036",
                                "201,'ab',163",
                                "201 163\t2320",
                                "201,1.5e3,2.5-1,1D2",
                                "2147483648,1",
                                "12345678,123456789.5",
                                "201,x,3",
                                "201,,",
                                "201,.T.,3",
                                "   ",
                                "201,163,2320,"};

TEST(FastReads, PaddedReadsMatchPlainReads) {
    const char* kinds[] = {"i", "ii", "iir", "irrrr", "rrrr", "iti", "irrrrrrrrrrrrrrrrrrr", ""};
    for (const char* record : kRecords) {
        for (const char* k : kinds) expect_padded_same(record, k);
    }
}

TEST(FastReads, FreeRecordReadsMatchPlainReads) {
    const std::vector<std::vector<std::string>> sequences = {{"i", "iiirr", "irrrrrr", "irriii"},
                                                             {"i", "r", "i", "rr"},
                                                             {"r", "i", "iii"},
                                                             {"t", "i", "ii"},
                                                             {"i", "i", "i"},
                                                             {"", "i", "irr"},
                                                             {"irr", "i", "ir"}};
    for (const char* record : kRecords) {
        for (const auto& reads : sequences) expect_reads_same(record, reads);
    }
}

// Records of numbers and the other values free-field records hold, with the separators
// they may have; kinds mostly numbers.
std::string random_record(std::mt19937_64& rng) {
    static const char* const kValues[] = {
        "201", "-7", "163",   "2320",     "18.431",    "-.0021", "5.",         ".5",
        "+3",  "0",  "1e3",   "2*7",      "3*",        "/",      "'a'",        "x",
        ".T.", "",   "1.2.3", "99999999", "1234567.5", "-0",     "12345678901"};
    static const char* const kSeparators[] = {",", ",", ",", " ", ", ", "\t", " ,  ", ",,"};
    std::string s;
    const std::size_t n = rng() % 12;
    for (std::size_t k = 0; k < n; ++k) {
        if (k > 0) s += kSeparators[rng() % std::size(kSeparators)];
        s += kValues[rng() % 4 != 0 ? rng() % 8 : rng() % std::size(kValues)];
    }
    if (rng() % 5 == 0) s += " ";
    return s;
}

std::string random_kinds(std::mt19937_64& rng) {
    std::string kinds;
    const std::size_t n = rng() % 10;
    for (std::size_t k = 0; k < n; ++k) kinds += "iirrrrt"[rng() % 7];
    return kinds;
}

TEST(FastReads, RandomRecordsReadAsPlainReadsReadThem) {
    std::mt19937_64 rng(2320);
    for (int round = 0; round < 20000; ++round) {
        const std::string record = random_record(rng);
        expect_padded_same(record, random_kinds(rng));
        std::vector<std::string> reads;
        const std::size_t n = 1 + rng() % 4;
        for (std::size_t k = 0; k < n; ++k) reads.push_back(random_kinds(rng));
        expect_reads_same(record, reads);
    }
}

class LineRead : public ::testing::Test {
  protected:
    void SetUp() override { recio::intercept_error_stops(); }
    void TearDown() override { recio::close_all_channels(); }

    // Every line of `bytes` read into a field of `width` by `format`, on a channel of
    // record length `length`: the outcomes and the field after each read.
    std::string lines(const std::string& bytes, const char* format, std::size_t width, int length) {
        const auto path = dir_ / ("in" + std::to_string(serial_++) + ".txt");
        testsupport::write_file(path, bytes);
        recio::OpenAttrs attrs;
        attrs.status = "old";
        attrs.record_length = length;
        recio::OPEN_CHANNEL(kUnit, path.string(), attrs);
        const recio::Format f(format);
        recio::TextField field(width);
        field.assign("before");
        std::string seen;
        for (int k = 0; k < 20; ++k) {
            const recio::Outcome o = recio::FORMAT_READ(kUnit, f, {field}, recio::kEndErrBranches);
            seen += std::to_string(static_cast<int>(o)) + "[" + std::string(field.view()) + "]";
            if (o == recio::Outcome::end) break;
        }
        recio::CLOSE_CHANNEL(kUnit);
        return seen;
    }

    static constexpr int kUnit = 44;
    testsupport::ScratchDir dir_{"lineread"};
    int serial_ = 0;
};

// "(A)" takes the fast path; "((A))" reads the same through the format cursor.
TEST_F(LineRead, LoneADescriptorReadsWhatTheFormatCursorReads) {
    const std::string files[] = {"",
                                 "a\n",
                                 "ab\r\ncd",
                                 "201,163\r\n\r\n205,1\n",
                                 "short\nmuch longer than the field\n",
                                 "x\x1A"
                                 "after\n",
                                 "\x1A",
                                 "tab\there\r\n   \n",
                                 "line longer than the record length of sixteen\nnext\n"};
    for (const std::string& bytes : files) {
        for (const std::size_t width : {1U, 5U, 12U, 16U, 20U}) {
            for (const int length : {16, 512}) {
                ASSERT_EQ(lines(bytes, "(A)", width, length), lines(bytes, "((A))", width, length))
                    << "'" << bytes << "' into " << width << " of record length " << length;
            }
        }
    }
}

}  // namespace
