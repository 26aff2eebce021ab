#pragma once

namespace talmora {

// The program: checks for a desktop session, hands a sign-in callback or a second start to the
// copy that runs already, registers the URL scheme, and runs the application delegate until
// the application quits.
class TalmoraApp
{
public:
    // The program's main routine; its exit status.
    static int main(int argc, char **argv);
    // The application object's settings: its names, and that closing the last window leaves
    // it running.
    static void configure();
};

} // namespace talmora
