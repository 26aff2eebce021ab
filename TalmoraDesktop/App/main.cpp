/*
 * Hands the process arguments to TalmoraApp::main and returns its result.
 */
#include "Shell/TalmoraApp.h"

int main(int argc, char **argv)
{
    return talmora::TalmoraApp::main(argc, argv);
}
