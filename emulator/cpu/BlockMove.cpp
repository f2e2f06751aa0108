// Block moves MVN and MVP (the operations are in BlockMove.h). MVN is its default body
// (DefaultBodies.h).

#include "emulator/cpu/DefaultBodies.h"

namespace KMRD {

void CPU65816<System>::do54() { defaultBody<0x54>(*this); }  // MVN
void CPU65816<System>::do44() { blockmove::blockMove<-1>(*this); }  // MVP

}  // namespace KMRD
