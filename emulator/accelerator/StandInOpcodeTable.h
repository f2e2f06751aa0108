#pragma once
// Stand-ins for the accelerator's opcode table (program and tests) fill all 1024 entries with one
// handler: KMRD_STANDIN_OPCODE_TABLE(handler) expands to the initialiser list. Goes with the stand-ins.

#define KMRD_STANDIN_OPCODES_8(h) h, h, h, h, h, h, h, h,
#define KMRD_STANDIN_OPCODES_64(h)                                                                    \
    KMRD_STANDIN_OPCODES_8(h) KMRD_STANDIN_OPCODES_8(h) KMRD_STANDIN_OPCODES_8(h) KMRD_STANDIN_OPCODES_8(h) \
    KMRD_STANDIN_OPCODES_8(h) KMRD_STANDIN_OPCODES_8(h) KMRD_STANDIN_OPCODES_8(h) KMRD_STANDIN_OPCODES_8(h)
#define KMRD_STANDIN_OPCODES_512(h)                                                                       \
    KMRD_STANDIN_OPCODES_64(h) KMRD_STANDIN_OPCODES_64(h) KMRD_STANDIN_OPCODES_64(h) KMRD_STANDIN_OPCODES_64(h) \
    KMRD_STANDIN_OPCODES_64(h) KMRD_STANDIN_OPCODES_64(h) KMRD_STANDIN_OPCODES_64(h) KMRD_STANDIN_OPCODES_64(h)
#define KMRD_STANDIN_OPCODE_TABLE(h) KMRD_STANDIN_OPCODES_512(h) KMRD_STANDIN_OPCODES_512(h)
