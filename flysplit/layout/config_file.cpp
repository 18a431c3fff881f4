#include "flysplit/layout/config_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "recio/free/free_field.hpp"
#include "recio/number/number_parse.hpp"

namespace flysplit {

namespace {

const std::string kTooLarge = "is larger than " + std::to_string(kMaxConfigBytes >> 20) + " MiB";

// Reads at most `limit` bytes of `fd` into `text`; false on a read failure (errno set).
bool read_up_to(int fd, std::size_t limit, std::string& text) {
    char block[65536];
    while (text.size() < limit) {
        ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        text.append(block, static_cast<std::size_t>(n));
    }
    return true;
}

// The index after the closing delimiter at text[i]: a multi-line string's may be
// followed by up to two quotes of the string's own.
std::size_t past_closing(std::string_view text, std::size_t i, bool multi) {
    const char q = text[i];
    if (!multi) return i + 1;
    i += 3;
    for (int extra = 0; extra < 2 && i < text.size() && text[i] == q; ++extra) ++i;
    return i;
}

// Passes over a quoted string that starts at text[i] (its first quote); returns the index
// after it. Counts the line feeds inside into `line`.
std::size_t skip_string(std::string_view text, std::size_t i, std::size_t& line) {
    const char q = text[i];
    const bool escapes = q == '"';
    const std::string closing(3, q);
    const bool multi = text.substr(i, 3) == closing;
    i += multi ? 3 : 1;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n' && !multi) return i;  // an unterminated string: the parser reports it
        line += c == '\n' ? 1 : 0;
        if (escapes && c == '\\') {
            line += i + 1 < text.size() && text[i + 1] == '\n' ? 1 : 0;
            i += 2;
        } else if (c == q && (!multi || text.substr(i, 3) == closing)) {
            return past_closing(text, i, multi);
        } else {
            ++i;
        }
    }
    return i;
}

}  // namespace

namespace {

// A free-field real's text in the form from_chars reads: no '+' in front, and an exponent
// written with D, Q or a sign alone ("1.5D3", "2.5-1") written with 'e'.
std::string plain_real_text(std::string_view v) {
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const char c = v[i];
        const char lower = static_cast<char>(c | 0x20);
        if (lower == 'e' || lower == 'd' || lower == 'q') {
            out += 'e';
        } else if ((c == '+' || c == '-') && i > 0 && out.back() != 'e') {
            out += 'e';
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

// The line's first value at full precision, when it is a real as it stands (or after a
// repeat count, "3*0.5"); nullopt leaves the free-field reading's value.
std::optional<double> full_precision(std::string_view line) {
    const std::size_t from = line.find_first_not_of(" \t");
    if (from == std::string_view::npos) return std::nullopt;
    const char* begin = line.data() + from;
    std::string_view v(begin, static_cast<std::size_t>(
                                  recio::free_value_end(begin, line.data() + line.size()) - begin));
    if (const std::size_t star = v.find('*'); star != std::string_view::npos) {
        v.remove_prefix(star + 1);
    }
    double checked = 0.0;
    if (v.empty() || recio::parse_free_real(v, checked) != recio::ParseStatus::ok) {
        return std::nullopt;
    }
    const std::string plain = plain_real_text(v);
    double out = 0.0;
    auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), out);
    if (ec != std::errc() || end != plain.data() + plain.size()) return std::nullopt;
    return out;
}

}  // namespace

std::optional<std::vector<double>> factor_lines(std::string_view text, std::size_t& bad_line) {
    std::vector<double> out;
    std::size_t no = 0;
    while (!text.empty()) {
        ++no;
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        double f = 0.0;
        if (recio::FREE_READ(line, {f}, recio::kEndErrBranches) != recio::Outcome::done) {
            bad_line = no;
            return std::nullopt;
        }
        out.push_back(full_precision(line).value_or(f));
    }
    return out;
}

std::optional<std::string> read_config_file(const std::string& path, std::string& why) {
    // Non-blocking: opening a FIFO must not wait for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    std::string text;
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        why = "is a folder, not a file";
    } else if (!S_ISREG(st.st_mode)) {
        why = "is no regular file";
    } else if (static_cast<std::uint64_t>(st.st_size) > kMaxConfigBytes) {
        why = kTooLarge;
    } else if (!read_up_to(fd, kMaxConfigBytes + 1, text)) {
        why = std::strerror(errno);
    } else if (text.size() > kMaxConfigBytes) {
        why = kTooLarge;  // it grew while it was read
    } else {
        ::close(fd);
        return text;
    }
    ::close(fd);
    return std::nullopt;
}

namespace {

// The depth counts of toml_too_deep, character by character outside strings and comments.
struct DepthScan {
    std::size_t line = 1;
    int depth = 0;  // brackets and braces open
    int dots = 0;   // dots since the last bracket, brace, '=', ',' or line end

    std::optional<DepthFault> take(char c) {
        if (c == '[' || c == '{') {
            dots = 0;
            if (++depth > kMaxTomlDepth) {
                return DepthFault{line, "nested deeper than " + std::to_string(kMaxTomlDepth)};
            }
        } else if (c == ']' || c == '}') {
            depth -= depth > 0 ? 1 : 0;
            dots = 0;
        } else if (c == '.') {
            if (++dots >= kMaxTomlDepth) {
                return DepthFault{
                    line, "a key of more than " + std::to_string(kMaxTomlDepth) + " dotted parts"};
            }
        } else if (c == '=' || c == ',' || c == '\n') {
            dots = 0;
            line += c == '\n' ? 1 : 0;
        }
        return std::nullopt;
    }
};

}  // namespace

std::optional<DepthFault> toml_too_deep(std::string_view text) {
    DepthScan scan;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            i = skip_string(text, i, scan.line);
        } else if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (std::optional<DepthFault> fault = scan.take(c)) {
            return fault;
        } else {
            ++i;
        }
    }
    return std::nullopt;
}

}  // namespace flysplit
