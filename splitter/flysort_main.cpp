// Entry of flysort. Built twice from this source: the calibrating edition, and with
// FLYSORT_DATED defined the flight-dated edition.
#include "splitter/edition.hpp"

int main(int argc, char** argv) {
#ifdef FLYSORT_DATED
    splitter::run_splitter(splitter::dated_edition(), argc, argv);
#else
    splitter::run_splitter(splitter::calibrating_edition(), argc, argv);
#endif
}
