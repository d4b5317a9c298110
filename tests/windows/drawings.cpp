// The dial and the chart drawn at fixed states through their own drawing
// code, built for Linux and for Windows, so that the two builds' pixels can
// be held equal outside the texts (whose glyphs come from each platform's
// fonts):
//   drawings draw DIR              each state as DIR/NAME.png, with
//                                  DIR/NAME.txt: the boxes its texts changed
//   drawings compare LINUX WINDOWS every state's pixels outside both builds'
//                                  text boxes equal; otherwise the first
//                                  difference, NAME-diff.png in WINDOWS and
//                                  exit status 1
#include "dial/dial.h"
#include "kordavo_u/kordavo_u.h"
#include "monitor/chart.h"
#include "toolkit/timage.h"
#include "toolkit/ttimer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QTextStream>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using toolkit::TCanvas;

namespace {

// The boxes of the pixels each text changed, as the canvas tells them: a
// text is noted in TextsDrawn before it is drawn, and its change is the next
// one told when it lies within the text's reach (its box and its glyphs'
// bounds in the canvas's font at that moment). A text that changed nothing
// tells nothing; the change told next belongs to the operation after it.
class TextBoxes {
public:
    explicit TextBoxes(TCanvas& canvas) : canvas_(canvas), repaint_(canvas.OnChange) {
        canvas.TextsDrawn = &drawn_;
        canvas.OnChange = [this](const QRect& changed) {
            if (drawn_.size() > seen_) {
                seen_ = drawn_.size();
                if (Reach(drawn_.back()).contains(changed)) boxes.push_back(changed);
            }
            if (repaint_) repaint_(changed);
        };
    }
    ~TextBoxes() {
        canvas_.TextsDrawn = nullptr;
        canvas_.OnChange = repaint_;
    }
    TextBoxes(const TextBoxes&) = delete;
    TextBoxes& operator=(const TextBoxes&) = delete;

    std::vector<QRect> boxes;

private:
    QRect Reach(const TCanvas::TTextDrawn& text) const {
        const QFontMetrics metrics(canvas_.QtFont());
        const QRect box(text.X, text.Y, canvas_.TextWidth(text.Text), canvas_.TextHeight(text.Text));
        return box | metrics.boundingRect(text.Text).translated(text.X, text.Y + metrics.ascent());
    }

    TCanvas& canvas_;
    std::function<void(const QRect&)> repaint_;
    std::vector<TCanvas::TTextDrawn> drawn_;
    size_t seen_ = 0;
};

// Image2 and LabelKonz, Image1 and Timer1 as the window places them.
struct Window {
    QWidget form;
    toolkit::TImage* dial = new toolkit::TImage(&form, 0, 0, 205, 177);
    toolkit::TLabel* label = new toolkit::TLabel(&form, 88, 136, 50, 13);
    toolkit::TImage* chart = new toolkit::TImage(&form, 2, 0, 384, 177);
    toolkit::TTimer timer{&form, 50};
    monitor::TChart K{*chart, timer};
};

struct State {
    QString name;
    bool onDial;
    std::function<void(Window&)> draw;
};

// The dial of RANGE from its scale with the needle at 0, then the needle
// moved to each of VALUES in turn.
State Dial(int32_t range, std::vector<double> values) {
    QString name = "dial-" + QString::number(range);
    for (double v : values) name += "-" + QString::number(v);
    return {name, true, [=](Window& w) {
                dial::OLDUHEL = 0;
                dial::STUPNICE(*w.dial, range);
                for (double v : values) dial::RUKA(*w.dial, *w.label, range, v);
            }};
}

// A batch of class 2 charted step by step (the demo's rise, fall and
// discharge), with both results and the discharge mark.
void Batch(Window& w) {
    w.K.ResetPosition();
    w.K.BatchChart(2, 6, 15);
    int32_t k = 0;
    for (int step = 0; step < 140; ++step) {
        const int32_t target = step < 45   ? step * 96 / 45
                               : step < 95 ? 96 - (step - 45) / 2
                                           : std::max(0, 71 - (step - 95) * 2);
        k += (k < target ? 3 : 0) - (k > target ? 3 : 0);
        w.K.AdvancePosition();
        w.K.ChartStep(k, static_cast<uint32_t>(step / 5), step == 30, step == 75);
    }
    w.K.K_RESULTMARK(k, 28, toolkit::clGreen, true);
}

std::vector<State> States() {
    auto slider = [](int sk, int32_t position) {
        return State{"chart-slider-" + QString::number(sk), false, [=](Window& w) { w.K.SliderChart(sk, position); }};
    };
    return {Dial(100, {}),    Dial(100, {65}),   Dial(100, {96, 71.5}), Dial(100, {-5}),
            Dial(100, {-20}), Dial(100, {130}),  Dial(10, {7.3}),       Dial(37, {20}),
            Dial(250, {100}), Dial(1000, {450}), Dial(10000, {8125}),   {"chart-batch", false, Batch},
            slider(3, 0),     slider(6, 10),     slider(7, 40)};
}

int Draw(const QString& dir) {
    QDir().mkpath(dir);
    for (int sk = 1; sk <= 5; ++sk) kordavo_u::SKONZ[sk] = 15 + 15 * sk;
    for (const State& s : States()) {
        Window w;
        TCanvas& canvas = (s.onDial ? w.dial : w.chart)->Canvas;
        TextBoxes texts(canvas);
        s.draw(w);
        if (!canvas.Image().save(dir + "/" + s.name + ".png"))
            return std::fprintf(stderr, "cannot save %s\n", qPrintable(s.name)), 1;
        QFile file(dir + "/" + s.name + ".txt");
        if (!file.open(QIODevice::WriteOnly)) return 1;
        QTextStream out(&file);
        for (const QRect& r : texts.boxes)
            out << r.x() << ' ' << r.y() << ' ' << r.width() << ' ' << r.height() << '\n';
    }
    return 0;
}

std::vector<QRect> Boxes(const QString& file) {
    std::vector<QRect> boxes;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return boxes;
    QTextStream text(&in);
    int x, y, w, h;
    while ((text >> x >> y >> w >> h).status() == QTextStream::Ok) boxes.emplace_back(x, y, w, h);
    return boxes;
}

QString Hex(QRgb c) { return QString::asprintf("#%06x", c & 0xFFFFFFu); }

int Compare(const QString& linuxDir, const QString& windows) {
    int failed = 0;
    for (const State& s : States()) {
        const QImage a(linuxDir + "/" + s.name + ".png"), b(windows + "/" + s.name + ".png");
        if (a.isNull() || b.isNull() || a.size() != b.size()) {
            std::printf("%s: missing, or not the same size\n", qPrintable(s.name));
            ++failed;
            continue;
        }
        std::vector<QRect> masked = Boxes(linuxDir + "/" + s.name + ".txt");
        for (const QRect& r : Boxes(windows + "/" + s.name + ".txt")) masked.push_back(r);
        QImage diff = a.convertToFormat(QImage::Format_RGB32);
        int compared = 0, differ = 0;
        QPoint first;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                bool text = false;
                for (const QRect& r : masked) text = text || r.contains(x, y);
                if (text) {
                    diff.setPixel(x, y, toolkit::clSilver);
                    continue;
                }
                ++compared;
                if (a.pixel(x, y) == b.pixel(x, y)) continue;
                if (differ++ == 0) first = {x, y};
                diff.setPixel(x, y, toolkit::clRed);
            }
        std::printf("%s: %d of %d pixels outside %zu text boxes differ", qPrintable(s.name), differ, compared,
                    masked.size());
        if (differ) {
            std::printf("; the first at (%d, %d): Linux %s, Windows %s", first.x(), first.y(),
                        qPrintable(Hex(a.pixel(first))), qPrintable(Hex(b.pixel(first))));
            diff.save(windows + "/" + s.name + "-diff.png");
            ++failed;
        }
        std::printf("\n");
    }
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() == 3 && args[1] == "draw") return Draw(args[2]);
    if (args.size() == 4 && args[1] == "compare") return Compare(args[2], args[3]);
    std::fprintf(stderr, "usage: drawings draw DIR | drawings compare LINUX WINDOWS\n");
    return 2;
}
