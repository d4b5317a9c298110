// A second process on the store, for test_store_win.cpp: it links through
// libsh.dll as the instrument does, reads the byte of the variable ARGV[1]
// and writes the text ARGV[3] into ARGV[2]. Its exit code is 100 + the byte
// read, or what failed (1 to 5).
#include "plantlink/libsh.h"

int main(int argc, char** argv) {
    if (argc != 4) return 1;
    if (MemShOpen(argv[0]) != 1) return 2;
    const int32_t in = MemShGetIdentVarName(argv[1]);
    const int32_t out = MemShGetIdentVarName(argv[2]);
    unsigned char byte = 0;
    if (MemShReadVar(in, &byte) != 0) return 3;
    if (MemShWriteVar(out, argv[3]) != 0) return 4;
    if (MemShClose() != 1) return 5;
    return 100 + byte;
}
