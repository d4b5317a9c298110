// view: the history window.
#include "tools/batches/historywindow.h"
#include "tools/batches/pictures.h"

#include "toolkit/display.h"

#include <QApplication>

namespace batches {

namespace {

// An option that was not given becomes an empty text.
QString Text(const Args& args, const TOption& option) {
    return QString::fromStdString(args.Value(option.name).value_or(""));
}

}  // namespace

int View(const Args& args, std::ostream& /*out*/, const OpenSource& open) {
    FilterOf(args);  // a malformed WHEN is bad usage before any window
    auto store = open();
    const toolkit::TDisplayProbe display;  // open until the application object has its connection
    if (!display.Unreachable().empty()) throw TFault("cannot open the display " + display.Unreachable());
    static int argc = 1;
    static char name[] = "kordavo-batches";
    static char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    THistoryWindow window(std::move(store),
                          {Text(args, kSinceOption), Text(args, kUntilOption), Text(args, kRecipeOption),
                           Text(args, kOrderOption), Text(args, kClientOption)});
    window.show();
    return application.exec();
}

}  // namespace batches
