/*
 * Turns an array layout into its ordered table columns. Each non-time position from
 * value_positions is paired by index with its name in `columns`. A raw copy follows when
 * calibrated with keep_raw, and bit columns follow for a status word.
 */
#include "flysplit/layout/columns.hpp"

#include <algorithm>

namespace flysplit {

std::string made_up_column(int i) {
    std::string name = "v";
    name += std::to_string(i);
    return name;
}

std::vector<Column> columns_of(const ArrayLayout& a) {
    std::vector<Column> out;
    std::vector<int> positions = value_positions(a);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const std::string& name = a.columns[i];
        int p = positions[i];
        bool calibrated = !a.factors.empty();
        out.push_back({name, Column::value, p, calibrated ? a.factors[i] : 1.0, 0});
        if (calibrated && a.keep_raw) out.push_back({name + "_raw", Column::raw, p, 1.0, 0});
        const auto& sp = a.status_positions;
        // A position not listed among the status words brings no bit columns.
        if (std::find(sp.begin(), sp.end(), p) == sp.end()) continue;
        for (int b = 0; b < a.status_bits; ++b) {
            out.push_back({name + "_b" + std::to_string(b), Column::status_bit, p, 1.0, b});
        }
    }
    return out;
}

}  // namespace flysplit
