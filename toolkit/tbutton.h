// A push button: caption, enabled state, tag and a click handler.
#pragma once

#include <QLabel>
#include <QPushButton>

#include <functional>

namespace toolkit {

class TButton : public QPushButton {
public:
    using Handler = std::function<void(QObject* sender)>;

    TButton(QWidget* parent, int left, int top, int width, int height, const QString& caption);

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    void SetOnClick(Handler handler) { onClick_ = std::move(handler); }

    int Tag = 0;

private:
    Handler onClick_;
};

// A caption on the window's surface.
class TStaticText : public QLabel {
public:
    TStaticText(QWidget* parent, int left, int top, int width, int height, const QString& caption);
};

}  // namespace toolkit
