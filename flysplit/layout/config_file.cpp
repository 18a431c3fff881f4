#include "flysplit/layout/config_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
