#pragma once
// The main-board test at the factory's board station: one exchange with the station PC over the serial
// port. The PC sends a test record with what it measured; the board checks it, runs its own checks, logs
// the outcome and answers with a result record.
namespace zund::factory {

// The exit status: 255 after a result record, 0 after a record with a bad checksum or when the log
// cannot be made, 1 when the port cannot be opened.
int runBoardTest();

} // namespace zund::factory
