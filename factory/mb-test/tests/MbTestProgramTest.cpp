// The built board test against a test playing the station PC over a pseudo-terminal, with the board's
// files as fixtures under its console root: the exchange, the result record's fields and checksum, the
// log, and the GPU test with stand-in graphics programs.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/ProgramRunner.h"
#include "base/tests/TemporaryDirectory.h"
#include "factory/mb-test/tests/StationLink.h"

// Table rows name only the fields they need.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using zund::testing::ProgramRequest;
using zund::testing::ProgramResult;
using zund::testing::StationLink;
using zund::testing::TemporaryDirectory;
namespace fs = std::filesystem;

// The 90 characters between the mark and the checksum, in both records, in order.
const std::pair<const char*, std::size_t> kPayloadFields[] = {
    {"machineId", 2},    {"checkId", 2},        {"testResult", 1}, {"errorCode", 8},
    {"dram", 6},         {"nand", 6},           {"region", 4},     {"serialNumber", 17},
    {"checkVersion", 8}, {"systemVersion", 30}, {"gpu", 6},
};
using Fields = std::map<std::string, std::string>;

// Every label in the order the board writes them, ending with the sent record. A case's notLogged
// labels are removed from this list before it is compared with the log.
const char* const kLogLabels[] = {
    "Machine ID",  "Check ID",      "Basic Board SN", "DRAM", "NAND", "REGION",   "Error Code",
    "Test Result", "Check Version", "System Version", "GPU",  "CRC",  "Send Data"};

// Computes the checksum on its own, without the board's code. Ninety bytes sum to at most 90 × 255
// = 22950 = 0x59A6, so the result is always exactly four digits and fits the 8-byte buffer.
std::string checksumOf(const std::string& payload) {
    unsigned sum = 0;
    for (const char byte : payload)
        sum += static_cast<unsigned char>(byte);
    char text[8];
    std::snprintf(text, sizeof text, "%04X", sum);
    return text;
}

// A valid PC record with each field at its exact length. Machine id 77, region KOR# and the long
// system version differ from what the default board reports, so the reply shows which fields the
// board overwrote. gpu 000000 starts with a 0 flag, which the board answers with "GPU clock no
// need to test!".
Fields pcFields() {
    return {{"machineId", "77"},
            {"checkId", "01"},
            {"testResult", "1"},
            {"errorCode", "########"},
            {"dram", "DR1234"},
            {"nand", "ND5678"},
            {"region", "KOR#"},
            {"serialNumber", "SN-00000000000042"},
            {"checkVersion", "9.9.9.99"},
            {"systemVersion", "PC-SIDE-VERSION-00000000000000"},
            {"gpu", "000000"}};
}

// Joins the fields in kPayloadFields order. A value of the wrong length is reported but still
// joined, so every later field would shift.
std::string payloadOf(const Fields& fields) {
    std::string payload;
    for (const auto& [name, length] : kPayloadFields) {
        const std::string& value = fields.at(name);
        EXPECT_EQ(value.size(), length) << "fixture field " << name;
        payload += value;
    }
    return payload;
}

// "!!", the 90-byte payload and the four checksum digits make 96 bytes, followed by the line end
// the PC sends.
std::string recordOf(const Fields& fields) {
    const std::string payload = payloadOf(fields);
    return "!!" + payload + checksumOf(payload) + "\r\n";
}

// A missing file gives an empty string, because nothing can be read from the failed stream.
std::string fileText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The next search starts one past each hit, so overlapping occurrences count too.
int count(const std::string& text, const std::string& part) {
    int found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

// missing installs no gfxprobe at all. quiet installs a script that only notes that it started.
// faulty installs one that also prints a GL fault.
enum class Graphics { missing, quiet, faulty };

// The board's files; each optional one is left out when empty.
struct Board {
    std::optional<std::string> boardType = "tamsel-kmrd\n";
    std::optional<std::string> region = "JPN\n";
    std::optional<std::string> version = "1.2.3\n";
    // MemTotal 256000 kB passes the DRAM check; MemoryTooLarge shows that 260000 fails it.
    std::optional<std::string> meminfo = "MemTotal:         256000 kB\nMemFree:          120000 kB\n";
    // nanda's 65536 and nandb's 1024 blocks give the "NAND Total Size =66560" the board reports,
    // so mmcblk0 is not counted.
    std::string partitions = "major minor  #blocks  name\n\n  93        0      65536 nanda\n"
                             "  93        8       1024 nandb\n 179        0    7761920 mmcblk0\n";
    bool flashWritable = true;
    bool registerFiles = true;
    Graphics graphics = Graphics::quiet;
};

struct Exchange {
    ProgramResult result;
    std::string sent; // all the board sent to the PC
};

// A root directory that the program runs under, with the board's files in it, and a state
// directory outside that root where gfxprobe leaves its note.
class BoardFixture {
public:
    TemporaryDirectory folder;
    fs::path root = folder.Path() / "root";
    fs::path state = folder.Path() / "state"; // the stand-in graphics program's notes

    fs::path graphicsStarted() const { return state / "gfxprobe.started"; }

    // Each optional file is written only when set. partitions and an empty bin/ps are always
    // written, so the board always finds them.
    void install(const Board& board) {
        fs::create_directories(state);
        fs::create_directories(root / "var/lib");
        const std::pair<const char*, const std::optional<std::string>*> files[] = {
            {"etc/tamsel/boardtype", &board.boardType},
            {"etc/tamsel/REGION", &board.region},
            {"etc/tamsel/VERSION", &board.version},
            {"proc/meminfo", &board.meminfo},
        };
        for (const auto& [name, text] : files) {
            if (*text) writeFile(root / name, **text);
        }
        writeFile(root / "proc/partitions", board.partitions);
        // An empty bin/ps with no bin/kill makes the board report "/bin/ps is exist!" and
        // "/bin/kill isn't exist!".
        writeFile(root / "bin/ps", "");
        // A directory at the BinaryTest path makes the board's fopen of that file fail, so the
        // NAND read-write check reports -1.
        if (!board.flashWritable) fs::create_directories(root / "var/lib/hallvex/BinaryTest");
        if (board.registerFiles) {
            writeFile(root / "sys/class/sunxi_dump/write", "");
            writeFile(root / "sys/class/sunxi_dump/dump", "");
        }
        // With no script written, starting gfxprobe fails and the board sends "start gfxprobe
        // error!".
        if (board.graphics == Graphics::missing) return;
        std::ostringstream script;
        // The path's operator<< writes it quoted, so the shell gets it as one word even if the
        // temporary path holds spaces.
        script << "#!/bin/sh\necho started > " << graphicsStarted() << "\n";
        // As the graphics program logs a GL fault: on standard error.
        if (board.graphics == Graphics::faulty) script << "echo 'error: gl operation failed (0x0502)' >&2\n";
        writeFile(root / "opt/test/bin/gfxprobe", script.str());
        // The owner gets read, write and execute, so the board can run the script.
        fs::permissions(root / "opt/test/bin/gfxprobe", fs::perms::owner_all);
    }

    // runProgram calls whileRunning while the program runs. The link sends the given records in
    // order and returns everything the board wrote, which is kept as the exchange's sent text
    // beside the exit result.
    Exchange run(const std::vector<std::string>& records) {
        StationLink link(root);
        Exchange exchange;
        ProgramRequest request;
        request.program = MB_TEST_PROGRAM;
        request.root = root;
        request.whileRunning = [&](pid_t, const std::string&) { exchange.sent = link.converse(records); };
        exchange.result = zund::testing::runProgram(request);
        return exchange;
    }
};

// The result record: "!!", payload and checksum just before "\r\nL6 test finish!\n".
std::string resultRecord(const std::string& sent) {
    // Returns empty when the finish line is missing or comes too early to have 96 bytes before it;
    // callers check for size 96.
    const std::size_t finish = sent.find("\r\nL6 test finish!\n");
    if (finish == std::string::npos || finish < 96) return {};
    return sent.substr(finish - 96, 96);
}

// Cuts the payload by the same lengths and in the same order as payloadOf joins it.
Fields fieldsOf(const std::string& payload) {
    Fields fields;
    std::size_t at = 0;
    for (const auto& [name, length] : kPayloadFields) {
        fields[name] = payload.substr(at, length);
        at += length;
    }
    return fields;
}

// The log's labels in the order written.
std::vector<std::string> logLabels(const std::string& log) {
    std::vector<std::string> labels;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        // Only lines starting with '[' count, and a label runs up to the first "] : ". The sent
        // record's line begins with "[Send Data]", and the record itself starts with "!!", so it
        // adds exactly one label.
        if (line.size() > 1 && line[0] == '[') labels.push_back(line.substr(1, line.find("] : ") - 1));
    }
    return labels;
}

// The reply's fields that the default board sets when all its checks pass.
const Fields kPassedReply = {
    {"machineId", "03"},          {"testResult", "1"},
    {"errorCode", "########"},    {"dram", "##02##"},
    {"nand", "##04##"},           {"region", "JPN#"},
    {"checkVersion", "0.1.3.00"}, {"systemVersion", "1.2.3#########################"},
};

enum class Started { yes, no };

// Values a case leaves out default to no reply changes beyond kPassedReply, no messages or lines
// to find, every label logged, no graphics start and no file contents to check.
struct ResultCase {
    const char* name;
    std::function<void(Board&, Fields&)> setUp;
    Fields reply;                       // result record fields other than kPassedReply's
    std::vector<std::string> sent;      // texts among what the board sent
    std::vector<std::string> logged;    // whole lines of the log
    std::vector<std::string> notLogged; // labels left out of the log
    Started graphics = Started::no;
    Fields files; // files under the root and what they hold at the end
};

const ResultCase kResultCases[] = {
    {.name = "AllPassed",
     .setUp = [](Board&, Fields&) {},
     .sent = {"Delete L10-test-log!\n", "region length:4\nJPN#\r\n", "DDR size: 256000\nDDR Test OK! \n",
              "nanda size =65536\nnandb size =1024\nNAND Total Size =66560\n", "NAND RW result i: 1\n",
              "NAND Test OK! \n", "/bin/ps is exist!\n/bin/kill isn't exist!\n",
              "GPU clock no need to test!\n", "machineId:03\n"},
     .logged = {"[Machine ID] : 03 - JPN", "[Check ID] : 01 - Basic Board Test(L6)",
                "[Basic Board SN] : SN-00000000000042 - PCBA barcode", "[DRAM] : ##02##", "[NAND] : ##04##",
                "[REGION] : JPN#", "[Error Code] : ######## No Defective Products", "[Test Result] : 1 - OK",
                "[Check Version] : 0.1.3.00", "[System Version] : 1.2.3#########################",
                "[GPU] : 000000"}},
    {.name = "PcFailed",
     .setUp =
         [](Board&, Fields& pc) {
             // When the PC reports a failure, the board keeps the PC's error code and its DRAM and
             // NAND fields instead of writing its own, and it logs the HDMI meaning.
             pc["testResult"] = "2";
             pc["errorCode"] = "70-00-00";
         },
     .reply = {{"testResult", "2"}, {"errorCode", "70-00-00"}, {"dram", "DR1234"}, {"nand", "ND5678"}},
     .sent = {"PC Test NG!\n"},
     .logged = {"[Error Code] : 70-00-00 HDMI NG", "[Test Result] : 2 - NG", "[DRAM] : DR1234",
                "[NAND] : ND5678"}},
    {.name = "MemoryTooLarge",
     .setUp = [](Board& board, Fields&) { board.meminfo = "MemTotal:         260000 kB\n"; },
     .reply = {{"testResult", "2"}, {"errorCode", "40-00-00"}, {"dram", "DR1234"}, {"nand", "ND5678"}},
     .sent = {"DDR size: 260000\nDDR Test NG! \n"},
     .logged = {"[Error Code] : 40-00-00 DRAM NG"}},
    {.name = "MemoryInfoMissing",
     .setUp = [](Board& board, Fields&) { board.meminfo.reset(); },
     .reply = {{"testResult", "2"}, {"errorCode", "40-00-00"}, {"dram", "DR1234"}, {"nand", "ND5678"}},
     .sent = {"/proc/meminfo isn't exist!\n"}},
    {.name = "FlashUnwritable",
     .setUp = [](Board& board, Fields&) { board.flashWritable = false; },
     .reply = {{"testResult", "2"}, {"errorCode", "50-00-00"}, {"nand", "ND5678"}},
     .sent = {"BinaryTest fopen failed!\nNAND RW result i: -1\n", "NAND Test NG! \n "},
     .logged = {"[Error Code] : 50-00-00 NAND NG", "[DRAM] : ##02##", "[NAND] : ND5678"}},
    {.name = "TrqBoardHasNoRegion",
     .setUp = [](Board& board, Fields&) { board.boardType = "tamsel-trq\n"; },
     .reply = {{"machineId", "01"}, {"region", "####"}},
     .sent = {"machineId:01\n"},
     .logged = {"[Machine ID] : 01 - TRQ", "[REGION] : ####"}},
    {.name = "KmrdBoardForAllRegions",
     .setUp =
         [](Board& board, Fields&) {
             // Two region lines ending in EUR_USA make a KMRD board report machine id 09 and
             // region ALL#.
             board.region = "JPN\nEUR_USA\n";
             // This 39-character version is cut to the 30-character field, leaving
             // "2024.01.15-release-candidate-7".
             board.version = "2024.01.15-release-candidate-7-build-99\n";
         },
     .reply = {{"machineId", "09"}, {"region", "ALL#"}, {"systemVersion", "2024.01.15-release-candidate-7"}},
     .sent = {"EUR_USA\nregion length:8\nALL#\r\n"},
     .logged = {"[Machine ID] : 09 - ALL", "[System Version] : 2024.01.15-release-candidate-7"}},
    {.name = "KmrdBoardOfAnotherRegion",
     .setUp = [](Board& board, Fields&) { board.region = "KOR\n"; },
     .reply = {{"machineId", "00"}, {"region", "####"}},
     .sent = {"machineId:00\n"},
     .logged = {"[Machine ID] : 00 - Undefined"}},
    {.name = "NoBoardType",
     .setUp =
         [](Board& board, Fields&) {
             // With no board type the machine id is -1, which is in no list, so there is no
             // Machine ID line and the PC is told FMacid instead. "JP" without a newline becomes
             // region JP##, and a missing VERSION gives the version of zeros.
             board.boardType.reset();
             board.region = "JP";
             board.version.reset();
         },
     .reply = {{"machineId", "-1"}, {"region", "JP##"}, {"systemVersion", "0000000.0000000.0000000.000000"}},
     .sent = {"JPregion length:2\nJP##\r\n", "FMacid: Beyond the range of values\n",
              "/etc/tamsel/VERSION isn't exist!\n"},
     .logged = {"[REGION] : JP##"},
     .notLogged = {"Machine ID"}},
    {.name = "ValuesOutsideTheLogTables",
     .setUp =
         [](Board&, Fields& pc) {
             // Check id 07 and error code Z0-00-00 match no list entry, so their lines are left
             // out and the PC is told FCheckid and FError. The result is logged as 2, not the
             // received 3.
             pc["checkId"] = "07";
             pc["testResult"] = "3";
             pc["errorCode"] = "Z0-00-00";
         },
     .reply = {{"testResult", "2"}, {"errorCode", "Z0-00-00"}, {"dram", "DR1234"}, {"nand", "ND5678"}},
     .sent = {"FCheckid: Beyond the range of values\n", "FError: Beyond the range of values\n"},
     .logged = {"[Test Result] : 2 - NG"},
     .notLogged = {"Check ID", "Error Code"}},
    {.name = "GpuClockOutsideTheTable",
     .setUp = [](Board&, Fields& pc) { pc["gpu"] = "140001"; },
     .reply = {{"testResult", "2"}, {"errorCode", "D0-00-01"}},
     .sent = {"Delete gpu.log!\nGPU Clock isn't set correct value!\n"},
     .logged = {"[Error Code] : D0-00-01 GPU Clock NG", "[GPU] : 140001"}},
    {.name = "GpuFault",
     .setUp =
         [](Board& board, Fields& pc) {
             // gpu 138401 reads as flag 1, clock 384 and time 01 by the record's spans. The faulty
             // script's GL fault on standard error is what the board finds in gpu.log.
             board.graphics = Graphics::faulty;
             pc["gpu"] = "138401";
         },
     .reply = {{"testResult", "2"}, {"errorCode", "D0-00-01"}},
     .sent = {"Fget GPU Clock!\nGPU 384 Test Start!\n",
              "check_error_log: 1\nFind error log in gpu.log!\nGPU 384 Test NG!\n"},
     .logged = {"[Error Code] : D0-00-01 GPU Clock NG"},
     .graphics = Started::yes},
    {.name = "GpuPassed",
     .setUp = [](Board&, Fields& pc) { pc["gpu"] = "138401"; },
     .sent = {"0x01C20038 0x01001F01\n0x01C20038\ncheck_error_log: 1\n",
              "GPU Test End!\ncheck_error_log: 0\nGPU 384 Test OK!\n"},
     .logged = {"[GPU] : 138401"},
     .graphics = Started::yes,
     .files = {{"sys/class/sunxi_dump/write", "0x01C20038 0x01001F01\n"},
               {"sys/class/sunxi_dump/dump", "0x01C20038\n"}}},
    {.name = "GpuTimeZero",
     .setUp = [](Board&, Fields& pc) { pc["gpu"] = "138400"; },
     .reply = {{"testResult", "2"}, {"errorCode", "D0-00-01"}},
     .sent = {"GPU Test Time isn't set correct value!\n"}},
    {.name = "GpuTimeNotDigits",
     .setUp = [](Board&, Fields& pc) { pc["gpu"] = "1384x1"; },
     .reply = {{"testResult", "2"}, {"errorCode", "D0-00-01"}},
     .sent = {"GPU Test Time isn't set correct value!\n"}},
    {.name = "GpuProgramMissing",
     .setUp =
         [](Board& board, Fields& pc) {
             // With no program to start, the GPU test fails before any error log is checked.
             board.graphics = Graphics::missing;
             pc["gpu"] = "138401";
         },
     .reply = {{"testResult", "2"}, {"errorCode", "D0-00-01"}},
     .sent = {"start gfxprobe error!\n"}},
    {.name = "RegisterFilesMissing",
     .setUp =
         [](Board& board, Fields& pc) {
             // Without the register files, the board stops the GPU test before setting a clock or
             // starting the program.
             board.registerFiles = false;
             pc["gpu"] = "138401";
         },
     .reply = {{"testResult", "2"}, {"errorCode", "D0-00-01"}},
     .sent = {"/sys/class/sunxi_dump/write isn't exist!\n"}},
};

// Lets googletest print a case by its name instead of its bytes.
void PrintTo(const ResultCase& test, std::ostream* out) {
    *out << test.name;
}

class MbTestResult : public ::testing::TestWithParam<ResultCase> {};

// Each case seeds old L6 and L10 logs, runs one exchange and then checks the exit status, the
// framing, the result record and its checksum, the board's messages, the log lines and order, the
// files and whether gfxprobe started.
TEST_P(MbTestResult, ReplyAndLog) {
    const ResultCase& test = GetParam();
    BoardFixture fixture;
    Board board;
    Fields pc = pcFields();
    test.setUp(board, pc);
    fixture.install(board);
    // The old L6 line must be gone afterwards, because the labels are compared whole. The L10 log
    // must be deleted.
    writeFile(fixture.root / "var/lib/hallvex/log/l6-test-log", "[Old] : an earlier exchange\n");
    writeFile(fixture.root / "var/lib/hallvex/log/l10-test-log", "earlier\n");

    const Exchange exchange = fixture.run({recordOf(pc)});
    const std::string& sent = exchange.sent;
    // 255 follows a completed exchange. A refused checksum ends with 0, and a missing port ends
    // with 1.
    EXPECT_EQ(exchange.result.exitStatus, 255) << exchange.result.standardError;
    // rfind at position 0 checks only that the output starts with the greeting.
    EXPECT_EQ(sent.rfind("!!MB Test Start!\n", 0), 0u) << sent;
    EXPECT_NE(sent.find("!!RECEIVEOK\r\n"), std::string::npos) << sent;
    const std::string ending = "\r\nL6 test finish!\nexit(255)!\n";
    // min keeps substr in range when the output is shorter than the expected ending.
    EXPECT_EQ(sent.substr(sent.size() - std::min(sent.size(), ending.size())), ending);
    EXPECT_FALSE(fs::exists(fixture.root / "var/lib/hallvex/log/l10-test-log"));

    const std::string record = resultRecord(sent);
    ASSERT_EQ(record.size(), 96u) << sent;
    ASSERT_EQ(record.substr(0, 2), "!!");
    const std::string payload = record.substr(2, 90);
    // The checksum is checked against the reply's own payload, because the board changes fields
    // after receiving the PC's record.
    EXPECT_EQ(record.substr(92), checksumOf(payload));
    // The PC's fields with the board's values of a board whose checks all passed, then the case's.
    Fields expected = pc;
    // Later assignments win: case values override kPassedReply's, which override the PC's.
    for (const auto& [name, value] : kPassedReply)
        expected[name] = value;
    for (const auto& [name, value] : test.reply)
        expected[name] = value;
    const Fields replied = fieldsOf(payload);
    for (const auto& [name, length] : kPayloadFields)
        EXPECT_EQ(replied.at(name), expected[name]) << name;

    for (const std::string& text : test.sent)
        EXPECT_NE(sent.find(text), std::string::npos) << text << "\nin\n" << sent;

    const std::string log = fileText(fixture.root / "var/lib/hallvex/log/l6-test-log");
    std::vector<std::string> labels;
    // Keeps kLogLabels' order while dropping the case's notLogged labels.
    for (const char* label : kLogLabels) {
        if (std::find(test.notLogged.begin(), test.notLogged.end(), label) == test.notLogged.end()) {
            labels.push_back(label);
        }
    }
    // Compared whole, so any extra, missing or reordered line fails, including lines left from the
    // seeded old log.
    EXPECT_EQ(logLabels(log), labels) << log;
    for (const std::string& line : test.logged)
        EXPECT_NE(log.find(line + "\n"), std::string::npos) << line << "\nin\n" << log;
    // The CRC line holds the reply's checksum, not the one the PC sent.
    EXPECT_NE(log.find("[CRC] : " + checksumOf(payload) + " - ASII add together\n"), std::string::npos)
        << log;
    // Everything from "[Send Data]" to the end must be that one line, so it is the log's last.
    EXPECT_EQ(log.substr(log.find("[Send Data]")), "[Send Data] : " + record + "\r\n");

    for (const auto& [name, text] : test.files)
        EXPECT_EQ(fileText(fixture.root / name), text) << name;

    if (test.graphics == Started::yes) {
        // Started before the board answered; its note may come a little later.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Polls every 10 ms for up to 60 seconds, because the script runs on after the board has
        // answered.
        while (!fs::exists(fixture.graphicsStarted()) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(fs::exists(fixture.graphicsStarted()));
    } else {
        // Without a GPU test, the board neither checks an error log nor starts gfxprobe.
        EXPECT_EQ(sent.find("check_error_log"), std::string::npos) << sent;
        EXPECT_FALSE(fs::exists(fixture.graphicsStarted()));
    }
}

INSTANTIATE_TEST_SUITE_P(MbTest, MbTestResult, ::testing::ValuesIn(kResultCases),
                         [](const ::testing::TestParamInfo<ResultCase>& info) { return info.param.name; });

// A record whose checksum holds a hexadecimal letter, so that writing it in lower case changes it.
Fields lettersInChecksum() {
    // Steps the serial number's last character from A upward until the checksum holds a letter
    // from A to F. If none does by Z, the last try is returned and the test's ASSERT on the
    // lower-cased form fails.
    Fields pc = pcFields();
    for (char last = 'A'; last <= 'Z'; ++last) {
        pc["serialNumber"].back() = last;
        const std::string checksum = checksumOf(payloadOf(pc));
        if (checksum.find_first_of("ABCDEF") != std::string::npos) break;
    }
    return pc;
}

std::string lowerCased(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

TEST(MbTest, BadChecksumsAreRefused) {
    const Fields pc = lettersInChecksum();
    const std::string payload = payloadOf(pc);
    const std::string checksum = checksumOf(payload);
    ASSERT_NE(lowerCased(checksum), checksum);
    char wrong[8];
    // One more than the right sum, in the same four-digit upper-case form; with the sum at most
    // 0x59A6, it stays four digits.
    std::snprintf(wrong, sizeof wrong, "%04X", unsigned(std::stoul(checksum, nullptr, 16) + 1));
    // Both a wrong value and the right value in lower case are refused, so the board compares the
    // checksum text exactly.
    for (const std::string& sentChecksum : {std::string(wrong), lowerCased(checksum)}) {
        BoardFixture fixture;
        fixture.install(Board{});
        const Exchange exchange = fixture.run({"!!" + payload + sentChecksum + "\r\n"});
        EXPECT_EQ(exchange.result.exitStatus, 0) << sentChecksum;
        // The board echoes the received checksum and its own, answers RECEIVENG and sends nothing
        // more. No L6 log is created.
        EXPECT_EQ(exchange.sent,
                  "!!MB Test Start!\ncrc:" + sentChecksum + "\nCRC cal:" + checksum + "\n!!RECEIVENG\r\n");
        EXPECT_FALSE(fs::exists(fixture.root / "var/lib/hallvex/log/l6-test-log"));
    }
}

TEST(MbTest, MalformedRecordsAreAskedForAgain) {
    const std::string good = recordOf(pcFields());
    // A wrong mark, 40 bytes, and 95 bytes (one short of the 96 the board needs) are each followed
    // by the good record.
    for (const std::string& malformed : {"!#" + good.substr(2), good.substr(0, 40), good.substr(0, 95)}) {
        BoardFixture fixture;
        fixture.install(Board{});
        const Exchange exchange = fixture.run({malformed, good});
        EXPECT_EQ(exchange.result.exitStatus, 255) << malformed;
        const std::size_t prompt = exchange.sent.find("Please input correct format data:\n");
        // The prompt comes right after the greeting and only once, and the good record that
        // follows is accepted and answered.
        EXPECT_EQ(prompt, std::string("!!MB Test Start!\n").size()) << exchange.sent;
        EXPECT_EQ(count(exchange.sent, "Please input correct format data:\n"), 1) << exchange.sent;
        EXPECT_GT(exchange.sent.find("!!RECEIVEOK\r\n"), prompt) << exchange.sent;
        EXPECT_EQ(resultRecord(exchange.sent).size(), 96u) << exchange.sent;
    }
}

// No port file exists under the root, so open fails and the program ends with 1 after its perror
// line.
TEST(MbTest, MissingPortEndsAtOnce) {
    BoardFixture fixture;
    fixture.install(Board{});
    ProgramRequest request;
    request.program = MB_TEST_PROGRAM;
    request.root = fixture.root;
    const ProgramResult result = zund::testing::runProgram(request);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardError, "open /dev/ttyS2: No such file or directory\n");
    // The log directory exists even though no exchange took place, so it is made before the port
    // is opened.
    EXPECT_TRUE(fs::is_directory(fixture.root / "var/lib/hallvex/log"));
}

} // namespace
