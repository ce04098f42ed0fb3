/*
 * Starts the built designer as a child process with DISPLAY set to an X display that should not
 * exist and the xcb platform forced. It then checks that the designer exits normally with code 1
 * and writes exactly one line to stderr that names that display.
 */
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

// The designer started where no display answers: one line that says so, and
// exit status 1, rather than a page about platform plug-ins and an abort.
TEST(DesignerStart, DisplayThatDoesNotAnswerIsReportedInOneLine)
{
    const QString display = QStringLiteral(":8931");
    // If the socket for that display exists, a real server might answer, so the test is skipped.
    if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X8931")))
        GTEST_SKIP() << "a display " << display.toStdString() << " exists here";

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Without WAYLAND_DISPLAY, only the X display named above is tried.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess designer;
    designer.setProcessEnvironment(env);
    designer.setWorkingDirectory(QDir::tempPath());
    designer.start(QStringLiteral(QVT_DESIGNER), {});
    // A designer that hangs fails after 60 seconds instead of blocking the run.
    ASSERT_TRUE(designer.waitForFinished(60000)) << "the designer did not end";

    const QString errors = QString::fromLocal8Bit(designer.readAllStandardError());
    EXPECT_EQ(designer.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(designer.exitCode(), 1);
    // Exactly one newline in stderr means exactly one line.
    EXPECT_EQ(errors.count(QLatin1Char('\n')), 1) << errors.toStdString();
    EXPECT_TRUE(errors.startsWith(QStringLiteral("qvt-designer: no display to show the designer on (")))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains(display)) << errors.toStdString();
}
