// The analysis pictures' files: PNG at the picture's pixels, or SVG as
// vector paths and text (QSvgGenerator), from the same drawing.
#pragma once

#include "tools/batches/picturesize.h"

#include <QByteArray>
#include <QPainter>

#include <filesystem>
#include <functional>
#include <string>

namespace batches {

// Whether PATH names an SVG file (else a PNG one); throws TUsageError for a
// name ending in neither.
bool IsSvgName(const std::filesystem::path& path);

// DRAW's picture of SIZE as SVG, TITLE its title. Drawn in memory, so that
// the file is written whole or fails (the generator's own writes to a file
// report no failure: a full disk left half a picture).
QByteArray SvgDrawing(TPixels size, const std::string& title, const std::function<void(QPainter&)>& draw);

// DRAW's picture of SIZE on white, to PATH as its name says; TITLE is the
// SVG's. Throws TFault for a file that cannot be written.
void WriteDrawing(const std::filesystem::path& path, TPixels size, const std::string& title,
                  const std::function<void(QPainter&)>& draw);

// The same picture as an image.
QImage DrawnImage(TPixels size, const std::function<void(QPainter&)>& draw);

}  // namespace batches
