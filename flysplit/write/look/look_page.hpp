// The quick-look page's HTML: the drawing library, the page's own script and style (source
// files of their own, embedded by the build) and the data, all inline.
#pragma once

#include <string>

namespace flysplit {

// The page is look_page_head(), then a JSON document safe inside a <script> element
// (JsonText), then look_page_tail(): written in three parts, the data is not copied.
std::string look_page_head();
std::string look_page_tail();

}  // namespace flysplit
