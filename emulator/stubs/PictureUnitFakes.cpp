// Recording fakes of the picture unit: its I/O page and the operations the event machine, power-on
// and the frame runner call.

#include "emulator/ppu/KPPU.h"
#include <string>

#include "emulator/stubs/FakeLog.h"

namespace KMRD {

// The six-frame line history that the line event marks (the picture unit's own table).
uint8_t KPPU::s_fixedColourHistory[14400];

uint16_t KPPU::readIO(KPPU&, uint32_t address) { return fakes::FakeLog::read(fakes::Unit::PictureUnit, uint16_t(address)); }

uint32_t KPPU::writeIO(KPPU&, uint32_t address, uint32_t value) {
    fakes::FakeLog::write(fakes::Unit::PictureUnit, uint16_t(address), uint8_t(value));
    return 0;
}

void KPPU::powerOn(KPPU&, System*, uint16_t visibleLines) {
    fakes::FakeLog::call("KPPU::powerOn(" + std::to_string(visibleLines) + ")");
}
void KPPU::beginFrame(KPPU&) { fakes::FakeLog::call("KPPU::beginFrame()"); }
void KPPU::flushLines(KPPU&) { fakes::FakeLog::call("KPPU::flushLines()"); }
void KPPU::reloadOamAddress(SpriteUnit&) { fakes::FakeLog::call("KPPU::reloadOamAddress()"); }
void KPPU::decodeSprites(KPPU&, int first, int end) {
    fakes::FakeLog::call("KPPU::decodeSprites(" + std::to_string(first) + "," + std::to_string(end) + ")");
}
void KPPU::updateWindows(KPPU&) { fakes::FakeLog::call("KPPU::updateWindows()"); }
void KPPU::setScreenBase(KPPU&, int layer, uint32_t value) {
    fakes::FakeLog::call("KPPU::setScreenBase(" + std::to_string(layer) + "," + std::to_string(value) + ")");
}
void KPPU::setCharBase12(KPPU&, uint32_t value) { fakes::FakeLog::call("KPPU::setCharBase12(" + std::to_string(value) + ")"); }
void KPPU::setCharBase34(KPPU&, uint32_t value) { fakes::FakeLog::call("KPPU::setCharBase34(" + std::to_string(value) + ")"); }
void KPPU::setBGMode(KPPU&, uint32_t value) { fakes::FakeLog::call("KPPU::setBGMode(" + std::to_string(value) + ")"); }
void KPPU::setObjectSelect(KPPU&, uint32_t value) {
    fakes::FakeLog::call("KPPU::setObjectSelect(" + std::to_string(value) + ")");
}
void KPPU::setMosaic(KPPU&, uint32_t value) { fakes::FakeLog::call("KPPU::setMosaic(" + std::to_string(value) + ")"); }
void KPPU::renderLines4(KPPU&) { fakes::FakeLog::call("KPPU::renderLines4()"); }
void KPPU::titleColourMathFix(KPPU&) { fakes::FakeLog::call("KPPU::titleColourMathFix()"); }

}  // namespace KMRD
