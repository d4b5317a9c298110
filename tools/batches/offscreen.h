// Qt's widgets off screen, for the commands that draw to a file: the
// pictures' charts are widgets, and widgets want an application.
#pragma once

#include <QApplication>

#include <memory>

namespace batches {

class TOffscreen {
public:
    // An application on Qt's offscreen platform, unless the program has one.
    TOffscreen();
    ~TOffscreen();
    TOffscreen(const TOffscreen&) = delete;
    TOffscreen& operator=(const TOffscreen&) = delete;

private:
    std::unique_ptr<QApplication> application_;
};

}  // namespace batches
