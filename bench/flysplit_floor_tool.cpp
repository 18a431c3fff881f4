// flysplit_floor_tool: the least work a flysplit run can do, as a yardstick for it. It reads
// the input in blocks of 1 MiB, looks only at the ID in front of each line, and appends the
// line, behind a blank field as long as flysplit's ISO time, with a CR LF to a 1 MiB buffer
// per ID, written out when full; at the end every file is synced to disk and renamed into
// place, as flysplit puts its tables in place. No value is read or written anew.
//
//   flysplit_floor_tool INPUT OUT_DIR
//
// The bytes written are those of flysplit's tables give or take the few characters that
// flysplit adds or drops per value (a `0` before a leading point, say); the benchmark reports
// both counts.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBlock = 1 << 20;
constexpr char kTime[] = "                    ,";  // "2009-06-12T18:00:00Z" and a comma

struct Out {
    std::string path;
    int fd = -1;
    std::string buf;
};

void write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            std::perror("write");
            std::exit(1);
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

Out& out_for(std::map<std::string, Out>& outs, const std::string& dir, const std::string& id) {
    auto it = outs.find(id);
    if (it != outs.end()) return it->second;
    Out& o = outs[id];
    o.path = dir + "/floor_" + id + ".csv";
    o.fd = ::open((o.path + ".tmp").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o.fd < 0) {
        std::perror(o.path.c_str());
        std::exit(1);
    }
    o.buf.reserve(kBlock + 70000);
    return o;
}

void line(std::map<std::string, Out>& outs, const std::string& dir, const char* p, std::size_t n) {
    if (n > 0 && p[n - 1] == '\r') --n;
    const char* comma = static_cast<const char*>(std::memchr(p, ',', n));
    if (n == 0 || comma == nullptr) return;
    Out& o = out_for(outs, dir, std::string(p, comma));
    o.buf.append(kTime, sizeof kTime - 1);
    o.buf.append(comma + 1, static_cast<std::size_t>(p + n - comma - 1));
    o.buf.append("\r\n", 2);
    if (o.buf.size() >= kBlock) {
        write_all(o.fd, o.buf.data(), o.buf.size());
        o.buf.clear();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: flysplit_floor_tool INPUT OUT_DIR\n");
        return 2;
    }
    const int in = ::open(argv[1], O_RDONLY);
    if (in < 0) {
        std::perror(argv[1]);
        return 1;
    }
    const std::string dir = argv[2];
    std::map<std::string, Out> outs;
    std::vector<char> block(kBlock);
    std::string carry;
    for (;;) {
        const ssize_t got = ::read(in, block.data(), block.size());
        if (got < 0) {
            std::perror("read");
            return 1;
        }
        if (got == 0) break;
        const char* p = block.data();
        const char* end = p + got;
        while (p < end) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', end - p));
            if (nl == nullptr) {
                carry.append(p, end);
                break;
            }
            if (!carry.empty()) {
                carry.append(p, nl);
                line(outs, dir, carry.data(), carry.size());
                carry.clear();
            } else {
                line(outs, dir, p, static_cast<std::size_t>(nl - p));
            }
            p = nl + 1;
        }
    }
    if (!carry.empty()) line(outs, dir, carry.data(), carry.size());
    for (auto& [id, o] : outs) {
        write_all(o.fd, o.buf.data(), o.buf.size());
        if (::fsync(o.fd) != 0 || ::close(o.fd) != 0 ||
            std::rename((o.path + ".tmp").c_str(), o.path.c_str()) != 0) {
            std::perror(o.path.c_str());
            return 1;
        }
    }
    return 0;
}
