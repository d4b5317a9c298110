#include "ui/form1.h"

#include "app/kordavo_u.h"
#include "dial/dial.h"
#include "toolkit/core/inifile.h"
#include "toolkit/core/osservices.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>

#include <filesystem>

namespace ui {

using namespace kordavo_u;

namespace {

constexpr int kPositionParked = 1024;  // where the hide chord parks the window

bool QuitFileExists() {
    std::error_code ec;
    return std::filesystem::exists(QUITNAME, ec);
}

void DeleteQuitFile() {
    std::error_code ec;
    std::filesystem::remove(QUITNAME, ec);
}

}  // namespace

TForm1::TForm1()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowMinimizeButtonHint),
      Image1(new toolkit::TImage(this, 2, 0, 384, 177)),
      Image2(new toolkit::TImage(this, 0, 0, 205, 177)),
      LabelKonz(new toolkit::TLabel(this, 88, 136, 50, 13)),
      Chart(*Image1, Timer1) {
    setWindowTitle("Consistency");
    QFont font("MS Sans Serif");
    font.setPixelSize(11);
    setFont(font);
    setFixedSize(DESIGNWIDTH, DESIGNHEIGHT);
    move(350, 383);

    Image2->hide();
    LabelKonz->SetColor(toolkit::clWhite);
    LabelKonz->SetCaption("LabelKonz");
    LabelKonz->hide();

    FormCreate(this);
}

TForm1::~TForm1() { FormDestroy(this); }

void TForm1::FormCreate(QObject* /*Sender*/) {
    if (QuitFileExists()) {
        LOGWRITE("WARNING: stale quit file found, deleting it...");
        DeleteQuitFile();
    }

    {
        const toolkit::TIniFile ini(INIFILENAME);
        move(ini.ReadInteger("Position", "Left", 100), ini.ReadInteger("Position", "Top", 100));
        ROZSAH = ini.ReadInteger("S_Consistency", "Range", DEFAULTRANGE);
    }
    if (ROZSAH <= 0) {
        // The scale cannot be divided and a gauge cannot end below its start.
        LOGWRITE("WARNING: [S_Consistency] Range " + std::to_string(ROZSAH) +
                 " is not above 0, the dial uses " + std::to_string(DEFAULTRANGE));
        ROZSAH = DEFAULTRANGE;
    }

    Chart.K_MOVETO(0, 0);
    Timer1.Tag = 0;
    STUPNICE(ROZSAH);

    quit_timer = new toolkit::TTimer(this, 1000);
    quit_timer->SetOnTimer([this](QObject* sender) { on_quit_timer(sender); });
}

void TForm1::STUPNICE(int32_t ROZ) { dial::STUPNICE(*Image2, ROZ); }

void TForm1::RUKA(double UDAJ) { dial::RUKA(*Image2, *LabelKonz, ROZSAH, UDAJ); }

void TForm1::on_quit_timer(QObject* /*Sender*/) {
    if (!QuitFileExists()) return;
    LOGWRITE("INFO: quit file found, exiting...");
    DeleteQuitFile();
    close();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Closing the main window ends the run, shown or hidden.
    event->accept();
    QCoreApplication::quit();
}

void TForm1::FormDestroy(QObject* /*Sender*/) {
    LOGWRITE("Destroy");
    Timer1.SetEnabled(false);
    Timer2.SetEnabled(false);
    toolkit::Os().Sleep(200);
    if (x() < kPositionParked) {
        toolkit::TIniFile ini(INIFILENAME);
        ini.WriteInteger("Position", "Left", x());
        ini.WriteInteger("Position", "Top", y());
        SAVEINI(ini);
    }
    if (!WRITESTATUS(3)) LOGWRITE("# unwritten status");
}

}  // namespace ui
