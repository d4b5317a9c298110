#include "ui/form1.h"

#include "app/kordavo_u.h"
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
                           Qt::WindowMinimizeButtonHint) {
    setWindowTitle("Consistency");
    QFont font("MS Sans Serif");
    font.setPixelSize(11);
    setFont(font);
    setFixedSize(DESIGNWIDTH, DESIGNHEIGHT);
    move(350, 383);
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
        ROZSAH = ini.ReadInteger("S_Consistency", "Range", 100);
    }

    quit_timer = new toolkit::TTimer(this, 1000);
    quit_timer->SetOnTimer([this](QObject* sender) { on_quit_timer(sender); });
}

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
