// Entry of flysort, the calibrating edition of the splitter.
#include "splitter/edition.hpp"

int main(int argc, char** argv) {
    splitter::run_splitter(splitter::calibrating_edition(), argc, argv);
}
