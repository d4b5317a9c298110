/*
 * Builds the window, passes its timer ticks on and saves its state when it goes. The constructor
 * makes the controls and connects their handlers, then FormCreate reads the settings, settles the
 * dial's range in ROZSAH and makes the coefficient table and the quit timer. Timer1's ticks go to
 * the monitor's cycle, which acts back on the window through RUKA and SetCaption. A quit file or a
 * stop signal leads to close, closeEvent ends the event loop, and the destructor calls FormDestroy
 * to write position and settings.
 */
#include "ui/form1.h"

#include "dial/dial.h"
#include "kordavo_u/kordavo_u.h"
#include "toolkit/core/inifile.h"
#include "toolkit/core/osservices.h"
#include "toolkit/stopsignals.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>

#include <algorithm>
#include <filesystem>

namespace ui {

using namespace kordavo_u;

int32_t MAXWIDTHFORM1 = 0;

namespace {

// A check that fails counts as no file: with an error code given, exists returns false instead of
// throwing out of the timer's handler.
bool QuitFileExists() {
    std::error_code ec;
    return std::filesystem::exists(kQuitName, ec);
}

void DeleteQuitFile() {
    std::error_code ec;
    std::filesystem::remove(kQuitName, ec);
}

// The sliders start at 10 and have no handler yet, so setting them here does not reach
// TrackBar1Change. The tag, 1 to 7, gives each its own number, as they share that handler.
toolkit::TTrackBar* Slider(QWidget* form, Qt::Orientation o, int left, int top, int width, int height, int max,
                           int lineSize, int tag) {
    auto* bar = new toolkit::TTrackBar(form, o, left, top, width, height);
    bar->SetMax(max);
    bar->SetPosition(10);
    bar->SetPageSize(10);
    bar->SetFrequency(10);
    bar->SetLineSize(lineSize);
    bar->Tag = tag;
    return bar;
}

}  // namespace

// Members are built in the header's order, not this list's, so Image1 and Timer1 exist before
// chart_ takes them. The flags ask for a title and a minimise button, but for no close button.
TForm1::TForm1(const toolkit::KeyState& keys)
    : QWidget(nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowMinimizeButtonHint),
      Image1(new toolkit::TImage(this, 2, 0, 384, 177)),
      Image2(new toolkit::TImage(this, 0, 0, 205, 177)),
      LabelKonz(new toolkit::TLabel(this, 88, 136, 50, 13)),
      Measure(new toolkit::TButton(this, 0, 180, 57, 17, "Measure")),
      Graph(new toolkit::TButton(this, 142, 180, 57, 17, "Graph")),
      Level(new toolkit::TButton(this, 344, 180, 41, 17, "Level")),
      TrackBar1(Slider(this, Qt::Vertical, 392, 56, 17, 121, 100, 1, 1)),
      TrackBar2(Slider(this, Qt::Vertical, 416, 56, 17, 121, 100, 2, 2)),
      TrackBar3(Slider(this, Qt::Vertical, 440, 56, 17, 121, 100, 2, 3)),
      TrackBar4(Slider(this, Qt::Vertical, 464, 56, 17, 121, 100, 2, 4)),
      TrackBar5(Slider(this, Qt::Vertical, 488, 56, 17, 121, 100, 2, 5)),
      TrackBar6(Slider(this, Qt::Horizontal, 392, 2, 121, 17, 90, 1, 6)),
      TrackBar7(Slider(this, Qt::Horizontal, 392, 18, 121, 17, 90, 1, 7)),
      StaticText1(new toolkit::TStaticText(this, 395, 43, 17, 17, "S1")),
      StaticText2(new toolkit::TStaticText(this, 419, 43, 17, 17, "S2")),
      StaticText3(new toolkit::TStaticText(this, 444, 43, 17, 17, "S3")),
      StaticText4(new toolkit::TStaticText(this, 467, 43, 17, 17, "S4")),
      StaticText5(new toolkit::TStaticText(this, 490, 43, 17, 17, "S5")),
      chart_(*Image1, Timer1),
      keys_(keys) {
    setWindowTitle("Consistency");
    QFont font("MS Sans Serif");
    font.setPixelSize(11);
    setFont(font);
    SetClientWidth(kDesignWidth);
    move(350, 383);

    Image2->hide();
    LabelKonz->SetColor(toolkit::clWhite);
    LabelKonz->SetCaption("LabelKonz");
    LabelKonz->hide();
    Measure->setEnabled(false);

    // Each call puts its second control right after its first, so the calls build one chain and
    // must keep this order; Graph and Level come between TrackBar1 and TrackBar2.
    setTabOrder(Measure, TrackBar1);
    setTabOrder(TrackBar1, Graph);
    setTabOrder(Graph, Level);
    setTabOrder(Level, TrackBar2);
    setTabOrder(TrackBar2, TrackBar3);
    setTabOrder(TrackBar3, TrackBar4);
    setTabOrder(TrackBar4, TrackBar5);
    setTabOrder(TrackBar5, TrackBar6);
    setTabOrder(TrackBar6, TrackBar7);

    Measure->SetOnClick([this](QObject* s) { MeasureClick(s); });
    Graph->SetOnClick([this](QObject* s) { GraphClick(s); });
    Level->SetOnClick([this](QObject* s) { LevelClick(s); });
    for (toolkit::TTrackBar* bar : {TrackBar1, TrackBar2, TrackBar3, TrackBar4, TrackBar5, TrackBar6, TrackBar7})
        bar->SetOnChange([this](QObject* s) { TrackBar1Change(s); });
    Timer1.SetOnTimer([this](QObject* s) { Timer1Timer(s); });
    Timer2.SetOnTimer([this](QObject* s) { Timer2Timer(s); });

    // Has to run before the restarts below: quit_timer is null until FormCreate makes it.
    FormCreate(this);
    // The measurement tick, the hide chord and the quit poll count from one
    // instant, in that order: the chord's and the quit file's polls then
    // fall in a tick's wake, after the tick, instead of waking the thread
    // themselves.
    Timer1.Restart();
    Timer2.Restart();
    quit_timer->Restart();
}

TForm1::~TForm1() { FormDestroy(this); }

std::array<toolkit::TTrackBar*, 5> TForm1::ThresholdBars() const {
    return {TrackBar1, TrackBar2, TrackBar3, TrackBar4, TrackBar5};
}

void TForm1::SetClientWidth(int width) { setFixedSize(width, kHeight); }

void TForm1::FormCreate(QObject* /*Sender*/) {
    // A file left from before would otherwise close the new window at its first quit poll, a
    // second after the start.
    if (QuitFileExists()) {
        LOGWRITE("WARNING: stale quit file found, deleting it...");
        DeleteQuitFile();
    }

    // Qt paints every widget double-buffered.

    {
        const toolkit::TIniFile ini(INIFILENAME);
        move(ini.ReadInteger("Position", "Left", 100), ini.ReadInteger("Position", "Top", 100));
        ROZSAH = ini.ReadInteger("S_Consistency", "Range", kDefaultRange);
    }
    // The gauges end at the configured range; a gauge cannot end below its start.
    gaugeMax_ = std::max(ROZSAH, 0);
    // A range the scale cannot be divided for, or one that needs more
    // divisions than could ever be drawn, gives way to the default.
    std::string why;
    // The sign is tested first, so Divisions is asked only about a range above 0. With Range = 0
    // the dial falls back to 100 while the gauges keep 0, because gaugeMax_ was taken before the
    // fallback.
    if (ROZSAH <= 0) why = "is not above 0";
    else if (const int32_t S = dial::Divisions(ROZSAH); S > dial::kMaxDivisions)
        why = "needs " + std::to_string(S) + " scale divisions, more than " + std::to_string(dial::kMaxDivisions);
    if (!why.empty()) {
        LOGWRITE("WARNING: [S_Consistency] Range " + std::to_string(ROZSAH) + " " + why + ", the dial uses " +
                 std::to_string(kDefaultRange));
        ROZSAH = kDefaultRange;
    }

    chart_.K_MOVETO(0, 0);
    chart_.ResetPosition();
    ShowDial();

    RestoreSliders();

    coefficients_ = std::make_unique<TCoefficientTable>(this, gaugeMax_);
    MAXWIDTHFORM1 = coefficients_->RightEdge();
    coefficients_->LoadCoefficients();

    quit_timer = new toolkit::TTimer(this, 1000);
    quit_timer->SetOnTimer([this](QObject* sender) { on_quit_timer(sender); });
    new toolkit::TStopSignals(this, [this](const char* name) { on_stop_signal(name); });
}

void TForm1::STUPNICE(int32_t ROZ) { dial::STUPNICE(*Image2, ROZ); }

void TForm1::RUKA(double UDAJ) { dial::RUKA(*Image2, *LabelKonz, ROZSAH, UDAJ); }

void TForm1::SetCaption(const std::string& caption) {
    setWindowTitle(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
}

void TForm1::Timer1Timer(QObject* /*Sender*/) { monitor::Timer1Timer(*this); }

void TForm1::on_quit_timer(QObject* /*Sender*/) {
    if (!QuitFileExists()) return;
    LOGWRITE("INFO: quit file found, exiting...");
    // Deleted before closing, so that the next start does not find it and report it as stale.
    DeleteQuitFile();
    close();
}

void TForm1::on_stop_signal(const char* signalName) {
    LOGWRITE(std::string("INFO: signal ") + signalName + " received, exiting...");
    close();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Closing the main window ends the run, shown or hidden.
    event->accept();
    // This only asks the event loop to return; the settings are written later, when the window is
    // destroyed.
    QCoreApplication::quit();
}

void TForm1::FormDestroy(QObject* /*Sender*/) {
    LOGWRITE("Destroy");
    Timer1.SetEnabled(false);
    Timer2.SetEnabled(false);
    toolkit::Os().Sleep(200);
    // A parked window keeps its last saved place: at x = 350 position and settings are written, at
    // 1024 or beyond neither is, so the next start does not open at the parking place. The status
    // below is written either way.
    if (x() < kParked) {
        toolkit::TIniFile ini(INIFILENAME);
        ini.WriteInteger("Position", "Left", x());
        ini.WriteInteger("Position", "Top", y());
        SaveIni(ini);
    }
    if (!WRITESTATUS(3)) LOGWRITE("# unwritten status");
}

}  // namespace ui
