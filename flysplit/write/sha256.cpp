/*
 * The file is read in 1 MiB blocks into an OpenSSL digest, and the result is hex-encoded. Read
 * errors throw at once, while a digest error is carried in ok and reported only after the whole
 * file is read.
 */
#include "flysplit/write/sha256.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "flysplit/failure.hpp"

namespace flysplit {

std::string sha256_of_file(const std::string& path, const std::atomic<bool>* stop) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail_on_file(path, std::string("cannot read it again: ") + std::strerror(errno));
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
    std::vector<unsigned char> buf(1 << 20);
    for (;;) {
        // Checked before each block, so a stop is noticed within one 1 MiB read.
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
            ::close(fd);
            return {};
        }
        ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // errno is saved before close(), which may change it.
            int e = errno;
            ::close(fd);
            fail_on_file(path, std::string("cannot read it again: ") + std::strerror(e));
        }
        if (n == 0) break;
        ok = ok && EVP_DigestUpdate(ctx.get(), buf.data(), static_cast<std::size_t>(n)) == 1;
    }
    ::close(fd);
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    ok = ok && EVP_DigestFinal_ex(ctx.get(), md, &len) == 1;
    if (!ok) fail_on_file(path, "SHA-256: the digest failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    // High nibble first: a byte 0xA5 gives "a5"; SHA-256's 32 bytes give 64 characters.
    for (unsigned int i = 0; i < len; ++i) {
        hex += kHex[md[i] >> 4];
        hex += kHex[md[i] & 15];
    }
    return hex;
}

}  // namespace flysplit
