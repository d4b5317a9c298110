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
//   drawings dials DIR RANGE       as draw, for the dial of RANGE at every
//                                  value the cycle can show
//   drawings find SCREEN LINUX WINDOWS RANGE
//                                  the screenshot SCREEN shows, somewhere, one
//                                  of those dials as LINUX has it, outside
//                                  both builds' text boxes and the value's
//                                  label over the dial; exit status 1 if not
// The Linux build draws offscreen; the Windows build on the platform its
// Wine prefix gives (offscreen for the tests, the windows platform as the
// instrument has it beside the end-to-end batch).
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
#include <optional>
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
    w.K.BatchChart(2, kordavo_u::SKONZ[2], 6, 15);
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

// The dial of RANGE with the needle at each whole value it can show: the
// cycle moves it by whole units, and the dial clamps it to -10..1.1 RANGE.
std::vector<State> DialValues(int32_t range) {
    std::vector<State> states;
    for (int32_t v = -10; v <= range * 11 / 10; ++v) states.push_back(Dial(range, {static_cast<double>(v)}));
    return states;
}

int Draw(const QString& dir, const std::vector<State>& states) {
    QDir().mkpath(dir);
    for (int sk = 1; sk <= 5; ++sk) kordavo_u::SKONZ[sk] = 15 + 15 * sk;
    for (const State& s : states) {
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

// A state's pixels as LINUX has them, and which of them the texts of either
// build changed.
struct Drawn {
    QImage image;
    std::vector<QRect> masked;
    bool Masked(int x, int y) const {
        return std::any_of(masked.begin(), masked.end(), [&](const QRect& r) { return r.contains(x, y); });
    }
};

Drawn Load(const State& s, const QString& linuxDir, const QString& windows) {
    Drawn d{QImage(linuxDir + "/" + s.name + ".png").convertToFormat(QImage::Format_RGB32),
            Boxes(linuxDir + "/" + s.name + ".txt")};
    for (const QRect& r : Boxes(windows + "/" + s.name + ".txt")) d.masked.push_back(r);
    return d;
}

QString Hex(QRgb c) { return QString::asprintf("#%06x", c & 0xFFFFFFu); }

int Compare(const QString& linuxDir, const QString& windows) {
    int failed = 0;
    for (const State& s : States()) {
        const Drawn d = Load(s, linuxDir, windows);
        const QImage& a = d.image;
        const QImage b(windows + "/" + s.name + ".png");
        if (a.isNull() || b.isNull() || a.size() != b.size()) {
            std::printf("%s: missing, or not the same size\n", qPrintable(s.name));
            ++failed;
            continue;
        }
        QImage diff = a;
        int compared = 0, differ = 0;
        QPoint first;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                if (d.Masked(x, y)) {
                    diff.setPixel(x, y, toolkit::clSilver);
                    continue;
                }
                ++compared;
                if (a.pixel(x, y) == b.pixel(x, y)) continue;
                if (differ++ == 0) first = {x, y};
                diff.setPixel(x, y, toolkit::clRed);
            }
        std::printf("%s: %d of %d pixels outside %zu text boxes differ", qPrintable(s.name), differ, compared,
                    d.masked.size());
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

// Where in SCREEN the dial DRAWN lies, its pixels outside the masked ones
// all equal; PIXELS are those of every such dial that do not depend on the
// value, black and white in turn, so that most places fail at once.
std::optional<QPoint> Place(const QImage& screen, const Drawn& drawn, const std::vector<QPoint>& pixels) {
    const QRgb* origin = reinterpret_cast<const QRgb*>(drawn.image.constBits());
    const int stride = drawn.image.bytesPerLine() / 4;
    for (int oy = 0; oy + drawn.image.height() <= screen.height(); ++oy)
        for (int ox = 0; ox + drawn.image.width() <= screen.width(); ++ox) {
            const auto same = [&](const QPoint& p) {
                return screen.pixel(ox + p.x(), oy + p.y()) == origin[p.y() * stride + p.x()];
            };
            if (std::all_of(pixels.begin(), pixels.end(), same)) return QPoint(ox, oy);
        }
    return std::nullopt;
}

int Find(const QString& shot, const QString& linuxDir, const QString& windows, int32_t range) {
    const QImage screen = QImage(shot).convertToFormat(QImage::Format_RGB32);
    const Window w;
    std::vector<Drawn> dials;
    const std::vector<State> states = DialValues(range);
    for (const State& s : states) {
        dials.push_back(Load(s, linuxDir, windows));
        if (dials.back().image.isNull()) return std::printf("%s: missing\n", qPrintable(s.name)), 1;
        // The value's label stands over the dial in the window.
        dials.back().masked.push_back(w.label->geometry());
    }
    std::vector<QPoint> black, white, pixels;
    const QImage& first = dials.front().image;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x) {
            const auto fixed = [&](const Drawn& d) {
                return !d.Masked(x, y) && d.image.pixel(x, y) == first.pixel(x, y);
            };
            if (!std::all_of(dials.begin(), dials.end(), fixed)) continue;
            (first.pixel(x, y) == toolkit::clWhite ? white : black).emplace_back(x, y);
        }
    for (size_t i = 0; i < std::max(black.size(), white.size()); ++i) {
        if (i < black.size()) pixels.push_back(black[i]);
        if (i < white.size()) pixels.push_back(white[i]);
    }
    const std::optional<QPoint> at = Place(screen, dials.front(), pixels);
    if (!at) return std::printf("the screen shows no dial of range %d\n", range), 1;
    for (size_t k = 0; k < dials.size(); ++k) {
        const Drawn& d = dials[k];
        int compared = 0, differ = 0;
        for (int y = 0; y < d.image.height(); ++y)
            for (int x = 0; x < d.image.width(); ++x) {
                if (d.Masked(x, y)) continue;
                ++compared;
                differ += screen.pixel(at->x() + x, at->y() + y) != d.image.pixel(x, y);
            }
        if (differ == 0) {
            std::printf("the screen shows %s at (%d, %d): %d pixels outside the text boxes and the label equal\n",
                        qPrintable(states[k].name), at->x(), at->y(), compared);
            return 0;
        }
    }
    std::printf("the dial of range %d at (%d, %d) on the screen is none of the dials the cycle can show\n", range,
                at->x(), at->y());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() == 3 && args[1] == "draw") return Draw(args[2], States());
    if (args.size() == 4 && args[1] == "compare") return Compare(args[2], args[3]);
    // A range is 1 or more (the scale's divisions are made from it).
    const int32_t range = args.size() >= 4 ? args.back().toInt() : 0;
    if (args.size() == 4 && args[1] == "dials" && range >= 1) return Draw(args[2], DialValues(range));
    if (args.size() == 6 && args[1] == "find" && range >= 1) return Find(args[2], args[3], args[4], range);
    std::fprintf(stderr,
                 "usage: drawings draw DIR | drawings compare LINUX WINDOWS | drawings dials DIR RANGE |\n"
                 "       drawings find SCREEN LINUX WINDOWS RANGE\n");
    return 2;
}
