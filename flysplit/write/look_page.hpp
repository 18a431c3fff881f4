// The quick-look page's HTML: the drawing library, the page's own script and style (source
// files of their own, embedded by the build) and the data, all inline.
#pragma once

#include <string>
#include <string_view>

namespace flysplit {

// The page for `json`, a JSON document safe inside a <script> element (JsonText).
std::string look_page(std::string_view json);

}  // namespace flysplit
