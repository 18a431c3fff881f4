// Fuzz target: a layout file holding the input bytes, loaded as a run loads it. Every file
// must load or be refused with a layout error (never a crash, a hang or unbounded memory),
// and a layout that loads must load again, the same, from the text that --show-layout
// prints for it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "flysplit/failure.hpp"
#include "flysplit/layout/layout_file.hpp"

namespace {

const char* const kLayoutName = "layout.toml";
std::filesystem::path work_dir;

void remove_work_dir() {
    std::error_code ec;
    std::filesystem::remove_all(work_dir, ec);
}

void write_file(const char* name, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(name, "wb");
    if (f == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A folder of its own, with a calibration file that layouts may name.
    char dir[] = "/tmp/layout_fuzz_XXXXXX";
    if (::mkdtemp(dir) == nullptr || ::chdir(dir) != 0) std::abort();
    work_dir = dir;
    std::atexit(remove_work_dir);
    const char cal[] = "1.5\n2\n-0.25\n";
    write_file("cal.txt", reinterpret_cast<const std::uint8_t*>(cal), sizeof cal - 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    write_file(kLayoutName, data, size);
    std::string shown;
    try {
        shown = flysplit::layout_to_toml(flysplit::load_layout(kLayoutName));
    } catch (const flysplit::Failure& f) {
        if (f.status != flysplit::kUsageFailure) std::abort();
        return 0;
    }
    try {
        std::string again = flysplit::layout_to_toml(flysplit::parse_layout(shown, "shown", "."));
        // The first line names the layout's source.
        if (again.substr(again.find('\n')) != shown.substr(shown.find('\n'))) std::abort();
    } catch (const flysplit::Failure&) {
        std::abort();  // a layout that loaded was printed as one that does not
    }
    return 0;
}
