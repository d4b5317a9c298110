// The floor the running instrument is measured against: the least a Qt
// Widgets program does to show a moving needle. A white widget of the dial's
// size and one 50 ms precise timer (as the instrument's Timer1); every tick
// moves the needle one unit towards the consistency of the measurement batch
// (batch.h), as the instrument's display follows the plant, and repaints only
// the box of the old and the new needle: nothing while it stands still.
//
//   kordavo-floor [--empty-timer] [SECONDS]
//
// --empty-timer: no window, only a 50 ms timer that does nothing (the floor
// of an idle instrument). It ends after SECONDS (default: runs on), or on
// SIGTERM (its default action: nothing to save).
#include "batch.h"
#include "cli.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

namespace {

constexpr int kWidth = 205;
constexpr int kHeight = 177;
constexpr QPoint kCentre{100, 90};
constexpr int kLength = 70;
constexpr int kRange = 100;
constexpr double kZeroAngle = 5 * std::numbers::pi / 8;   // the value 0, as on the dial
constexpr double kScaleAngle = 7 * std::numbers::pi / 4;  // the whole range
constexpr int kTickMs = 50;

class Needle : public QWidget {
public:
    Needle() {
        setWindowTitle("kordavo-floor");
        setFixedSize(kWidth, kHeight);
        QPalette white = palette();
        white.setColor(QPalette::Window, Qt::white);
        setPalette(white);
        setAutoFillBackground(true);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, &Needle::Tick);
        timer_.start(kTickMs);
        clock_.start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawLine(kCentre, Tip(value_));
    }

private:
    static QPoint Tip(int value) {
        const double angle = kZeroAngle + value * kScaleAngle / kRange;
        return kCentre + QPoint(static_cast<int>(std::lround(std::cos(angle) * kLength)),
                                static_cast<int>(std::lround(std::sin(angle) * kLength)));
    }
    static QRect Box(int value) { return QRect(kCentre, Tip(value)).normalized().adjusted(-1, -1, 1, 1); }

    void Tick() {
        const auto target = std::lround(bench::BatchConsistency(clock_.elapsed() / 1000.0));
        if (value_ == target) return;
        const QRect before = Box(value_);
        value_ += value_ < target ? 1 : -1;
        update(before.united(Box(value_)));
    }

    QTimer timer_;
    QElapsedTimer clock_;
    int value_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (auto code = bench::Answered(argc, argv, "usage: kordavo-floor [--empty-timer] [SECONDS]\n")) return *code;
    QApplication application(argc, argv);
    bool emptyTimer = false;
    double seconds = 0;
    const QStringList arguments = application.arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        bool number = false;
        if (arguments[i] == "--empty-timer") emptyTimer = true;
        else if (seconds = arguments[i].toDouble(&number); !number || seconds <= 0) {
            std::fprintf(stderr, "usage: kordavo-floor [--empty-timer] [SECONDS]\n");
            return 2;
        }
    }
    if (seconds > 0) QTimer::singleShot(static_cast<int>(seconds * 1000), &application, &QApplication::quit);

    QTimer empty;
    std::unique_ptr<Needle> needle;
    if (emptyTimer) {
        empty.setTimerType(Qt::PreciseTimer);
        empty.start(kTickMs);
    } else {
        needle = std::make_unique<Needle>();
        needle->show();
    }
    return application.exec();
}
