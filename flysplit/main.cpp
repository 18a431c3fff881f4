// flysplit: splits any logger's mixed-array file into one CSV table per array.
#include "flysplit/run.hpp"

int main(int argc, char** argv) {
    return flysplit::main_program(argc, argv);
}
