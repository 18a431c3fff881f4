/*
 * Builds the page's HTML in two strings that go around the data. The head sets a policy that
 * blocks every request and embeds the library's license and both style sheets. It ends inside an
 * open JSON script element. The tail closes that element and then appends the library's script and
 * the page's own script.
 */
#include "flysplit/write/look/look_page.hpp"

#include "flysplit/write/look/look_assets.hpp"
#include "flysplit/write/look/look_writer.hpp"

namespace flysplit {

namespace {

// Nothing may leave the page: no requests of any kind, only its own inline script and style.
constexpr std::string_view kPolicy =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data:";

}  // namespace

bool look_available() {
    // The page counts as available only when the embedded library script is not empty.
    return !look_assets::uplot_js.empty();
}

std::string look_page_head() {
    using namespace look_assets;
    std::string p;
    p += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    p += "<meta http-equiv=\"Content-Security-Policy\" content=\"";
    p += kPolicy;
    p += "\">\n<meta name=\"viewport\" content=\"width=device-width\">\n";
    p += "<title>flysplit quick look</title>\n<!--\nThis page embeds uPlot:\n";
    p += uplot_license;
    p += "-->\n<style>\n";
    p += uplot_css;
    p += "\n</style>\n<style>\n";
    p += page_css;
    p += "\n</style>\n</head>\n<body data-look=\"pending\">\n";
    p += "<noscript>The quick look needs JavaScript.</noscript>\n";
    p += "<script type=\"application/json\" id=\"look-data\">";
    return p;
}

std::string look_page_tail() {
    using namespace look_assets;
    std::string p = "</script>\n<script>\n";
    p += uplot_js;
    p += "\n</script>\n<script>\n";
    p += page_js;
    p += "\n</script>\n</body>\n</html>\n";
    return p;
}

}  // namespace flysplit
