// Kordavo: the consistency instrument for mixer 1.
#include "app/cmdline.h"
#include "app/publishing.h"
#include "app/sessionend.h"
#include "archive/keeper.h"
#include "archive/memoryoutbox.h"
#include "kordavo_u/kordavo_u.h"
#include "monitor/batchevents.h"
#include "monitor/fanout.h"
#include "toolkit/core/folderlock.h"
#include "toolkit/core/inifile.h"
#include "toolkit/core/paths.h"
#include "toolkit/core/wallclock.h"
#include "toolkit/display.h"
#include "toolkit/stopsignals.h"
#include "toolkit/windowkeys.h"
#include "ui/form1.h"

#include <QApplication>
#include <QPointer>

#include <functional>
#include <iostream>
#include <memory>

int main(int argc, char** argv) {
    if (auto code = cmdline::HandleArguments(argc, argv, std::cout, std::cerr)) return *code;
    toolkit::CatchStopSignals();  // one that comes during stage 1 ends the run once the window is up
    const toolkit::FolderLock lock = toolkit::LockForLife(toolkit::FullPath(kordavo_u::kLockName));
    if (lock == toolkit::FolderLock::Busy) return kordavo_u::AlreadyRunning();
    if (!kordavo_u::StartUp(toolkit::DriveRoot())) return kordavo_u::EarlyEnd();
    if (lock == toolkit::FolderLock::Failed)
        kordavo_u::LOGWRITE("WARNING: cannot lock " + toolkit::FullPath(kordavo_u::kLockName).string() +
                            ": a second instrument started here would not be refused");
    const toolkit::TDisplayProbe display;  // open until the application object has its connection
    if (!display.Unreachable().empty()) return kordavo_u::NoDisplay(display.Unreachable());

    // Every batch kept, unless the configuration switched the archive off;
    // published to the plant's broker when the configuration names one and
    // this build publishes (from the archive's outbox, or, with the archive
    // off, from one in memory, which the keeper fills).
    const toolkit::TIniFile ini(kordavo_u::INIFILENAME);
    auto archiveSettings = archive::ReadArchiveSettings(ini);
    std::unique_ptr<archive::TMemoryOutbox> memory;
    const std::unique_ptr<app::TPublishing> publishing = app::StartPublishing(ini, archiveSettings, memory);

    {
        // The instrument takes no command-line options.
        int qtArgc = 1;
        char* qtArgv[] = {argv[0], nullptr};
        QApplication application(qtArgc, qtArgv);
        QApplication::setApplicationName(kordavo_u::kAppTitle);
        QApplication::setQuitOnLastWindowClosed(false);

        toolkit::WindowKeys keys;
        auto form = std::make_unique<ui::TForm1>(keys);
        std::unique_ptr<archive::TKeeper> batches;
        const auto range = [&form] { return form->Rozsah(); };
        // A save that queued messages in the archive's outbox has the publisher look in it.
        std::function<void()> saved;
        if (publishing) saved = [p = publishing.get()] { p->OutboxChanged(); };
        if (archiveSettings)
            batches = std::make_unique<archive::TKeeper>(*archiveSettings, range, toolkit::UtcMsNow, saved);
        else if (memory) batches = std::make_unique<archive::TKeeper>(*memory, range);
        std::vector<monitor::TBatchEvents*> listeners;
        if (batches) listeners.push_back(batches.get());
        if (publishing) listeners.push_back(&publishing->Events());
        monitor::TFanOut fanOut(listeners);
        monitor::SetBatchEvents(listeners.size() > 1 ? &fanOut : listeners.empty() ? nullptr : listeners[0]);
        // The window's destroy handler and the archive's stop, for a run that
        // ends before the event loop does (unless the window is gone).
        const auto destroyWindow = [window = QPointer<ui::TForm1>(form.get()), &batches] {
            if (window) window->FormDestroy(window);
            if (batches) batches->Stop();
        };
        // A lost display ends the run there and then; the window's destroy handler
        // touches no window system, so it runs first.
        toolkit::WhenDisplayLost(
            [destroyWindow](const std::string& display) { return kordavo_u::DisplayLost(display, destroyWindow); });
        // The operator's session ending: the orderly stop runs to its end before the session goes.
        app::WhenSessionEnds([destroyWindow] {
            destroyWindow();
            kordavo_u::FinalStage();
            return 0;
        });
        form->show();
        QApplication::exec();
        monitor::SetBatchEvents(nullptr);
        form.reset();  // FormDestroy
        if (batches) batches->Stop();
    }

    kordavo_u::FinalStage();  // stops the publisher
    kordavo_u::theStatusListener = nullptr;
    return 0;
}
