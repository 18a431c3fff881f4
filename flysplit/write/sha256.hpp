// SHA-256 of a file, by OpenSSL's libcrypto, as lower-case hex.
#pragma once

#include <string>

namespace flysplit {

// Throws Failure naming the file when it cannot be read.
std::string sha256_of_file(const std::string& path);

}  // namespace flysplit
