// A file a command writes (a picture, a report, an export): a file that
// cannot be made or written is a fault that names it and the cause.
#pragma once

#include "tools/batches/options.h"

#include <QFile>

#include <filesystem>

namespace batches {

// Taken by the commands that write a file.

class TOutFile {
public:
    // Opens PATH for writing, made anew; throws TFault.
    explicit TOutFile(const std::filesystem::path& path);
    QFile& Device() { return file_; }
    // Writes BYTES whole; throws TFault when a write failed.
    void Write(const QByteArray& bytes);
    // Flushes and closes; throws TFault when a write failed (a full disk).
    void Finish();

private:
    [[noreturn]] void Fail();
    std::filesystem::path path_;
    QFile file_;
};

}  // namespace batches
