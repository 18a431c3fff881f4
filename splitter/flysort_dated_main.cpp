// Entry of flysort_dated, the flight-dated edition of the splitter.
#include "splitter/edition.hpp"

int main(int argc, char** argv) {
    splitter::run_splitter(splitter::dated_edition(), argc, argv);
}
