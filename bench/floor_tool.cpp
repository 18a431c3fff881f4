// floor_tool: the least work a splitter run of the calibrating edition can do, as a yardstick
// for flysort. It reads the CR10 file in large blocks, looks only at the ID in front of each
// line, and writes to the same fifteen files the same number of records of the same lengths
// as flysort does (header lines, data records, calibrated records, status records, the ERR
// and U entries), each record with one write() call. The records hold blanks only: no number
// is read or edited.
//
//   floor_tool CR10_PATH OUT_DIR
//
// Lines whose values flysort would refuse are not found out here (that needs the values to
// be read); they are written as good lines of their ID, which changes a handful of records
// in a million.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Record lengths of the calibrating edition, without the CR LF that ends each record.
constexpr std::size_t kHeaderLen = 27 + 50;  // header text and the 50-character file name
constexpr std::size_t kErrHeaderLen = 35 + 50;
constexpr std::size_t kStsHeaderLen = 19 + 50;
constexpr std::size_t kLineLen = 512;  // a logged CR10 line in the ERR or U file
constexpr std::size_t kRecordNoLen = 21;

// The files in flysort's order of creation.
enum File { err, d100, d200, d201, d202, d203, d204, d205, sts, o201, o202, o203, o204, nf, uf };
const char* const kNames[] = {"D.ERR", "D.100", "D.200", "D.201", "D.202",
                              "D.203", "D.204", "D.205", "D.STS", "O.201",
                              "O.202", "O.203", "O.204", "N.C10", "U.C10"};
constexpr int kFiles = 15;

int fds[kFiles];
std::vector<char> blanks;

void put(int file, std::size_t len) {
    // One record: len blanks, then CR LF, in one system call.
    const char* p = blanks.data() + blanks.size() - (len + 2);
    const ssize_t n = ::write(fds[file], p, len + 2);
    if (n != static_cast<ssize_t>(len + 2)) {
        std::perror("floor_tool: write");
        std::exit(1);
    }
}

void one_line(const char* s, std::size_t len) {
    std::size_t i = 0;
    while (i < len && (s[i] == ' ' || s[i] == '\t')) ++i;
    long id = -1;
    if (i < len && s[i] >= '0' && s[i] <= '9') {
        id = 0;
        while (i < len && s[i] >= '0' && s[i] <= '9') id = id * 10 + (s[i++] - '0');
    }
    switch (id) {
        case -1:  // blank or unreadable: the line and its number go to the U file
            put(uf, kLineLen);
            put(uf, kRecordNoLen);
            return;
        case 100:
            put(d100, 70);
            return;
        case 200:
            put(d200, 70);
            return;
        case 201:
            put(d201, 220);
            put(o201, 190);
            return;
        case 202:
        case 203:
        case 204:
            put(d201 + static_cast<int>(id - 201), 190);
            put(o201 + static_cast<int>(id - 201), 190);
            return;
        case 205:
            put(d205, 150);
            put(sts, 102);
            return;
        default:
            put(err, kLineLen);
            return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: floor_tool CR10_PATH OUT_DIR\n");
        return 2;
    }
    blanks.assign(kLineLen + 2, ' ');
    blanks[kLineLen] = '\r';
    blanks[kLineLen + 1] = '\n';

    const int in = ::open(argv[1], O_RDONLY);
    if (in < 0) {
        std::perror(argv[1]);
        return 1;
    }
    const std::string dir = std::string(argv[2]) + "/";
    for (int f = 0; f < kFiles; ++f) {
        fds[f] = ::open((dir + kNames[f]).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fds[f] < 0) {
            std::perror(kNames[f]);
            return 1;
        }
    }
    put(err, kErrHeaderLen);
    for (int f = d100; f <= d205; ++f) put(f, kHeaderLen);
    put(sts, kStsHeaderLen);

    // A line may span two blocks; its front part waits in carry.
    std::vector<char> buf(1 << 20);
    std::string carry;
    ssize_t got;
    while ((got = ::read(in, buf.data(), buf.size())) > 0) {
        const char* p = buf.data();
        const char* end = p + got;
        while (p < end) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', end - p));
            if (!nl) {
                carry.append(p, end);
                break;
            }
            if (!carry.empty()) {
                carry.append(p, nl);
                one_line(carry.data(), carry.size());
                carry.clear();
            } else {
                one_line(p, static_cast<std::size_t>(nl - p));
            }
            p = nl + 1;
        }
    }
    if (got < 0) {
        std::perror("floor_tool: read");
        return 1;
    }
    if (!carry.empty()) one_line(carry.data(), carry.size());
    for (int f = 0; f < kFiles; ++f) ::close(fds[f]);
    ::close(in);
    std::printf("0\r\n");
    return 0;
}
