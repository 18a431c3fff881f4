// Layout errors as every reader of a layout file raises them: the file, the line and the
// key, ending the run with the usage exit status.
#pragma once

#include <toml++/toml.h>

#include <string>

#include "flysplit/failure.hpp"

namespace flysplit {

class LayoutErrors {
  public:
    explicit LayoutErrors(std::string source) : source_(std::move(source)) {}

    [[noreturn]] void at(const toml::node& n, const std::string& key,
                         const std::string& what) const {
        at_line(n.source().begin.line, key, what);
    }
    [[noreturn]] void at_line(std::size_t line, const std::string& key,
                              const std::string& what) const {
        throw Failure(kUsageFailure,
                      source_ + ":" + std::to_string(line) + ": " + key + ": " + what);
    }

  private:
    std::string source_;
};

}  // namespace flysplit
