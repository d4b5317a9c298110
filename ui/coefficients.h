// The coefficient table: eight rows of caption, value, up-down control and
// bar gauge, kept in the settings file's section [Consist].
#pragma once

#include "toolkit/core/onebased.h"
#include "toolkit/tlabel.h"
#include "toolkit/tupdown.h"
#include "ui/gauges/gauges.h"

#include <QString>

#include <cstdint>
#include <string>

namespace ui {

inline constexpr int ROWS = 8;

extern toolkit::OneBased<toolkit::TLabel*, ROWS> VOLUMELABEL;
extern toolkit::OneBased<toolkit::TLabel*, ROWS> LEVELLABEL;
extern toolkit::OneBased<toolkit::TUpDown*, ROWS> LEVELUPDOWN;
extern toolkit::OneBased<gauges::TGauge*, ROWS> GAUGE;

// A coefficient as stored: a comma or a point as decimal separator, the
// number grammar in full (blanks before, a sign, digits with at most one
// point, an exponent), else 0.
double READCOEFFICIENT(std::string PS);

// The up-down position of a coefficient: hundredfold, half to even, held to
// the signed 16-bit range.
int16_t POSITIONOF(double coefficient);

// POSITION ÷ 100 as the shortest text of at most 15 significant digits, with
// SEPARATOR as decimal separator.
QString VALUETEXT(int32_t position, char separator);

}  // namespace ui
