// The label: a caption shown again is copied from the face its first paint
// left, and shows what Qt's own label paints.
#include "toolkit/tlabel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

namespace {

TEST(Label, AKeptFaceShowsWhatTheLabelPaints) {
    QWidget window;
    QFont font("MS Sans Serif");
    font.setPixelSize(11);
    window.setFont(font);
    toolkit::TLabel label(&window, 5, 5, 50, 13);
    label.SetColor(toolkit::clWhite);
    // Qt's label, set up as the classic one.
    QLabel plain(&window);
    plain.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    plain.setMargin(0);
    plain.setIndent(0);
    plain.setTextFormat(Qt::PlainText);
    plain.setAutoFillBackground(true);

    struct Case {
        const char* caption;
        toolkit::TColor colour;
        int faces;  // kept after it
    };
    const Case cases[] = {
        {"42", toolkit::clBlack, 1}, {"-10", toolkit::clPurple, 2}, {"110", toolkit::clLime, 3},
        {"42", toolkit::clRed, 4},   {"42", toolkit::clBlack, 4},   {"<b>7</b>", toolkit::clBlack, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        label.SetCaption(c.caption);
        label.SetFontColor(c.colour);
        plain.setText(c.caption);
        plain.setPalette(label.palette());
        plain.setGeometry(label.geometry());
        const QImage qts = plain.grab().toImage();
        EXPECT_EQ(label.grab().toImage(), qts);
        QApplication::processEvents();  // the face is made
        EXPECT_EQ(label.FacesKept(), c.faces);
        EXPECT_EQ(label.grab().toImage(), qts);  // from the face
    }
}

}  // namespace
