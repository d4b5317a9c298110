/*
 * Passes bytes to a QFile and turns a failed step into a TFault. A successful Write may only have
 * filled QFile's buffer, so the outcome is known once Finish has flushed and closed.
 */
#include "tools/batches/outfile.h"

namespace batches {

TOutFile::TOutFile(const std::filesystem::path& path) : path_(path), file_(QString::fromStdString(path.string())) {
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) Fail();
}

void TOutFile::Write(const QByteArray& bytes) {
    if (file_.write(bytes) != bytes.size()) Fail();
}

void TOutFile::Finish() {
    if (!file_.flush() || file_.error() != QFileDevice::NoError) Fail();
    file_.close();
    if (file_.error() != QFileDevice::NoError) Fail();
}

void TOutFile::Fail() { throw TFault("cannot write " + path_.string() + ": " + file_.errorString().toStdString()); }

}  // namespace batches
