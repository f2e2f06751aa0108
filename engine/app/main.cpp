/*
 * Hands the arguments to dwenplayer::Main and returns its result as the exit code.
 */
#include "engine/app/Main.h"

int main(int argc, char** argv) {
    return dwenplayer::Main(argc, argv);
}
