/*
 * Runs one exchange of the main-board test. It opens the serial port, waits for a well-formed test
 * record from the station PC, checks its checksum and opens the test log, and only then
 * acknowledges. The record is copied into a ResultPayload, which identifyBoard and runChecks fill
 * with the machine id, region, system version, error code and DRAM and NAND marks. runBoardTest
 * then clears the region of regionless machines, sets the result and the check version, logs each
 * field, and sends the payload back with a checksum computed over its finished text. The log must
 * be open before identifyBoard, because identifyBoard writes to it.
 */
#include "factory/mb-test/BoardTest.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

#include "factory/mb-test/BoardChecks.h"
#include "factory/mb-test/BoardIdentity.h"
#include "factory/mb-test/GpuClockTest.h"
#include "factory/mb-test/SerialPort.h"
#include "factory/mb-test/TestLog.h"
#include "factory/mb-test/TestRecord.h"
#include "platform/paths/DevicePath.h"

namespace zund::factory {
namespace {

constexpr const char* kPort = "/dev/ttyS2";
constexpr const char* kLogFolder = "/var/lib/hallvex/log";
constexpr const char* kTestLog = "/var/lib/hallvex/log/l6-test-log";
constexpr const char* kInterfaceTestLog = "/var/lib/hallvex/log/l10-test-log";
constexpr const char* kCheckVersion = "0.1.3.00";
constexpr const char* kNoSystemVersion = "0000000.0000000.0000000.000000";
// The values of the record's test result field: "1" is a pass, "2" a failure.
constexpr const char* kPassed = "1";
constexpr const char* kFailed = "2";
constexpr const char* kNoError = "########";
constexpr const char* kMemoryError = "40-00-00";
// The error codes put in the payload's error field; kNoError replaces the field once the GPU step
// has run and passed or was not requested.
constexpr const char* kFlashError = "50-00-00";
constexpr const char* kGpuError = "D0-00-01";
constexpr const char* kMemoryPassed = "##02##";
constexpr const char* kFlashPassed = "##04##";
constexpr const char* kNoRegion = "####";
// Machine ids whose boards carry no region.
constexpr const char* kRegionlessMachines[] = {"00", "01", "02"};
// 255 after a reply has been sent, 0 when the record or the log is rejected, 1 when the port does
// not open.
constexpr int kResultStatus = 255;
constexpr int kRejectedStatus = 0;
constexpr int kPortFailedStatus = 1;
constexpr auto kFinishPause = std::chrono::seconds(1);

// Files whose presence the PC is told before the GPU test.
constexpr const char* kToolFiles[] = {"/bin/ps", "/bin/kill", "/sys/class/sunxi_dump/write",
                                      "/sys/class/sunxi_dump/dump"};

std::string text(std::string_view view) {
    return std::string(view);
}

// Waits for a record that begins with the mark and is long enough; anything else asks again.
TestRecord receiveRecord(SerialPort& port) {
    // record.assign decides whether the format is right. Any rejected input makes the board ask
    // again, with no limit on the number of attempts.
    TestRecord record;
    for (;;) {
        const std::string received = port.receive(kRecordReadSize);
        std::printf("receiveData: %s", received.c_str());
        if (record.assign(received)) return record;
        std::printf("Please input correct format data:\n");
        port.send("Please input correct format data:\n");
    }
}

// The checksum of the data, reported to the PC beside the value it sent ("" when it sent none).
std::string reportedChecksum(SerialPort& port, std::string_view data, std::string_view received) {
    // The received value is only echoed here; the caller compares.
    const std::string computed = checksumText(data);
    port.send("crc:" + text(received) + "\n");
    port.send("CRC cal:" + computed + "\n");
    return computed;
}

void sendToolFiles(SerialPort& port) {
    for (const char* file : kToolFiles) {
        const bool present = access(platform::devicePath(file).c_str(), F_OK) == 0;
        port.send(text(file) + (present ? " is exist!\n" : " isn't exist!\n"));
    }
}

bool checksumAccepted(SerialPort& port, const TestRecord& record) {
    const std::string_view received = record.field(RecordField::checksum);
    std::printf("crc %s\n", text(received).c_str());
    const std::string computed = reportedChecksum(port, record.payload(), received);
    std::printf("CRC value %s\n", computed.c_str());
    // The comparison is exact, character by character.
    if (computed == received) return true;
    // A rejected checksum ends the exchange: runBoardTest returns 0 without asking for another
    // record.
    const char* reply = "!!RECEIVENG\r\n";
    port.send(reply);
    std::printf("CRC calculate error !\n");
    std::printf("Send data to PC: %s\n", reply);
    return false;
}

// The board's machine id, region and system version into the payload; the machine id.
std::string identifyBoard(SerialPort& port, TestLog& log, const TestRecord& record, ResultPayload& payload) {
    // The region is read first because readMachineId needs it for the model told apart by region.
    const std::optional<std::string> regionCode = readRegionCode(port);
    const std::string machineId = readMachineId(port, regionCode);
    std::printf("machineId : %s\n", machineId.c_str());
    port.send("machineId:" + machineId + "\n");
    payload.set(RecordField::machineId, machineId);
    log.write(port, LogField::machineId, machineId);
    log.write(port, LogField::checkId, record.field(RecordField::checkId));
    // When no region code is read, the payload keeps the region the PC sent.
    if (regionCode) {
        std::printf("getRegionCode: %s\n", regionCode->c_str());
        payload.set(RecordField::region, *regionCode);
    }
    std::printf("regionCode: %s\n", text(payload.field(RecordField::region)).c_str());
    const std::optional<std::string> systemVersion = readSystemVersion(port);
    if (systemVersion) std::printf("getSysVersion: %s\n", systemVersion->c_str());
    // A missing version becomes the 30-character all-zero placeholder.
    payload.set(RecordField::systemVersion, systemVersion.value_or(kNoSystemVersion));
    std::printf("sysVersion: %s\n", text(payload.field(RecordField::systemVersion)).c_str());
    log.write(port, LogField::serialNumber, record.field(RecordField::serialNumber));
    return machineId;
}

// The PC's verdict, then the board's checks in order until one fails: the error code, DRAM and NAND
// into the payload (DRAM and NAND stay as received unless the board's own check passed); the result.
std::string_view runChecks(SerialPort& port, const TestRecord& record, ResultPayload& payload) {
    // When the PC's own result is not a pass, none of the board's checks runs and the error code
    // stays as received.
    if (record.field(RecordField::testResult) != kPassed) {
        std::printf("PC Test NG!\n");
        port.send("PC Test NG!\n");
        return kFailed;
    }
    if (!checkMemory(port)) {
        std::printf("DDR Test NG!\n");
        payload.set(RecordField::errorCode, kMemoryError);
        return kFailed;
    }
    std::printf("DDR Test OK!\n");
    // The DRAM mark is set only after the memory check passes; a failed check leaves the PC's
    // value.
    payload.set(RecordField::dram, kMemoryPassed);
    if (!checkFlash(port)) {
        std::printf("NAND Test NG!\n");
        payload.set(RecordField::errorCode, kFlashError);
        return kFailed;
    }
    std::printf("NAND Test OK!\n");
    payload.set(RecordField::nand, kFlashPassed);
    sendToolFiles(port);
    bool gpuPassed = true;
    // The GPU test runs only when the flag is "1". Its result is 1 for a pass, 0 for a failure and
    // -1 when it could not run, so ">= 1" counts both 0 and -1 as a failure.
    if (record.field(RecordField::gpuTestFlag) == "1") {
        gpuPassed = runGpuClockTest(port, record.field(RecordField::gpuClock),
                                    record.field(RecordField::gpuTestTime)) >= 1;
    } else {
        port.send("GPU clock no need to test!\n");
    }
    payload.set(RecordField::errorCode, gpuPassed ? kNoError : kGpuError);
    return gpuPassed ? kPassed : kFailed;
}

} // namespace

int runBoardTest() {
    std::error_code ignored;
    // A failure to create the folder is ignored here; log.open failing later ends the run instead.
    std::filesystem::create_directories(platform::devicePath(kLogFolder), ignored);
    SerialPort port;
    // Nothing can be sent when the port does not open, so the function just returns 1.
    if (!port.open(platform::devicePath(kPort))) return kPortFailedStatus;
    port.send("!!MB Test Start!\n");

    const TestRecord record = receiveRecord(port);
    if (!checksumAccepted(port, record)) return kRejectedStatus;
    TestLog log;
    if (!log.open(platform::devicePath(kTestLog))) {
        std::printf("File open error\n");
        return kRejectedStatus;
    }
    // The message is sent only when the interface test log existed and was removed.
    if (unlink(platform::devicePath(kInterfaceTestLog).c_str()) == 0) port.send("Delete L10-test-log!\n");
    port.send("!!RECEIVEOK\r\n");

    ResultPayload payload(record);
    const std::string machineId = identifyBoard(port, log, record, payload);
    std::printf("gpuClock %s\n", text(record.field(RecordField::gpuClock)).c_str());
    std::printf("gpuClockTest %s\n", text(record.field(RecordField::gpuTestFlag)).c_str());
    std::printf("clock1TestTime %s\n", text(record.field(RecordField::gpuTestTime)).c_str());
    std::printf("crc %s\n", text(record.field(RecordField::checksum)).c_str());
    std::printf("testResult %s\n", text(record.field(RecordField::testResult)).c_str());
    const std::string_view result = runChecks(port, record, payload);
    // This applies after the checks whatever their result: for example, machine id "01" always
    // ends with region "####".
    for (const char* regionless : kRegionlessMachines) {
        if (machineId == regionless) payload.set(RecordField::region, kNoRegion);
    }
    // The PC's test result is replaced by the board's verdict.
    payload.set(RecordField::testResult, result);
    payload.set(RecordField::checkVersion, kCheckVersion);

    log.write(port, LogField::dram, payload.field(RecordField::dram));
    log.write(port, LogField::nand, payload.field(RecordField::nand));
    log.write(port, LogField::region, payload.field(RecordField::region));
    log.write(port, LogField::errorCode, payload.field(RecordField::errorCode));
    log.write(port, LogField::testResult, result);
    log.write(port, LogField::checkVersion, kCheckVersion);
    log.write(port, LogField::systemVersion, payload.field(RecordField::systemVersion));
    log.write(port, LogField::gpu, payload.field(RecordField::gpuField));
    // An empty received value makes the PC see "crc:" with nothing after it, beside the computed
    // value.
    const std::string checksum = reportedChecksum(port, payload.text(), "");
    log.write(port, LogField::crc, checksum);
    // The reply is "!!", then the payload, then its checksum; the log keeps this exact text before
    // it goes out.
    const std::string reply = "!!" + payload.text() + checksum;
    log.writeSentRecord(reply);
    log.close();

    port.send(reply + "\r\n");
    std::printf("Send data to PC : %s\n", reply.c_str());
    std::printf("L6 test finish!\n");
    port.send("L6 test finish!\n");
    // After the pause the board sends "exit(255)!", matching the status it returns.
    std::this_thread::sleep_for(kFinishPause);
    port.send("exit(255)!\n");
    return kResultStatus;
}

} // namespace zund::factory
