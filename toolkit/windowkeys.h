// The key state of the application's own windows: an event filter that
// follows key presses and releases delivered to them. Whatever is held when
// the application loses the keyboard counts as released, so a key let go
// elsewhere is not stuck down.
#pragma once

#include "toolkit/core/keystate.h"

#include <QObject>

#include <set>

namespace toolkit {

class WindowKeys : public QObject, public KeyState {
public:
    explicit WindowKeys(QObject* parent = nullptr);
    ~WindowKeys() override;
    bool KeyDown(int virtualKey) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::set<int> down_;
};

}  // namespace toolkit
