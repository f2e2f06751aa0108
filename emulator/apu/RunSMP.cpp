// The sound CPU's catch-up step: one instruction through the second dispatch table.
#include "emulator/apu/SoundCpuAddressing.h"
#include "emulator/cpu/System.h"

namespace KMRD {

void System::runSMP() {
    SoundCPU& cpu = audio.cpu;
    // Titles 4363-4365: the port-clear countdown armed by MOV dp,#imm runs down one per instruction.
    if (uint16_t(SoundCPU::s_titleNumber - 4363) < 3) {
        uint32_t& countdown = audio.portClearCountdown;
        if (countdown > soundcpu::kPortClearCountdownStart)
            countdown = soundcpu::kPortClearCountdownStart;
        else if (countdown != 0)
            --countdown;
    }
    const uint8_t opcode = cpu.read8(cpu.pc++);
    (cpu.*SoundCPU::s_opcodeDispatch2[opcode])();
}

} // namespace KMRD
