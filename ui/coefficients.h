// The coefficient table: eight rows of caption, value, up-down control and
// bar gauge, kept in the settings file's section [Consist]. The table owns
// its rows, their loading and their write-back; the window only places it.
#pragma once

#include "toolkit/core/onebased.h"
#include "toolkit/tlabel.h"
#include "toolkit/tupdown.h"
#include "ui/gauges/gauges.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <string>

namespace ui {

inline constexpr int kRows = 8;

class TCoefficientTable {
public:
    // Creates the eight rows on FORM, from x = 525 rightward, each gauge
    // ending at gaugeMax. The rows are FORM's children and go with it.
    TCoefficientTable(QWidget* form, int32_t gaugeMax);
    // The rows' handlers hold on to the table.
    TCoefficientTable(const TCoefficientTable&) = delete;
    TCoefficientTable& operator=(const TCoefficientTable&) = delete;

    // Fills the rows from the settings file.
    void LoadCoefficients();
    // The x just right of the table.
    int32_t RightEdge() const;

    // Handlers of every up-down control; Sender is the up-down.
    void UpDownChanging(QObject* Sender, bool& AllowChange);
    void UpDownMouseUp(QObject* Sender);

    toolkit::OneBased<toolkit::TLabel*, kRows> VOLUMELABEL;
    toolkit::OneBased<toolkit::TLabel*, kRows> LEVELLABEL;
    toolkit::OneBased<toolkit::TUpDown*, kRows> LEVELUPDOWN;
    toolkit::OneBased<gauges::TGauge*, kRows> GAUGE;
};

// A coefficient as stored: a comma or a point as decimal separator, the
// number grammar in full (blanks before, a sign, digits with at most one
// point, an exponent), else 0.
double ReadCoefficient(std::string PS);

// The up-down position of a coefficient: hundredfold, half to even, held to
// the signed 16-bit range.
int16_t PositionOf(double coefficient);

// position ÷ 100 as the shortest text of at most 15 significant digits, with
// SEPARATOR as decimal separator.
QString ValueText(int32_t position, char separator);

}  // namespace ui
