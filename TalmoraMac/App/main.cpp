/*
 * Hands the command line to the application class and returns its result as the process exit code.
 */
#include "Shell/TalmoraMacApp.h"

int main(int argc, char **argv)
{
    return talmora::TalmoraMacApp::main(argc, argv);
}
