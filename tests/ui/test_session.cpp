// An operator's session on the settings panel, then a fresh start of the
// instrument (stage 1 and a new window) that finds every value again.
#include "tests/ui/formfixture.h"

#include "plantlink/libsh.h"
#include "ui/coefficients.h"

using namespace kordavo_u;

namespace {

// Values travel from the controls through the globals and the two ini files, and back. The
// thresholds and times go to the configuration on "Save", the coefficients to settings.ini when an
// up-down button is released.
TEST_F(Form1, SettingsMadeInASessionAreThereAtTheNextStart) {
    WriteConfig(
        "[General]\r\nStatusFilePath=status.ini\r\nSettingsPath=settings.ini\r\n"
        "[S_Consistency]\r\nS1=30\r\nS2=45\r\nS3=60\r\nS4=75\r\nS5=90\r\n"
        "TimeControl1=20\r\nTimeControl2=40\r\n");
    testsupport::WriteFile(work / "settings.ini", "[Consist]\r\nV1=Sand\r\nR1=0.35\r\nR2=0.5\r\n");
    // The files hold 0.35 and 0.5 with a point; the comma affects how the labels show them.
    fake.decimalSeparator = ',';
    MakeStore();
    ASSERT_TRUE(StartUp(root.path()));

    auto form = MakeForm();
    form->show();
    // A threshold bar stands at 100 minus its level, since its top is position 0: S1 30 gives 70.
    EXPECT_EQ(form->TrackBar1->Position(), 70);
    QTest::mouseClick(form->Graph, Qt::LeftButton);
    QTest::mouseClick(form->Level, Qt::LeftButton);  // the panel opens
    ASSERT_EQ(form->ClientWidth(), 749);
    form->TrackBar3->setFocus();
    // Each key press moves the bar by 2, from 40 to 34, and the level rises by as much.
    for (int i = 0; i < 3; ++i) QTest::keyClick(form->TrackBar3, Qt::Key_Up);  // S3 60 → 66
    form->TrackBar6->setFocus();
    QTest::keyClick(form->TrackBar6, Qt::Key_Right);                                 // 20 s → 21 s
    QTest::keyClick(form->TrackBar6, Qt::Key_PageUp);                                // → 31 s
    QTest::mouseClick(form->Coefficients().LEVELUPDOWN[2]->Down(), Qt::LeftButton);  // R2 0,5 → 0,49
    QCoreApplication::processEvents();
    QTest::mouseClick(form->Level, Qt::LeftButton);  // "Save"
    EXPECT_EQ(SKONZ[3], 66);
    form.reset();
    FinalStage();

    // The next start.
    for (int n = 1; n <= 5; ++n) SKONZ[n] = 0;
    // SKONZ was zeroed just above, so the 66 found next must have come from the file and not from
    // memory.
    ASSERT_TRUE(StartUp(root.path()));
    EXPECT_EQ(SKONZ[3], 66);
    EXPECT_EQ(TIMECONTROL1, 31);
    auto again = MakeForm();
    // 100 minus the levels 30, 45, 66, 75 and 90. The bars are indexed from 0, the levels from 1.
    const int thresholds[] = {70, 55, 34, 25, 10};
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(again->ThresholdBars()[n - 1]->Position(), thresholds[n - 1]) << n;
    EXPECT_EQ(again->TrackBar6->Position(), 31);
    EXPECT_EQ(again->TrackBar7->Position(), 40);
    EXPECT_EQ(again->Coefficients().LEVELLABEL[1]->Caption(), "0,35");
    EXPECT_EQ(again->Coefficients().LEVELLABEL[2]->Caption(), "0,49");
    EXPECT_EQ(again->Coefficients().LEVELUPDOWN[2]->Position(), 49);
    EXPECT_EQ(again->Coefficients().VOLUMELABEL[1]->Caption(), "Sand");
    again.reset();
    FinalStage();
}

}  // namespace
