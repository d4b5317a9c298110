/*
 * Renders one drawing callback either as pixels or as SVG bytes and puts the result in a file.
 * WriteDrawing picks the form from the path and hands the same callback to DrawnImage or
 * SvgDrawing, so both draw in the same pixel coordinates. The file is finished last, once the
 * whole picture has gone into it.
 */
#include "tools/batches/vectorpicture.h"

#include "tools/batches/outfile.h"

#include <QBuffer>
#include <QImage>
#include <QSvgGenerator>

namespace batches {

bool IsSvgName(const std::filesystem::path& path) {
    // Lower-cased first, so "Plot.SVG" counts as SVG.
    const QString extension = QString::fromStdString(path.extension().string()).toLower();
    if (extension != ".png" && extension != ".svg")
        throw TUsageError("-o " + path.string() + ": give a file ending in .png or .svg");
    return extension == ".svg";
}

QImage DrawnImage(TPixels size, const std::function<void(QPainter&)>& draw) {
    QImage image(size.width, size.height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return image;
}

QByteArray SvgDrawing(TPixels size, const std::string& title, const std::function<void(QPainter&)>& draw) {
    QBuffer drawing;
    drawing.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&drawing);
    generator.setResolution(96);  // a pixel a CSS pixel
    generator.setSize({size.width, size.height});
    generator.setViewBox(QRect(0, 0, size.width, size.height));
    generator.setTitle(QString::fromStdString(title));
    {
        // The scope ends the painter before the buffer is read: the generator completes the
        // document only when painting ends.
        QPainter painter(&generator);
        draw(painter);
    }
    return drawing.data();
}

void WriteDrawing(const std::filesystem::path& path, TPixels size, const std::string& title,
                  const std::function<void(QPainter&)>& draw) {
    // The name is checked first, so a wrong extension throws before there is a TOutFile.
    const bool svg = IsSvgName(path);
    TOutFile file(path);
    if (svg) {
        file.Write(SvgDrawing(size, title, [&](QPainter& painter) {
            // DrawnImage fills its own background; an SVG has none until one is painted.
            painter.fillRect(QRect(0, 0, size.width, size.height), Qt::white);
            draw(painter);
        }));
    } else if (!DrawnImage(size, draw).save(&file.Device(), "PNG")) {
        throw TFault("cannot write " + path.string());
    }
    file.Finish();
}

}  // namespace batches
