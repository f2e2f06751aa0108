/*
 * Starts the audio and load logger, which never returns.
 */
#include "factory/audio-test/AudioLogger.h"

int main() { zund::factory::runAudioLogger(); }
