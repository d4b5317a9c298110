/*
 * Shows a table of coefficients kept in the settings file and lets the user change them. Within
 * the table a coefficient is the up-down's position, a whole number of hundredths: ReadCoefficient
 * and PositionOf lead from the file's text to it, and ValueText leads back. Label and gauge follow
 * the position. While it changes only the display is updated; the mouse-up handler also writes the
 * rows to the file, taking the text from the labels.
 */
#include "ui/coefficients.h"

#include "kordavo_u/kordavo_u.h"
#include "toolkit/core/inifile.h"
#include "toolkit/core/osservices.h"
#include "toolkit/core/rounding.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <string_view>

namespace ui {

namespace {

constexpr int kLabelHeight = 17;  // a new label's height
constexpr char kSection[] = "Consist";

// isdigit is undefined for negative values, which a plain char can have outside ASCII.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The whole of TEXT is [blanks][sign]digits[.digits][E[sign]digits], at least one digit.
bool IsNumber(const std::string& text) {
    size_t i = 0, n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    int digits = 0;
    bool point = false;
    for (; i < n && (IsDigit(text[i]) || (text[i] == '.' && !point)); ++i) {
        if (text[i] == '.') point = true;
        else ++digits;
    }
    // Digits on either side of the point are enough: "5." and ".5" pass, "." and "+" do not.
    if (digits == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        int exponent = 0;
        for (; i < n && IsDigit(text[i]); ++i) ++exponent;
        if (exponent == 0) return false;
    }
    // Anything left over refuses the text, even a trailing blank.
    return i == n;
}

// Whether NUMBER (the grammar above, sign taken off, beyond a double's range)
// is too large rather than too small: whether its first significant digit,
// moved by the exponent, stands at the units or above.
bool TooLarge(std::string_view number) {
    // min turns npos into the length, so a missing exponent or point counts as standing at the
    // end.
    const size_t e = std::min(number.find_first_of("eE"), number.size());
    const std::string_view mantissa = number.substr(0, e);
    const size_t point = std::min(mantissa.find('.'), mantissa.size());
    // There is such a digit, because a number made of zeros alone is never out of range. In
    // "123.4" first is 0 and point 3, so the place is 2, the hundreds; in "0.05" first is 3 and
    // point 1, so it is -2, the hundredths.
    const size_t first = mantissa.find_first_of("123456789");
    // The place of the first significant digit: 0 the units, 1 the tens, -1 the tenths.
    const int64_t place =
        first < point ? static_cast<int64_t>(point - first) - 1 : -static_cast<int64_t>(first - point);
    int64_t exponent = 0;
    if (e < number.size()) {
        const char* begin = number.data() + e + 1;
        const char* end = number.data() + number.size();
        const bool negative = *begin == '-';
        // The sign is taken off by hand because from_chars refuses a plus. The grammar ensures
        // that a digit follows.
        if (*begin == '+' || negative) ++begin;
        // More digits than 64 bits hold: far beyond either end.
        if (std::from_chars(begin, end, exponent).ec != std::errc()) exponent = INT64_MAX / 2;
        // Half of INT64_MAX leaves room to negate and to add the place without overflow.
        if (negative) exponent = -exponent;
    }
    // "1e400" gives 0 + 400, too large; "0.001e-400" gives -3 - 400, too small.
    return place + exponent >= 0;
}

}  // namespace

// Accepts a decimal comma as well as a point, so "0,25" reads as 0.25. Text that is no number, an
// empty one included, gives 0. The text is passed by value because the commas are replaced in it.
double ReadCoefficient(std::string PS) {
    std::replace(PS.begin(), PS.end(), ',', '.');
    if (!IsNumber(PS)) return 0;
    // IsNumber has found a digit, so there is a character other than a blank.
    size_t first = PS.find_first_not_of(" \t");
    const char* begin = PS.data() + first;
    if (*begin == '+') ++begin;
    double PO = 0;
    auto [end, ec] = std::from_chars(begin, PS.data() + PS.size(), PO);
    if (ec == std::errc::result_out_of_range) {
        // Too large for a double: as far out as a double goes, with its sign;
        // too small: 0.
        const bool negative = *begin == '-';
        // TooLarge expects the number without its sign. "-1e400" thus becomes -1e308, and
        // "-1e-400" becomes 0.
        if (!TooLarge(std::string_view(begin, PS.data() + PS.size()).substr(negative ? 1 : 0))) return 0;
        return negative ? -1e308 : 1e308;
    }
    return ec == std::errc() ? PO : 0;
}

// 1.25 becomes 125. The clamp comes before the cast, which is undefined for values an int16_t
// cannot hold: 400 would be 40000 and becomes 32767, shown as 327.67.
int16_t PositionOf(double coefficient) {
    const double hundredfold = toolkit::Nearest(coefficient * 100);
    return static_cast<int16_t>(std::clamp(hundredfold, -32768.0, 32767.0));
}

QString ValueText(int32_t position, char separator) {
    char text[40];
    // Fifteen significant digits hide the binary remainder of the division, and the general form
    // drops trailing zeros: 125 gives "1.25", 50 gives "0.5", 100 gives "1".
    auto [end, ec] = std::to_chars(text, text + sizeof text, position / 100.0, std::chars_format::general, 15);
    QString value = QString::fromLatin1(text, ec == std::errc() ? static_cast<qsizetype>(end - text) : 0);
    value.replace('.', QChar::fromLatin1(separator));
    return value;
}

// Builds the rows from left to right, placing each control by the geometry of the one before it,
// so a changed width moves all that follows. Rows count from 1, like the numbers in the settings
// keys.
TCoefficientTable::TCoefficientTable(QWidget* form, int32_t gaugeMax) {
    for (int i = 1; i <= kRows; ++i) {
        // Row 1 stands at 40 and row 2 at 57, one label height below.
        const int top = (i - 1) * kLabelHeight + 40;
        VOLUMELABEL[i] = new toolkit::TLabel(form, 525, top, 30, kLabelHeight);
        VOLUMELABEL[i]->SetAutoSize(false);
        LEVELLABEL[i] = new toolkit::TLabel(form, VOLUMELABEL[i]->x() + VOLUMELABEL[i]->width() + 5,
                                            VOLUMELABEL[i]->y(), 30, VOLUMELABEL[i]->height());
        LEVELLABEL[i]->SetAutoSize(false);
        LEVELUPDOWN[i] =
            new toolkit::TUpDown(form, LEVELLABEL[i]->x() + LEVELLABEL[i]->width() + 5, LEVELLABEL[i]->y() - 1,
                                 2 * LEVELLABEL[i]->height(), LEVELLABEL[i]->height());
        // The handlers serve all rows and find the label and gauge of the sender by this number.
        LEVELUPDOWN[i]->Tag = i;
        // Both handlers keep this, so the table must stay alive and at its address as long as the
        // up-downs can call them.
        LEVELUPDOWN[i]->SetOnChanging([this](QObject* s, bool& allow) { UpDownChanging(s, allow); });
        LEVELUPDOWN[i]->SetOnMouseUp([this](QObject* s) { UpDownMouseUp(s); });
        GAUGE[i] = new gauges::TGauge(form);
        GAUGE[i]->SetGaugeKind(gauges::TGaugeKind::gkHorizontalBar);
        GAUGE[i]->setGeometry(LEVELUPDOWN[i]->x() + LEVELUPDOWN[i]->width() + 5, LEVELUPDOWN[i]->y() + 6, 100, 5);
        GAUGE[i]->SetMaxValue(gaugeMax);
        GAUGE[i]->SetShowText(false);
    }
}

// All rows are laid out with the same widths, so the last one stands for the table; the 5 is the
// gap used between controls.
int32_t TCoefficientTable::RightEdge() const { return GAUGE[kRows]->x() + GAUGE[kRows]->width() + 5; }

void TCoefficientTable::LoadCoefficients() {
    const toolkit::TIniFile settings(kordavo_u::SETTINGSFILENAME);
    for (int i = 1; i <= kRows; ++i)
        VOLUMELABEL[i]->SetCaption(QString::fromStdString(settings.ReadString(kSection, "V" + std::to_string(i), "")));
    const char separator = toolkit::Os().DecimalSeparator();
    for (int i = 1; i <= kRows; ++i) {
        const double PO = ReadCoefficient(settings.ReadString(kSection, "R" + std::to_string(i), ""));
        // Label and gauge are filled from the position read back, not from PO, so they show the
        // rounded and limited value that the up-down holds.
        LEVELUPDOWN[i]->SetPosition(PositionOf(PO));
        GAUGE[i]->SetProgress(LEVELUPDOWN[i]->Position());
        LEVELLABEL[i]->SetCaption(ValueText(LEVELUPDOWN[i]->Position(), separator));
    }
}

// Leaves the allow flag untouched, so it vetoes no change. The cast relies on the handler being
// attached to up-downs only.
void TCoefficientTable::UpDownChanging(QObject* Sender, bool& /*AllowChange*/) {
    const auto* updown = static_cast<toolkit::TUpDown*>(Sender);
    LEVELLABEL[updown->Tag]->SetCaption(ValueText(updown->Position(), toolkit::Os().DecimalSeparator()));
    GAUGE[updown->Tag]->SetProgress(updown->Position());
}

void TCoefficientTable::UpDownMouseUp(QObject* Sender) {
    const auto* updown = static_cast<toolkit::TUpDown*>(Sender);
    // Has to come before the loop below, which saves the captions: an outdated label would be
    // written to the file.
    LEVELLABEL[updown->Tag]->SetCaption(ValueText(updown->Position(), toolkit::Os().DecimalSeparator()));
    toolkit::TIniFile settings(kordavo_u::SETTINGSFILENAME);
    // Writes every row, not only the changed one. The captions carry the system's decimal
    // separator, and ReadCoefficient turns a comma back into a point at the next load.
    for (int i = 1; i <= kRows; ++i)
        settings.WriteString(kSection, "R" + std::to_string(i), LEVELLABEL[i]->Caption().toStdString());
    kordavo_u::SaveIni(settings);
    GAUGE[updown->Tag]->SetProgress(updown->Position());
}

}  // namespace ui
