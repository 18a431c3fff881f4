// Item lists of record statements: what a write takes and where a read stores.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "recio/channel/text_field.hpp"
#include "recio/run/outcome.hpp"

namespace recio {

enum class ItemKind : std::uint8_t { text, integer, real };

// One value to write: a text (written unchanged), a 4-byte integer or an 8-byte real.
// Only the member that `kind` names holds a value: item lists are built for every record
// written, and the one member keeps an item to 24 bytes.
struct OutItem {
    ItemKind kind;
    union {
        std::string_view text;
        std::int32_t integer;
        double real;
    };

    OutItem(std::string_view t) : kind(ItemKind::text), text(t) {}
    OutItem(const char* t) : kind(ItemKind::text), text(t) {}
    OutItem(const TextField& f) : kind(ItemKind::text), text(f.view()) {}
    OutItem(std::int32_t i) : kind(ItemKind::integer), integer(i) {}
    OutItem(double r) : kind(ItemKind::real), real(r) {}
};

// One place a read stores into: a fixed-length text, a 4-byte integer or an 8-byte real.
struct InItem {
    ItemKind kind;
    char* text = nullptr;
    std::size_t length = 0;
    std::int32_t* integer = nullptr;
    double* real = nullptr;

    InItem(TextField& f) : kind(ItemKind::text), text(f.data()), length(f.size()) {}
    InItem(char* t, std::size_t n) : kind(ItemKind::text), text(t), length(n) {}
    InItem(std::int32_t& i) : kind(ItemKind::integer), integer(&i) {}
    InItem(double& r) : kind(ItemKind::real), real(&r) {}
};

// Which branches a read statement gives for its end and error outcomes.
struct Branches {
    bool end = false;
    bool error = false;
};
inline constexpr Branches kNoBranch{false, false};
inline constexpr Branches kErrBranch{false, true};
inline constexpr Branches kEndErrBranches{true, true};

}  // namespace recio
