// The quick-look page's assets, embedded by the build from flysplit/write/look/: uPlot's
// script, style and licence notice (empty when the build found no uPlot), and the page's
// own script and style.
#pragma once

#include <string_view>

namespace flysplit::look_assets {

extern const std::string_view uplot_js;
extern const std::string_view uplot_css;
extern const std::string_view uplot_license;
extern const std::string_view page_js;
extern const std::string_view page_css;

}  // namespace flysplit::look_assets
