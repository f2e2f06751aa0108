#include "emulator/ppu/KPPU.h"
