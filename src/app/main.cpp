// Entry point (the command line and the headless runner arrive with the engine core).
#include <cstdio>
int main() {
    std::printf("pawprint %s\n", PAWPRINT_VERSION);
    return 0;
}
