// Entry of flysort_dated, the flight-dated edition of the splitter.
#include "splitter/edition.hpp"

int main() {
    splitter::run_splitter(splitter::dated_edition());
}
