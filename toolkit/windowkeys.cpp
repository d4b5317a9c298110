/*
 * Keeps the set of keys now held by watching the events of the whole application, and passes each
 * event on unchanged.
 */
#include "toolkit/windowkeys.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace toolkit {

WindowKeys::WindowKeys(QObject* parent) : QObject(parent) { QCoreApplication::instance()->installEventFilter(this); }

WindowKeys::~WindowKeys() {
    // The application object may already be gone when this one is destroyed.
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

bool WindowKeys::KeyDown(int virtualKey) const { return down_.count(virtualKey) != 0; }

bool WindowKeys::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Letters and digits: Qt's key codes are the classic virtual-key codes.
        if (!key->isAutoRepeat()) {
            // A set makes it harmless to see one press several times, as when it passes from a
            // widget to its parent.
            if (event->type() == QEvent::KeyPress) down_.insert(key->key());
            else down_.erase(key->key());
        }
        break;
    }
    case QEvent::ApplicationDeactivate: down_.clear(); break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace toolkit
