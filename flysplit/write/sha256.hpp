// SHA-256 of a file, by OpenSSL's libcrypto, as lower-case hex.
#pragma once

#include <atomic>
#include <string>

namespace flysplit {

// Throws Failure naming the file when it cannot be read. Gives up, returning "", once
// `stop` is set.
std::string sha256_of_file(const std::string& path, const std::atomic<bool>* stop = nullptr);

}  // namespace flysplit
