// Status word expansion: the three status words of an ID 205 line as single bits.
#include "recio/format/format.hpp"
#include "recio/free/free_field.hpp"
#include "splitter/line_decode.hpp"
#include "splitter/run_state.hpp"

namespace splitter {

// status_bit(word, i) for i = 1 to n by shifts: the remainders status_bit takes are those
// of the word's bits for a word of 0 or more, and never reach half the modulus for a
// negative one.
void STATUS_C(std::int32_t word, std::int32_t* bits, int n) {
    const std::uint32_t w = word < 0 ? 0U : static_cast<std::uint32_t>(word);
    for (int i = 1; i <= n && i <= kStatusBits; ++i) {
        bits[i - 1] = static_cast<std::int32_t>((w >> (i - 1)) & 1U);
    }
}

LineOutcome WRITE_STATUS(RunState& st) {
    double first = 0.0, second = 0.0;
    std::int32_t* w = st.status_words;
    const LineOutcome read = line_outcome(recio::FREE_READ(
        st.record, {st.id, first, second, w[0], w[1], w[2]}, recio::kEndErrBranches));
    if (read != LineOutcome::done) return read;
    for (int k = 0; k < kStatusWords; ++k) STATUS_C(st.status_words[k], st.bits[k], kStatusBits);
    begin_timed_record(st);
    for (const auto& word_bits : st.bits) {
        for (std::int32_t b : word_bits) st.out_items.add(b);
    }
    recio::FORMAT_WRITE(st.ed.status_channel, st.status_format, st.out_items.view());
    return LineOutcome::done;
}

}  // namespace splitter
