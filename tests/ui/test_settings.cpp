// The settings panel: threshold and time sliders, the coefficient table.
#include "tests/ui/formfixture.h"

#include "ui/coefficients.h"

using namespace kordavo_u;
namespace fs = std::filesystem;

namespace {

// A restored level is first held within the slider's range and then set as a position. If that
// differs from the designed 10, the change handler runs, writes the held value back to SKONZ and
// sets START; otherwise nothing happens.
TEST_F(Form1, SlidersRestoreFromTheSettings) {
    struct Case {
        const char* name;
        int32_t s1, s2, s3, time1;
        int pos1, pos2, pos3, pos6;
        int32_t level1, level2;
        bool moved;  // a change handler ran
    };
    // Threshold bars stand at 100 minus the level, so S2 150 is held at 100 and gives position 0,
    // while TrackBar6 takes its seconds directly. In the last row, 100 minus the smallest int32
    // would not fit an int32, so the limits have to be applied before the subtraction.
    const Case cases[] = {
        {"designed positions: no handler", 90, 90, 90, 10, 10, 10, 10, 10, 90, 90, false},
        {"S1 30: position 70", 30, 90, 90, 10, 70, 10, 10, 10, 30, 90, true},
        {"S2 150 is held at 100", 90, 150, 90, 10, 10, 0, 10, 10, 90, 100, true},
        {"S2 -5 is held at 0", 90, -5, 90, 10, 10, 100, 10, 10, 90, 0, true},
        {"TimeControl1 120 is held at 90", 90, 90, 90, 120, 10, 10, 10, 90, 90, 90, true},
        {"extremes do not overflow", -2147483647 - 1, 2147483647, 90, -2147483647 - 1, 100, 0, 10, 0, 0, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SKONZ and theCycle are globals that outlive the window, so each case has to start from a
        // reset state.
        testsupport::ResetRunState();
        SKONZ[1] = c.s1;
        SKONZ[2] = c.s2;
        SKONZ[3] = c.s3;
        TIMECONTROL1 = c.time1;
        auto form = MakeForm();
        EXPECT_EQ(form->TrackBar1->Position(), c.pos1);
        EXPECT_EQ(form->TrackBar2->Position(), c.pos2);
        EXPECT_EQ(form->TrackBar3->Position(), c.pos3);
        EXPECT_EQ(form->TrackBar6->Position(), c.pos6);
        EXPECT_EQ(SKONZ[1], c.level1);
        EXPECT_EQ(SKONZ[2], c.level2);
        EXPECT_EQ(SKONZ[3], c.s3);
        // Restoring shares the handler with a move by hand, so START tells whether any bar really
        // moved.
        EXPECT_EQ(monitor::theCycle.START, c.moved);

        // Graph brings up the chart view first; then the first click on Level opens the panel and
        // the second one saves.
        QTest::mouseClick(form->Graph, Qt::LeftButton);
        QTest::mouseClick(form->Level, Qt::LeftButton);
        QTest::mouseClick(form->Level, Qt::LeftButton);  // "Save"
        const auto ini = Config();
        // The held value is what gets saved: S2 150 comes back from the file as 100, S2 -5 as 0.
        EXPECT_EQ(ini.ReadInteger("S_Consistency", "S1", -1), 100 - c.pos1);
        EXPECT_EQ(ini.ReadInteger("S_Consistency", "S2", -1), 100 - c.pos2);
        EXPECT_EQ(ini.ReadInteger("S_Consistency", "TimeControl1", -1), c.pos6);
    }
}

// Level 0 puts the threshold bars at 100 and time 0 puts the time bars at 0. None of these is the
// designed 10, so every slider moves and runs its handler.
TEST_F(Form1, AllDefaultsRunEverySliderHandlerInOrder) {
    for (int n = 1; n <= 5; ++n) SKONZ[n] = 0;
    TIMECONTROL1 = TIMECONTROL2 = 0;
    auto form = MakeForm();
    for (auto* bar : form->ThresholdBars()) EXPECT_EQ(bar->Position(), 100);
    EXPECT_TRUE(monitor::theCycle.START);
    // The last slider that moved, TrackBar7, left its blue mark at 0 s alone.
    const auto& chart = form->Image1->Canvas;
    // Counts the blue pixels in column 15, where 0 s lies, and the red ones over the whole area. A
    // single red pixel would mean that a threshold line drawn by an earlier handler had survived
    // the last redraw.
    int blue = 0, red = 0;
    for (int y = 0; y < 160; ++y) {
        blue += chart.Pixel(15, y) == toolkit::clBlue;
        for (int x = 0; x < 384; ++x) red += chart.Pixel(x, y) == toolkit::clRed;
    }
    EXPECT_GT(blue, 60);
    EXPECT_EQ(red, 0);
    EXPECT_EQ(form->Timer1.Tag, 0);
}

// Tag and START are first given values a restart must change, so the checks cannot pass on
// leftovers.
TEST_F(Form1, MovingASliderRedrawsTheChartAndRestartsIt) {
    auto form = MakeForm();
    form->Timer1.Tag = 120;
    monitor::theCycle.START = false;
    form->TrackBar2->SetPosition(65);  // level 35
    EXPECT_EQ(SKONZ[2], 35);
    EXPECT_TRUE(monitor::theCycle.START);
    EXPECT_EQ(form->Timer1.Tag, 0);
    int red = 0;
    // Level 35 is drawn in row 177 - 35 - 12 = 130; a higher level lies in a smaller row.
    for (int x = 0; x < 384; ++x) red += form->Image1->Canvas.Pixel(x, 177 - 35 - 12) == toolkit::clRed;
    EXPECT_GT(red, 100);
    monitor::theCycle.START = false;
    form->TrackBar2->SetPosition(65);  // where it is: no handler
    EXPECT_FALSE(monitor::theCycle.START);
    // One key press takes the bar from 65 to 63, which raises the level from 35 to 37.
    QTest::keyClick(form->TrackBar2, Qt::Key_Up);  // the thumb up: the level rises
    EXPECT_EQ(SKONZ[2], 37);
}

// Rows are 17 pixels apart, from t = 40 for row 1 to t = 159 for row 8. Within a row the up-down
// sits one pixel higher and the gauge five lower. Tag holds the row number, counted from 1 like
// the arrays.
TEST_F(Form1, CoefficientTableLayout) {
    auto form = MakeForm();
    ui::TCoefficientTable& table = form->Coefficients();
    for (int i = 1; i <= 8; ++i) {
        const int t = 40 + (i - 1) * 17;
        EXPECT_EQ(table.VOLUMELABEL[i]->geometry(), QRect(525, t, 30, 17));
        EXPECT_EQ(table.LEVELLABEL[i]->geometry(), QRect(560, t, 30, 17));
        EXPECT_EQ(table.LEVELUPDOWN[i]->geometry(), QRect(595, t - 1, 34, 17));
        EXPECT_EQ(table.GAUGE[i]->geometry(), QRect(634, t + 5, 100, 5));
        EXPECT_EQ(table.LEVELUPDOWN[i]->Tag, i);
        EXPECT_EQ(table.GAUGE[i]->MaxValue(), 100);
        EXPECT_FALSE(table.GAUGE[i]->ShowText());
    }
    EXPECT_EQ(ui::MAXWIDTHFORM1, 739);
}

TEST_F(Form1, CoefficientsLoadStepAndSave) {
    testsupport::WriteFile(work / "settings.ini",
                           "[Other]\r\nkeep=me\r\n"
                           "[Consist]\r\nV1=Sand\r\nV2=Gravel and more\r\n"
                           "R1=0,35\r\nR2=35\r\nR3=-0.2\r\nR4=abc\r\nR5=0.125\r\nR6=0.375\r\nR7=\r\nR8=1,000,5\r\n");
    fake.decimalSeparator = ',';
    auto form = MakeForm();
    ui::TCoefficientTable& table = form->Coefficients();
    const char* shown[] = {"0,35", "35", "-0,2", "0", "0,12", "0,38", "0", "0"};
    // A position is the coefficient times 100, with halves rounded to the even neighbour: 0.125
    // gives 12.5 and so 12, 0.375 gives 37.5 and so 38. Text that is no number, such as "abc" or
    // "1,000,5", counts as 0.
    const int positions[] = {35, 3500, -20, 0, 12, 38, 0, 0};
    // The gauges hold the position within 0 to 100, so 3500 shows as 100 and -20 as 0.
    const int progress[] = {35, 100, 0, 0, 12, 38, 0, 0};
    for (int i = 1; i <= 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table.LEVELLABEL[i]->Caption().toStdString(), shown[i - 1]);
        EXPECT_EQ(table.LEVELUPDOWN[i]->Position(), positions[i - 1]);
        EXPECT_EQ(table.GAUGE[i]->Progress(), progress[i - 1]);
    }
    EXPECT_EQ(table.VOLUMELABEL[1]->Caption(), "Sand");
    EXPECT_EQ(table.VOLUMELABEL[2]->width(), 30);  // a long caption is cut, not widened

    // A loaded position may lie outside 0 to 100, and a step applies just the limit it heads for.
    // Down from 3500 gives 3499, but up from there is cut to 100; likewise -20 goes up to -19, and
    // down from there it lands on 0.
    table.LEVELUPDOWN[2]->Step(-1);
    EXPECT_EQ(table.LEVELUPDOWN[2]->Position(), 3499);
    EXPECT_EQ(table.LEVELLABEL[2]->Caption(), "34,99");
    table.LEVELUPDOWN[2]->Step(+1);
    EXPECT_EQ(table.LEVELUPDOWN[2]->Position(), 100);
    EXPECT_EQ(table.LEVELLABEL[2]->Caption(), "1");
    table.LEVELUPDOWN[3]->Step(+1);
    EXPECT_EQ(table.LEVELUPDOWN[3]->Position(), -19);
    table.LEVELUPDOWN[3]->Step(-1);
    EXPECT_EQ(table.LEVELUPDOWN[3]->Position(), 0);
    // Steps change the controls alone; the file waits for the release of a mouse button.
    EXPECT_EQ(testsupport::ReadFile(work / "settings.ini").find("R2=1\r\n"), std::string::npos);  // not yet

    // A click on row 1's increase button: one step, then the release writes all eight.
    QTest::mouseClick(table.LEVELUPDOWN[1]->Up(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(table.LEVELLABEL[1]->Caption(), "0,36");
    const toolkit::TIniFile saved(work / "settings.ini");
    // What is written is the rounded position, not the text once read: 0.125 becomes "0,12", "abc"
    // becomes "0", and R2 and R3 carry the results of the steps above.
    const char* written[] = {"0,36", "1", "0", "0", "0,12", "0,38", "0", "0"};
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(saved.ReadString("Consist", "R" + std::to_string(i), "-"), written[i - 1]) << i;
    EXPECT_EQ(saved.ReadString("Consist", "V1", "-"), "Sand");
    // The rewrite replaces the R keys and keeps the names and foreign sections.
    EXPECT_EQ(saved.ReadString("Other", "keep", "-"), "me");
}

TEST_F(Form1, AnUpDownStepsOnPressAndWhileHeldAndSavesOnAReleaseOverEitherButton) {
    auto form = MakeForm();
    ui::TCoefficientTable& table = form->Coefficients();
    toolkit::TUpDown& updown = *table.LEVELUPDOWN[3];
    QTest::mousePress(updown.Up(), Qt::LeftButton);
    EXPECT_EQ(updown.Position(), 1);  // at once
    // This test sets no separator, so the fake system's own point appears in place of the comma.
    EXPECT_EQ(table.LEVELLABEL[3]->Caption(), "0.01");
    // The fake clock jumps 650 ms and a single Repeat makes up the three steps due by then, from 1
    // to 4.
    fake.tick += 650;  // repeats at 400, 500 and 600 ms
    updown.Repeat();
    EXPECT_EQ(updown.Position(), 4);
    EXPECT_FALSE(fs::exists(work / "settings.ini"));

    // Released over the other button: no step, the settings are saved.
    const QPoint overDown = updown.Down()->geometry().center() - updown.Up()->pos();
    // The release still goes to Up, which took the press, so the point is given relative to Up
    // although it lies over Down.
    QTest::mouseRelease(updown.Up(), Qt::LeftButton, {}, overDown);
    EXPECT_EQ(updown.Position(), 4);
    EXPECT_EQ(toolkit::TIniFile(work / "settings.ini").ReadString("Consist", "R3", "-"), "0.04");
    fake.tick += 1000;
    updown.Repeat();
    EXPECT_EQ(updown.Position(), 4);  // the repetition ended with the release

    // A release outside the control saves nothing.
    QTest::mousePress(updown.Down(), Qt::LeftButton);
    // Down is the left button, so x = -5 lies outside the whole control. The step from 4 to 3
    // stands, but the file keeps 0.04.
    QTest::mouseRelease(updown.Down(), Qt::LeftButton, {}, QPoint(-5, 2));
    EXPECT_EQ(updown.Position(), 3);
    EXPECT_EQ(toolkit::TIniFile(work / "settings.ini").ReadString("Consist", "R3", "-"), "0.04");

    // A quick double click is two presses: two steps.
    QTest::mouseClick(updown.Down(), Qt::LeftButton);
    // Qt delivers the second press of a double click as MouseButtonDblClick rather than as a
    // press; a control that ignored it would stop at 2 instead of 1.
    QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(3, 3), updown.Down()->mapToGlobal(QPointF(3, 3)),
                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(updown.Down(), &second);
    QTest::mouseRelease(updown.Down(), Qt::LeftButton);
    EXPECT_EQ(updown.Position(), 1);
}

TEST_F(Form1, FirstReleaseCreatesTheSettingsFileAndFailuresAreLogged) {
    auto form = MakeForm();
    ui::TCoefficientTable& table = form->Coefficients();
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(table.LEVELLABEL[i]->Caption(), "0");
    // Calls the release handler directly. It writes all eight rows whichever control it is given,
    // and no V keys, as no names were loaded.
    table.UpDownMouseUp(table.LEVELUPDOWN[4]);  // a release without a step
    EXPECT_EQ(testsupport::ReadFile(work / "settings.ini"),
              "[Consist]\r\nR1=0\r\nR2=0\r\nR3=0\r\nR4=0\r\nR5=0\r\nR6=0\r\nR7=0\r\nR8=0\r\n");

    // The target folder does not exist, so the file cannot be created, and the log has to say so.
    SETTINGSFILENAME = (work / "gone" / "settings.ini").string();
    table.UpDownMouseUp(table.LEVELUPDOWN[4]);
    EXPECT_EQ(LogMessages().back(), "# Cannot write " + SETTINGSFILENAME);
}

// Needs no window: these are the free functions behind the coefficient table, for reading text,
// scaling to a position and showing it.
TEST(Coefficients, ReadingAndWriting) {
    struct Read {
        const char* text;
        double value;
    };
    // Comma and point both serve as the decimal sign, but just one may appear. Leading blanks
    // pass, while a trailing blank or an exponent without digits makes the whole text 0. Too large
    // a number is held at 1e308 and too small a one becomes 0, so the result is finite.
    for (const Read& r :
         {Read{"0,35", 0.35}, Read{"0.35", 0.35}, Read{"35", 35},       Read{"-0.2", -0.2}, Read{"abc", 0},
          Read{"1,000,5", 0}, Read{"", 0},        Read{"  +.5", 0.5},   Read{"5.", 5},      Read{"1e2", 100},
          Read{"1E-2", 0.01}, Read{"1e", 0},      Read{".", 0},         Read{"inf", 0},     Read{"nan", 0},
          Read{"1 ", 0},      Read{"0x10", 0},    Read{"1e999", 1e308}, Read{"1e-400", 0},  Read{"-0,0001e-400", 0}})
        EXPECT_DOUBLE_EQ(ui::ReadCoefficient(r.text), r.value) << r.text;

    struct Position {
        double coefficient;
        int16_t position;
    };
    // Positions are 16-bit, so the product is held at the limits: 400 gives 40000, which becomes
    // 32767, where a plain conversion could wrap to a negative position.
    for (const Position& p : {Position{0.125, 12}, Position{0.375, 38}, Position{0.35, 35}, Position{35, 3500},
                              Position{327.67, 32767}, Position{400, 32767}, Position{-400, -32768}})
        EXPECT_EQ(ui::PositionOf(p.coefficient), p.position) << p.coefficient;

    struct Text {
        int32_t position;
        char separator;
        const char* text;
    };
    // Two decimals at most, with trailing zeros and a bare separator dropped: 50 gives "0,5", 7
    // keeps its inner zero as "0,07", and 100 gives "1". The magnitude of -32768 does not fit 16
    // bits, which makes it the edge case for the sign.
    for (const Text& t :
         {Text{50, ',', "0,5"}, Text{7, ',', "0,07"}, Text{100, ',', "1"}, Text{0, ',', "0"}, Text{50, '.', "0.5"},
          Text{-20, ',', "-0,2"}, Text{3500, '.', "35"}, Text{32767, '.', "327.67"}, Text{-32768, ',', "-327,68"}})
        EXPECT_EQ(ui::ValueText(t.position, t.separator).toStdString(), t.text);
}

}  // namespace
