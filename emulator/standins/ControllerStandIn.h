#pragma once
// The controller object of the program until the controller unit exists: no pads connected.

#include "emulator/shell/KMRDEmu.h"

KMRD_controller& noPadsController();
