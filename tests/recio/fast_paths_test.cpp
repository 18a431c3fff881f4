// The fast paths of the record library against the general code they stand in for:
// Fw.d and Iw edits, runs of them, the padded free-field real and integer readers, and
// formatted writes by plan against writes that walk the format. Each must give the same bytes for
// every input; a table of hard cases, then seeded random inputs (scripts/fuzz runs millions more).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "recio/channel/channel.hpp"
#include "recio/channel/text_field.hpp"
#include "recio/format/field_runs.hpp"
#include "recio/format/format.hpp"
#include "recio/format/format_write_walk.hpp"
#include "recio/number/number_edit.hpp"
#include "recio/number/number_edit_exact.hpp"
#include "recio/number/number_edit_fast.hpp"
#include "recio/number/number_parse.hpp"
#include "recio/number/number_parse_padded.hpp"
#include "recio/run/stop_testing.hpp"
#include "support/records.hpp"
#include "support/run_program.hpp"

namespace {

// Gives the fast Fw.d edit a buffer of w+2 '#' bytes and has it write from the second byte. If
// either guard byte changes, the edit wrote outside its w columns and the test fails. For example,
// with w=5 the buffer is 7 bytes and the field is bytes 1 to 5. Only the w columns between the
// guards are returned.
std::string fast_fixed(double v, int w, int d) {
    std::string out(static_cast<std::size_t>(w) + 2, '#');
    recio::edit_fixed(v, w, d, out.data() + 1);
    EXPECT_EQ(out.front(), '#') << "F" << w << "." << d << " wrote before its field";
    EXPECT_EQ(out.back(), '#') << "F" << w << "." << d << " wrote past its field";
    return out.substr(1, static_cast<std::size_t>(w));
}
// The reference edit writes straight into a buffer of exactly w bytes with no guards, because its
// output is what the fast path is judged against.
std::string exact_fixed(double v, int w, int d) {
    std::string out(static_cast<std::size_t>(w), '#');
    recio::detail::edit_fixed_exact(v, w, d, out.data());
    return out;
}
// Uses the same guard scheme as fast_fixed for the Iw edit: w+2 bytes, the field in the middle,
// and a '#' at each end that must survive.
std::string fast_integer(std::int32_t v, int w) {
    std::string out(static_cast<std::size_t>(w) + 2, '#');
    recio::edit_integer(v, w, out.data() + 1);
    EXPECT_EQ(out.front(), '#');
    EXPECT_EQ(out.back(), '#');
    return out.substr(1, static_cast<std::size_t>(w));
}
// The general Iw edit, filling exactly w bytes, is the reference for the fast integer edit.
std::string general_integer(std::int32_t v, int w) {
    std::string out(static_cast<std::size_t>(w), '#');
    recio::detail::edit_integer_general(v, w, out.data());
    return out;
}

// A failing ASSERT here returns from this helper only, so the caller's loops keep running. The
// message prints the value as a hexfloat to record its exact bits, then in decimal.
void expect_fixed_same(double v, int w, int d) {
    ASSERT_EQ(fast_fixed(v, w, d), exact_fixed(v, w, d))
        << std::hexfloat << v << std::defaultfloat << " (" << v << ") in F" << w << "." << d;
}

// Values a fast path could get wrong: ties at the rounding place and their neighbours,
// the edges of 10^7, signed zeros, subnormals, huge values and non-finite ones.
std::vector<double> hard_values() {
    // Both signs of zero are listed on purpose. The fixed edit must keep them apart where the
    // exact edit does, since the bytes are compared.
    std::vector<double> v = {
        0.0, -0.0, 0.5, 0.125, -0.125, 2.675, 99.995, 0.005, -0.005, 0.0049999999999999999,
        9999999.995, 9999999.994, 9999999.5, 1e7, 16777215.0, 16777216.0, 12345678.9, 1234567.891,
        4.9e-324, 2.2250738585072014e-308, 1e-300, 1e300, std::numeric_limits<double>::max(),
        std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
        // Integer parts of four digits and more, the edge of 2^-12.
        9999.995, 9999.994999999, 10000.0, 999.9995, 99999.995, 999999.995, std::ldexp(1.0, -12),
        std::nextafter(std::ldexp(1.0, -12), 0.0), std::nextafter(std::ldexp(1.0, -12), 1.0),
        std::ldexp(1.0, 24), std::nextafter(std::ldexp(1.0, 24), 0.0)};
    // Adds decimal ties at the third place. For example, k=2 gives 0.0025, halfway between 0.002
    // and 0.003 in F.3. The nearest double to such a decimal usually lies just off it, so the
    // neighbours one step down and one step up are added as well, putting a value on each side of
    // the tie.
    for (int k = 0; k < 2000; ++k) {
        const double tie = (k + 0.5) / 1000.0;
        v.push_back(tie);
        v.push_back(std::nextafter(tie, 0.0));
        v.push_back(std::nextafter(tie, 1e9));
    }
    // The count is taken before the loop so that it mirrors only the original values. With
    // v.size() as the bound, each push would extend the loop without end. Negating -0.0 gives 0.0
    // and negating NaN flips its sign bit, so the mirror set holds both signs of those as well.
    const std::size_t n = v.size();
    for (std::size_t i = 0; i < n; ++i) v.push_back(-v[i]);
    return v;
}

// Every hard value is tried with d from 0 to 4 in nine widths. These include width 1, where almost
// nothing fits, and 17, wider than any field the random part below reaches.
TEST(FastPaths, FixedEditsMatchTheExactEdit) {
    for (const double v : hard_values()) {
        for (int d = 0; d <= 4; ++d) {
            for (const int w : {1, 3, 5, 9, 10, 11, 12, 16, 17}) {
                expect_fixed_same(v, w, d);
            }
        }
    }
    // A fixed seed makes a random failure repeat on every run with the same value, width and d.
    std::mt19937_64 rng(612);
    std::uniform_real_distribution<double> flight(-2000.0, 2000.0);
    std::uniform_int_distribution<std::uint64_t> bits;
    std::uniform_int_distribution<int> exponent(-12, 9);
    for (int i = 0; i < 20000; ++i) {
        // Reinterprets 64 random bits as a double, so NaNs, infinities, subnormals and huge values
        // of both signs all turn up.
        const double any = std::bit_cast<double>(bits(rng));
        // Scales a value from the ±2000 range by 10^-12 to 10^9, so its magnitude runs from about
        // 10^-12 up to about 2*10^12.
        const double scaled = flight(rng) * std::pow(10.0, exponent(rng));
        for (const double v : {flight(rng), any, scaled}) {
            // d is drawn from 0 to 4 and w from 1 to 18, independently for each of the three
            // values.
            const int d = static_cast<int>(bits(rng) % 5);
            const int w = 1 + static_cast<int>(bits(rng) % 18);
            expect_fixed_same(v, w, d);
        }
    }
}

// The divisions by 10^d of the Fw.d fast path, by multiplication, on the edges of their
// range and on random 32-bit numbers (all 2^32 hold; that takes too long for a unit test).
TEST(FastPaths, DivisionsByPowersOfTenMatchDivision) {
    // Edges of each divisor's quotient (9/10, 99/100, 999/1000, 999999/1000000) and of the 32-bit
    // range: the signed maximum, the sign bit, and the two largest unsigned values.
    std::vector<std::uint32_t> xs = {0,          1,          9,          10,        99,
                                     100,        999,        1000,       999999,    1000000,
                                     0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
    std::mt19937 rng(100);
    for (int i = 0; i < 200000; ++i) xs.push_back(static_cast<std::uint32_t>(rng()));
    for (const std::uint32_t x : xs) {
        // With d=0 the divisor is 1 and the result must be x itself. The other three are checked
        // against the compiler's own unsigned division.
        ASSERT_EQ(recio::detail::divide_by_pow10<0>(x), x);
        ASSERT_EQ(recio::detail::divide_by_pow10<1>(x), x / 10) << x;
        ASSERT_EQ(recio::detail::divide_by_pow10<2>(x), x / 100) << x;
        ASSERT_EQ(recio::detail::divide_by_pow10<3>(x), x / 1000) << x;
    }
}

TEST(FastPaths, IntegerEditsMatchTheGeneralEdit) {
    // The minimum is written as -2147483647 - 1 so that every operand is an int. Rows pair eight-
    // and nine-digit values with their negatives, giving a width check on either side of those
    // digit counts.
    const std::int32_t table[] = {0,         1,          9,          10,
                                  -1,        -9,         99,         -99,
                                  12345678,  -12345678,  99999999,   100000000,
                                  -99999999, -100000000, 2147483647, -2147483647 - 1};
    for (const std::int32_t v : table) {
        // Widths from 1 to 18 include many narrower than the value. For example, -2147483648 needs
        // 11 columns, so I1 to I10 test how both edits handle a field that is too small.
        for (int w = 1; w <= 18; ++w) {
            ASSERT_EQ(fast_integer(v, w), general_integer(v, w)) << v << " in I" << w;
        }
    }
    std::mt19937_64 rng(615);
    std::uniform_int_distribution<std::uint32_t> bits;
    for (int i = 0; i < 50000; ++i) {
        const auto any = static_cast<std::int32_t>(bits(rng));
        // Odd rounds shift right by 0 to 31 bits to get short numbers as well. Since C++20, >> on
        // a negative int keeps its sign, so a negative value shifted by 31 becomes -1.
        const std::int32_t v = i % 2 == 0 ? any : any >> (bits(rng) % 32);
        const int w = 1 + static_cast<int>(bits(rng) % 18);
        ASSERT_EQ(fast_integer(v, w), general_integer(v, w)) << v << " in I" << w;
    }
}

// Reads `text` from a padded copy and from the plain reader: status, value bits and end.
void expect_reals_same(const std::string& text) {
    // Both readers get the same start and end. Only the bytes past the end differ from an unpadded
    // copy: they are digits, so a padded reader that looked past the end and used them would give
    // a different value or end pointer.
    std::string padded = text + std::string(recio::kReadAhead, '7');  // digits past the end
    const char* b = padded.data();
    const auto fast = recio::parse_free_real_padded(b, b + text.size());
    const auto plain = recio::parse_free_real_at(b, b + text.size());
    // The end pointer must match too, since it tells the caller where the next item starts.
    ASSERT_EQ(fast.status, plain.status) << "'" << text << "'";
    ASSERT_EQ(fast.end, plain.end) << "'" << text << "'";
    if (fast.status == recio::ParseStatus::ok) {
        // Bits are compared rather than values, so 0.0 against -0.0 counts as a mismatch and a NaN
        // result does not fail just because NaN never equals itself.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(fast.value),
                  std::bit_cast<std::uint64_t>(plain.value))
            << "'" << text << "'";
    }
}

// The same for an integer item.
void expect_integers_same(const std::string& text) {
    std::string padded = text + std::string(recio::kReadAhead, '7');
    const char* b = padded.data();
    const auto fast = recio::parse_free_integer_padded(b, b + text.size());
    const auto plain = recio::parse_free_integer_at(b, b + text.size());
    ASSERT_EQ(fast.status, plain.status) << "'" << text << "'";
    ASSERT_EQ(fast.end, plain.end) << "'" << text << "'";
    if (fast.status == recio::ParseStatus::ok) {
        // The value is compared only when both readers report ok; on any other status only the
        // status and the end must agree.
        ASSERT_EQ(fast.value, plain.value) << "'" << text << "'";
    }
}

TEST(FastPaths, PaddedIntegerReaderMatchesThePlainReader) {
    // The table covers the empty and sign-only texts, the int32 edges with their first overflowing
    // neighbours, separators after digits (',', ' ', '/', ')'), a repeat count "3*7", and a
    // real-looking "1e3".
    const char* table[] = {"",           "-",          "+",           "0",        "-0",
                           "+7",         "201",        "1234567",     "12345678", "-12345678",
                           "2147483647", "2147483648", "-2147483648", "12.5",     "12,5",
                           "12 5",       "12/5",       "12)",         "1x",       "3*7",
                           "1e3",        "0000000001", "-0000000001", "99999999"};
    for (const char* t : table) expect_integers_same(t);
    std::mt19937_64 rng(619);
    // Three draws in four take a digit from the first ten characters. The rest pick anything,
    // including signs, separators, '*', '.' and 'x'.
    const std::string alphabet = "0123456789-+ ,/)*.x";
    for (int i = 0; i < 50000; ++i) {
        std::string text;
        // Lengths run from 0 to 11, so the empty text and texts longer than ten digits both occur.
        const std::size_t n = rng() % 12;
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t pick = rng() % 4 == 0 ? rng() % alphabet.size() : rng() % 10;
            text.push_back(alphabet[pick]);
        }
        expect_integers_same(text);
    }
}

// A run of fields edited with one call against the fields edited one by one, with blanks
// in the columns between them, and nothing written before the first or after the last.
TEST(FastPaths, RunEditsWriteWhatFieldByFieldEditsWrite) {
    std::mt19937_64 rng(620);
    const std::vector<double> hard = hard_values();
    for (int w = 1; w <= 18; ++w) {
        for (int d = 0; d <= 4; ++d) {
            for (const std::size_t gap : {0, 1, 3}) {
                std::vector<recio::OutItem> items;
                std::vector<recio::OutItem> integers;
                for (int k = 0; k < 40; ++k) {
                    // Even items come from the hard values. Odd ones are quotients up to about
                    // 200600, such as 199999999/997, whose fractions rarely end within four
                    // places.
                    const double v = k % 2 == 0 ? hard[rng() % hard.size()]
                                                : static_cast<double>(rng() % 200000000) / 997.0;
                    items.emplace_back(rng() % 3 == 0 ? -v : v);
                    // One time in three the integer is a random 64-bit number cast to int32, which
                    // keeps its low 32 bits. Otherwise it is a small value from 0 to 199, and
                    // every fourth item starting at k=1 is negated.
                    const auto i = static_cast<std::int32_t>(rng() % 3 == 0 ? rng() : rng() % 200);
                    integers.emplace_back(k % 4 == 1 ? -i : i);
                }
                // Each field starts pitch columns after the one before. For example, w=5 and gap=3
                // give pitch 8, so field k starts at column 1+8k.
                const std::size_t pitch = static_cast<std::size_t>(w) + gap;
                // Forty fields plus one guard byte at each end. The gap columns and guards are
                // compared too, so a run may touch nothing outside its fields.
                const std::size_t length = items.size() * pitch + 2;
                std::string run(length, '#');
                std::string one(length, '#');
                // fixed_run_for picks a run editor for this w and d. It takes the items, their
                // count, w, d, the pitch and the first output byte, and returns how many items it
                // edited; all 40 are reals, so it must edit all 40.
                ASSERT_EQ(recio::detail::fixed_run_for(w, d)(items.data(), items.size(), w, d,
                                                             pitch, run.data() + 1),
                          items.size());
                for (std::size_t k = 0; k < items.size(); ++k)
                    recio::edit_fixed(items[k].real, w, d, one.data() + 1 + k * pitch);
                ASSERT_EQ(run, one)
                    << items.size() << " F" << w << "." << d << " " << gap << " apart";
                // The buffers are reset so the integer run starts from the same '#' bytes as its
                // field-by-field counterpart.
                run.assign(length, '#');
                one.assign(length, '#');
                // The integer run takes 0 in the d position.
                ASSERT_EQ(recio::detail::integer_run_for(w)(integers.data(), integers.size(), w, 0,
                                                            pitch, run.data() + 1),
                          integers.size());
                for (std::size_t k = 0; k < integers.size(); ++k)
                    recio::edit_integer(integers[k].integer, w, one.data() + 1 + k * pitch);
                ASSERT_EQ(run, one) << integers.size() << " I" << w << " " << gap << " apart";
            }
        }
    }
}

TEST(FastPaths, RunEditsStopAtAnItemOfTheWrongKind) {
    // Two reals, then an int32, then a real. A real run must stop at the third item and an integer
    // run at the first.
    const std::vector<recio::OutItem> items = {1.5, 2.5, std::int32_t{3}, 4.5};
    std::string out(40, ' ');
    EXPECT_EQ(
        recio::detail::fixed_run_for(10, 2)(items.data(), items.size(), 10, 2, 10, out.data()), 2u);
    EXPECT_EQ(out.substr(20), std::string(20, ' ')) << "the third field was written";
    EXPECT_EQ(recio::detail::integer_run_for(2)(items.data(), items.size(), 2, 0, 2, out.data()),
              0u);
}

TEST(FastPaths, PaddedRealReaderMatchesThePlainReader) {
    // The table holds lone signs and points, sign-and-point forms, exponents with and without a
    // letter ("1.5e3", "1.5+3"), two points, separators, nine-digit mantissas, leading zeros, a
    // repeat count, and an exponent beyond the double range.
    const char* table[] = {"",          "-",        "+",         ".",          "-.",     "0",
                           "-0",        "5.",       ".5",        "-.0086",     "1012.9", "43.51921",
                           "1234567.",  "12345678", "123456789", "1.5e3",      "1.5+3",  "2.5-1",
                           "1.2.3",     "12,5",     "12 5",      "12/5",       "12)",    "1x",
                           "99999999.", ".1234567", ".12345678", "0000000001", "3*7",    "1e400"};
    for (const char* t : table) expect_reals_same(t);
    std::mt19937_64 rng(618);
    // Eleven of the first characters are digits and the point; 'e', 'D' and bare signs let
    // exponents appear too.
    const std::string alphabet = "0123456789.-+eD ,/)*x";
    for (int i = 0; i < 50000; ++i) {
        std::string text;
        const std::size_t n = rng() % 14;
        for (std::size_t k = 0; k < n; ++k) {
            // Mostly digits and points, so that most texts are numbers.
            const std::size_t pick = rng() % 4 == 0 ? rng() % alphabet.size() : rng() % 11;
            text.push_back(alphabet[pick]);
        }
        expect_reals_same(text);
    }
}

// Each test intercepts error stops before it starts and closes all channels when it ends, so a
// channel left open by a failed assertion does not carry into the next test.
class PlannedWrite : public ::testing::Test {
  protected:
    void SetUp() override { recio::intercept_error_stops(); }
    void TearDown() override { recio::close_all_channels(); }

    // The bytes a write leaves in a file, and the code of the error stop it made.
    template <class Write>
    std::pair<std::string, std::string> written(Write write) {
        // A new file name for each call keeps the planned and walked writes in separate files.
        // Records are limited to 64 columns.
        const auto path = dir_ / ("out" + std::to_string(serial_++) + ".txt");
        recio::OpenAttrs attrs;
        attrs.record_length = 64;
        recio::OPEN_CHANNEL(kUnit, path.string(), attrs);
        // The write runs inside stop_code, so an error stop in it still lets the unit be closed
        // and the file read. The pair is compared whole, so bytes and stop code must agree
        // together.
        const std::string code = testsupport::stop_code([&] { write(); });
        recio::CLOSE_CHANNEL(kUnit);
        return {testsupport::read_file(path), code};
    }

    void expect_same(const std::string& text, const std::vector<recio::OutItem>& items) {
        const recio::Format f(text);
        // A format without a plan would not test the planned path at all, so that is a failure of
        // its own.
        ASSERT_NE(f.plan(), nullptr) << text;
        const auto planned = written([&] { recio::FORMAT_WRITE(kUnit, f, items); });
        const auto walked = written([&] { recio::detail::format_write_walking(kUnit, f, items); });
        ASSERT_EQ(planned, walked) << text << " with " << items.size() << " items";
    }

    // The same unit is reopened on a new file for every write.
    static constexpr int kUnit = 43;
    testsupport::ScratchDir dir_{"planned"};
    int serial_ = 0;
};

TEST_F(PlannedWrite, WritesWhatWalkingTheFormatWrites) {
    const char* formats[] = {"(F10.1,2X,I3,2X,I2,2X,I2,2X,F5.2,(20F10.2,1X))",
                             "(F8.1,2X,I2,2X,I2,2X,F5.2,1X,(36(I1,1X)))",
                             "('neg time diff, rec. #',I7,1X,F11.3,1X,F11.3,2I6)",
                             "(2X,5F15.3)",
                             "(I1,(I2),I1,(I3))",
                             "(I2,(I3,2(I1)))",
                             "('a',I3,'b',I3)",
                             "(I2,5X,A,'')",
                             "(A4,1X,A2,3X)",
                             "(3('x',2X),F6.3)",
                             "(2(I3,'-'),(A))",
                             "('only')",
                             "(F40.2)",
                             "(I30,F20.7)",
                             "(20F10.2)",
                             "(30I3)",
                             "(3I2,1X,2(I3,2X),4A3)",
                             "(F5.2,1X,5(I1,1X),3F10.1)",
                             "(2X,I2,2X,I2,(4F8.3,I4))",
                             "(3(F6.0,1X),2(A2,'|'))"};
    std::mt19937_64 rng(2009);
    // The pool mixes reals, integers and strings, so most random lists give some descriptors an
    // item of the wrong kind. Both writes must then stop with the same code after the same bytes.
    const std::vector<recio::OutItem> pool = {1.5,   -2.25,   12345678.9,  0.005,  7,  -12, 123456,
                                              "ab",  "",      "long text", 99.995, 0,  3,   42,
                                              -7.25, 85762.5, -0.004,      100,    -5, -0.0};
    for (const char* text : formats) {
        for (int round = 0; round < 40; ++round) {
            std::vector<recio::OutItem> items;
            // From 0 to 49 items, so some lists end before the first data descriptor and others
            // revert many times.
            const std::size_t n = rng() % 50;
            for (std::size_t k = 0; k < n; ++k) items.push_back(pool[rng() % pool.size()]);
            expect_same(text, items);
        }
    }
}

// One format written again and again, as a run writes its records: the heads of the
// records repeat their items or change some of them (kinds too), so that a planned write
// takes its head from the memo or edits it anew. Each statement sequence must leave what
// walking the format leaves, failures included.
TEST_F(PlannedWrite, RepeatedHeadsWriteWhatWalkingTheFormatWrites) {
    // Records of 64 columns: the first format's records reach past them.
    const char* formats[] = {"(F10.1,2X,I3,2X,I2,2X,I2,2X,F5.2,(20F10.2,1X))",
                             "(F10.1,2X,I3,2X,I2,2X,I2,2X,F5.2,(2F10.2,1X))",
                             "(F10.1,2X,I3,2X,I2,2X,I2,2X,F5.2,1X,(10(I1,1X)))",
                             "('t=',F6.2,'s',I3,(3F10.2))",
                             "(I2,I2,I2,I2,I2,I2,I2,I2,I2,I2)",
                             "(F30.2,F30.2,F30.2)",
                             "(I3,A,I3)",
                             "(I3,'',I3,F5.1)",
                             "(2X,I3)",
                             "(I3)"};
    std::mt19937_64 rng(2011);
    const std::vector<recio::OutItem> heads = {1.5, 7, -2.25, 163, 0.0, -0.0, 12, 99.995, "ab"};
    for (const char* text : formats) {
        const recio::Format f(text);
        ASSERT_NE(f.plan(), nullptr) << text;
        for (int round = 0; round < 20; ++round) {
            std::vector<std::vector<recio::OutItem>> records;
            std::vector<recio::OutItem> items;
            for (int r = 0; r < 12; ++r) {
                // Mostly the items of the record before, now and then one changed.
                if (items.empty() || rng() % 3 == 0) {
                    items.clear();
                    const std::size_t n = rng() % 14;
                    for (std::size_t k = 0; k < n; ++k) {
                        items.push_back(k < 5 && rng() % 4 != 0
                                            ? (k == 0 || k == 4 ? recio::OutItem(1.25 * k)
                                                                : recio::OutItem(std::int32_t{7}))
                                            : heads[rng() % heads.size()]);
                    }
                } else if (rng() % 2 == 0) {
                    items[rng() % items.size()] = heads[rng() % heads.size()];
                }
                // A copy is stored, so later changes to items leave earlier records as they were.
                records.push_back(items);
            }
            const auto planned = written([&] {
                // All twelve records go to one file, one statement each. Any carry-over between
                // statements through the memoised head shows up in that file.
                for (const auto& r : records) recio::FORMAT_WRITE(kUnit, f, r);
            });
            const auto walked = written([&] {
                for (const auto& r : records) recio::detail::format_write_walking(kUnit, f, r);
            });
            ASSERT_EQ(planned, walked) << text << ", round " << round;
        }
    }
}

// A statement stopped in the middle of a run of fields leaves no trace of them in the
// record buffer: the columns a later record skips are blank.
TEST_F(PlannedWrite, AStoppedRunLeavesBlanksForTheNextRecord) {
    // Skips 30 columns and then writes an I2 field. It is used to see what the skipped columns
    // hold after a stopped statement.
    const recio::Format skip_then_field("(30X,I2)");
    const struct {
        const char* format;
        std::vector<recio::OutItem> items;
        const char* code;
    } stops[] = {
        {"(4F10.2)", {1.5, 2.5, 3.5, std::int32_t{7}}, "IO-10"},  // wrong kind in the run
        {"(4I10)", {1, 2, 3, 4.5}, "IO-10"},
        {"(20X,8F6.1)", {1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5}, "IO-27"},  // past the length
    };
    for (const auto& s : stops) {
        const recio::Format f(s.format);
        EXPECT_EQ(written([&] { recio::FORMAT_WRITE(kUnit, f, s.items); }).second, s.code)
            << s.format;
        // This write reopens the unit on a new file. The 30 skipped columns must come out blank,
        // followed by " 5" and the record end, so nothing the stopped run put into the record
        // buffer survives.
        const auto next = written([&] {
            recio::FORMAT_WRITE(kUnit, skip_then_field, {recio::OutItem(std::int32_t{5})});
        });
        EXPECT_EQ(next.first, std::string(30, ' ') + " 5\r\n") << s.format;
    }
}

TEST_F(PlannedWrite, ItemKindsThatFitWriteTheSameRecords) {
    // Items that suit their descriptors, so the records run to their ends and revert.
    std::mt19937_64 rng(2010);
    for (int round = 0; round < 200; ++round) {
        std::vector<recio::OutItem> items;
        const std::size_t n = rng() % 60;
        for (std::size_t k = 0; k < n; ++k) {
            items.emplace_back(k < 5 && k != 0 && k != 4
                                   ? recio::OutItem(static_cast<std::int32_t>(rng() % 300))
                                   : recio::OutItem(static_cast<double>(rng() % 2000000) / 997.0));
        }
        expect_same("(F10.1,2X,I3,2X,I2,2X,I2,2X,F5.2,(5F10.2,1X))", items);
    }
}

}  // namespace
