// Another process taking the folder lock, for test_files_win.cpp: it takes
// the lock on the file ARGV[1] and ends; its exit code is the FolderLock.
#include "toolkit/core/folderlock.h"

int main(int argc, char** argv) {
    if (argc != 2) return 9;
    return static_cast<int>(toolkit::LockForLife(argv[1]));
}
