// Recording fakes of the picture unit: its I/O page and the operations the event machine, power-on
// and the frame runner call.

#include "emulator/ppu/KPPU.h"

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
    fakes::recordCall("KPPU::powerOn(%d)", visibleLines);
}
void KPPU::beginFrame(KPPU&) { fakes::recordCall("KPPU::beginFrame()"); }
void KPPU::flushLines(KPPU&) { fakes::recordCall("KPPU::flushLines()"); }
void KPPU::reloadOamAddress(SpriteUnit&) { fakes::recordCall("KPPU::reloadOamAddress()"); }
void KPPU::decodeSprites(KPPU&, int first, int end) {
    fakes::recordCall("KPPU::decodeSprites(%d,%d)", first, end);
}
void KPPU::updateWindows(KPPU&) { fakes::recordCall("KPPU::updateWindows()"); }
void KPPU::setScreenBase(KPPU&, int layer, uint32_t value) {
    fakes::recordCall("KPPU::setScreenBase(%d,%u)", layer, value);
}
void KPPU::setCharBase12(KPPU&, uint32_t value) { fakes::recordCall("KPPU::setCharBase12(%u)", value); }
void KPPU::setCharBase34(KPPU&, uint32_t value) { fakes::recordCall("KPPU::setCharBase34(%u)", value); }
void KPPU::setBGMode(KPPU&, uint32_t value) { fakes::recordCall("KPPU::setBGMode(%u)", value); }
void KPPU::setObjectSelect(KPPU&, uint32_t value) {
    fakes::recordCall("KPPU::setObjectSelect(%u)", value);
}
void KPPU::setMosaic(KPPU&, uint32_t value) { fakes::recordCall("KPPU::setMosaic(%u)", value); }
void KPPU::renderLines4(KPPU&) { fakes::recordCall("KPPU::renderLines4()"); }
void KPPU::titleColourMathFix(KPPU&) { fakes::recordCall("KPPU::titleColourMathFix()"); }

}  // namespace KMRD
