// The outcome of a read statement: the items were read, the source ended first, or the
// read failed. A read that names no branch for an outcome ends the run instead.
#pragma once

namespace recio {

enum class Outcome { done, end, error };

}  // namespace recio
