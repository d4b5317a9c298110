// The label's pixels: its caption and its box look exactly as a plain QLabel
// with the label's layout (no margin or indent, plain text, left and top)
// sized to its size hint draws them, in
// the fonts, colours and backgrounds the window uses, also when a caption
// comes back or the font changes after it was shown.
#include "toolkit/tlabel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QImage>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace {

using toolkit::TColor;

// A window of the label's own, so that its grab holds nothing else.
struct Shown {
    QWidget window;
    explicit Shown(const QFont& font) {
        window.resize(120, 30);
        window.setFont(font);
        QPalette grey = window.palette();
        grey.setColor(QPalette::Window, QColor(200, 200, 200));
        window.setPalette(grey);
        window.setAutoFillBackground(true);
    }
    // Grabbed, or painted on an image of FORMAT as a window's backing store
    // is: only there does the label copy the faces of its captions.
    QImage Pixels(std::optional<QImage::Format> format = {}) {
        if (!format) return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QImage image(window.size(), *format);
        window.render(&image);
        return image;
    }
};

// The label as QLabel draws it: the label's layout, caption and colours,
// at the label's place, sized to QLabel's size hint for the caption.
QImage Reference(const QFont& font, const toolkit::TLabel& label, bool opaque,
                 std::optional<QImage::Format> format = {}) {
    Shown shown(font);
    QLabel reference(&shown.window);
    reference.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    reference.setContentsMargins(0, 0, 0, 0);
    reference.setMargin(0);
    reference.setIndent(0);
    reference.setTextFormat(Qt::PlainText);
    reference.setFont(label.font());
    QPalette p = reference.palette();
    p.setColor(QPalette::WindowText, QColor::fromRgb(label.FontColor()));
    if (opaque) p.setColor(QPalette::Window, label.palette().color(QPalette::Window));
    reference.setPalette(p);
    reference.setAutoFillBackground(opaque);
    reference.setText(label.Caption());
    reference.setGeometry(QRect(label.pos(), reference.sizeHint()));
    return shown.Pixels(format);
}

QFont WindowFont() {
    QFont font("MS Sans Serif");
    font.setPixelSize(11);
    return font;
}

TEST(LabelPixels, CaptionsLookAsQLabelDrawsThem) {
    struct Case {
        const char* name;
        QFont font;
        TColor colour;
        bool opaque;  // the dial's value: white and opaque; the table's: transparent
    };
    QFont bold = WindowFont();
    bold.setBold(true);
    const std::vector<Case> cases = {
        {"dial value", WindowFont(), toolkit::clBlack, true}, {"below range", WindowFont(), toolkit::clRed, true},
        {"above range", WindowFont(), toolkit::clLime, true}, {"clamped", WindowFont(), toolkit::clPurple, true},
        {"table row", WindowFont(), toolkit::clBlack, false}, {"bold", bold, toolkit::clBlack, false},
        {"default font", QFont(), toolkit::clRed, true},
    };
    // Each caption after the others on one label: the first time a caption
    // is shown and when it comes back.
    const std::vector<QString> captions = {"LabelKonz", "0", "-10", "42", "110", "7", "42", "1,5", " Wg ", "0"};
    for (const Case& c : cases) {
        Shown shown(c.font);
        toolkit::TLabel label(&shown.window, 8, 6, 50, 13);
        if (c.opaque) label.SetColor(toolkit::clWhite);
        label.SetFontColor(c.colour);
        for (const QString& caption : captions) {
            label.SetCaption(caption);
            EXPECT_EQ(shown.Pixels(), Reference(c.font, label, c.opaque))
                << c.name << ": \"" << caption.toStdString() << "\"";
        }
        // A font changed after the captions were shown: they are laid out again.
        QFont larger = c.font;
        larger.setPixelSize(14);
        label.setFont(larger);
        label.SetCaption("42");
        EXPECT_EQ(shown.Pixels(), Reference(c.font, label, c.opaque)) << c.name << " in a larger font";
    }
}

// The dial's value label copies a caption it has painted before: what it
// copies is what it would paint now, after a change of its ink, its
// background, its font or the image's format, and for every caption that
// comes back.
TEST(LabelPixels, ACaptionShownAgainLooksAsDrawnAnew) {
    struct Step {
        const char* what;
        const char* caption;
        TColor ink, paper;
        bool italic;
        QImage::Format format;
    };
    constexpr auto kArgb = QImage::Format_ARGB32_Premultiplied;
    const std::vector<Step> steps = {
        {"first", "42", toolkit::clBlack, toolkit::clWhite, false, kArgb},
        {"again", "42", toolkit::clBlack, toolkit::clWhite, false, kArgb},
        {"other ink", "42", toolkit::clRed, toolkit::clWhite, false, kArgb},
        {"other paper", "42", toolkit::clRed, toolkit::clSilver, false, kArgb},
        {"another caption", "7", toolkit::clBlack, toolkit::clSilver, false, kArgb},
        {"back", "42", toolkit::clBlack, toolkit::clSilver, false, kArgb},
        {"italic, same size", "42", toolkit::clBlack, toolkit::clSilver, true, kArgb},
        {"other format", "42", toolkit::clBlack, toolkit::clSilver, true, QImage::Format_RGB32},
        {"back again", "7", toolkit::clBlack, toolkit::clSilver, true, QImage::Format_RGB32},
    };
    Shown shown(WindowFont());
    toolkit::TLabel label(&shown.window, 8, 6, 50, 13);
    for (const Step& step : steps) {
        QFont font = WindowFont();
        font.setItalic(step.italic);
        label.setFont(font);
        label.SetColor(step.paper);
        label.SetFontColor(step.ink);
        label.SetCaption(step.caption);
        const QImage shownPixels = shown.Pixels(step.format);
        EXPECT_EQ(shownPixels, Reference(WindowFont(), label, true, step.format)) << step.what;
        EXPECT_EQ(shownPixels.pixel(8, 6), QColor::fromRgb(step.paper).rgb()) << step.what;
    }
}

// The dial's value as a number: its decimal caption, also when the same
// number comes after a caption set otherwise.
TEST(Label, ANumberShowsItsDecimalCaption) {
    struct Step {
        std::optional<int64_t> number;  // none: the caption below set as it is
        const char* caption;
    };
    const std::vector<Step> steps = {
        {42, "42"}, {42, "42"}, {{}, "LabelKonz"}, {42, "42"},
        {-7, "-7"}, {{}, "-7"}, {-7, "-7"},        {1234567890123, "1234567890123"},
    };
    Shown shown(WindowFont());
    toolkit::TLabel label(&shown.window, 8, 6, 50, 13);
    for (const Step& step : steps) {
        if (step.number) label.SetNumber(*step.number);
        else label.SetCaption(step.caption);
        EXPECT_EQ(label.Caption().toStdString(), step.caption);
    }
}

// Counts the relayouts asked of a widget.
struct LayoutRequests : QObject {
    int count = 0;
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        count += event->type() == QEvent::LayoutRequest;
        return false;
    }
};

// The dial's value changes on most ticks, its width seldom: a caption of
// the label's size asks its window for no relayout.
TEST(Label, ACaptionOfItsSizeAsksTheWindowForNoRelayout) {
    Shown shown(WindowFont());
    toolkit::TLabel label(&shown.window, 8, 6, 50, 13);
    label.SetCaption("40");
    shown.window.show();
    QCoreApplication::sendPostedEvents();
    LayoutRequests requests;
    shown.window.installEventFilter(&requests);
    for (const char* caption : {"41", "42", "43"}) {
        label.SetCaption(caption);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(requests.count, 0) << caption;
    }
}

}  // namespace
