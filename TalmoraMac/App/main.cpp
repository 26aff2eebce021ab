#include "Shell/TalmoraMacApp.h"

#include <cstdlib>

#include <unistd.h>

int main(int argc, char **argv)
{
    // The text recogniser's OpenMP starts a thread per core for each reading, which costs two
    // to three times the processor for no gain. OpenMP takes its limit only from the
    // environment the process starts with, so the program starts again with one set.
    if (!std::getenv("OMP_THREAD_LIMIT")) {
        ::setenv("OMP_THREAD_LIMIT", "1", 1);
        ::execv("/proc/self/exe", argv);
    }
    return talmora::TalmoraMacApp::main(argc, argv);
}
