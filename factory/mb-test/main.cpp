/*
 * Returns the board test's status as the process exit status.
 */
#include "factory/mb-test/BoardTest.h"

int main() {
    return zund::factory::runBoardTest();
}
