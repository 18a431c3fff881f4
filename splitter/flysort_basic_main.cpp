// Entry of flysort_basic, the basic edition of the splitter.
#include "splitter/edition.hpp"

int main(int argc, char** argv) {
    splitter::run_splitter(splitter::basic_edition(), argc, argv);
}
