// GoogleTest with a QApplication around it, offscreen: widgets and the
// window need one.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // The offscreen screen is 800x600 unless told otherwise, narrower than any
    // desktop the window is made for: give it the smallest common one.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" NUMBENCH_OFFSCREEN_SCREEN);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
