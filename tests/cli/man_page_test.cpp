// The manual pages say what the programs' own help says: the page of `qvt` is
// the one `qvt --man-page` makes from the commands' declarations, and both
// pages, as man shows them, carry every option and argument of the help.
#include "qvt_runner.h"
#include "test_files.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvt::test {
namespace {

const char* const kCommands[] = {"compile", "check", "label", "upload", "ports", "simulate", "render", "run"};

// Runs of blanks and line breaks as one blank, so that wrapped text compares.
std::string squeezed(const QString& text)
{
    return text.simplified().toStdString();
}

// The page as man shows it, without hyphenation or justification on lines
// long enough that only paragraphs break.
std::string rendered(const std::string& page)
{
    QProcess man;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("MANWIDTH", "1000");
    environment.insert("MAN_KEEP_FORMATTING", "");
    man.setProcessEnvironment(environment);
    man.start("man", {"--nh", "--nj", "-l", QString::fromStdString(sourcePath(page))});
    EXPECT_TRUE(man.waitForFinished(60000));
    EXPECT_EQ(man.exitCode(), 0) << man.readAllStandardError().toStdString();
    return squeezed(QString::fromUtf8(man.readAllStandardOutput()));
}

// The rows of the "options:"/"arguments:" tables (or Qt's "Options:" and
// "Arguments:") of a help text: the names and the description of each, with
// wrapped descriptions joined.
std::vector<std::pair<std::string, std::string>> helpRows(const QString& help)
{
    std::vector<std::pair<std::string, std::string>> rows;
    bool inTable = false;
    for (const QString& line : help.split('\n')) {
        if (line.compare("options:", Qt::CaseInsensitive) == 0
            || line.compare("arguments:", Qt::CaseInsensitive) == 0) {
            inTable = true;
            continue;
        }
        if (!line.startsWith(' ')) {
            inTable = false;
            continue;
        }
        if (!inTable)
            continue;
        static const QRegularExpression row("^  +(\\S.*?)(?:  +(\\S.*))?$");
        const QRegularExpressionMatch match = row.match(line);
        // A line that starts far to the right carries on the description above.
        if (!rows.empty() && line.startsWith("          ") && !line.trimmed().startsWith('-'))
            rows.back().second = squeezed(QString::fromStdString(rows.back().second) + ' ' + line);
        else if (match.hasMatch())
            rows.push_back({squeezed(match.captured(1)), squeezed(match.captured(2))});
    }
    return rows;
}

TEST(ManPage, QvtPageIsTheOneTheDeclarationsMake)
{
    const QvtRun page = runQvt({"--man-page"});
    ASSERT_EQ(page.exitCode, 0) << page.err;
    EXPECT_EQ(page.out, readFile(sourcePath("resources/man/qvt.1")))
        << "the commands' help changed: write the page again with `qvt --man-page > resources/man/qvt.1`";
}

TEST(ManPage, QvtPageCarriesEveryCommandsHelp)
{
    const std::string shown = rendered("resources/man/qvt.1");
    for (const char* command : kCommands) {
        SCOPED_TRACE(command);
        const QvtRun help = runQvt({command, "--help"});
        const auto rows = helpRows(QString::fromStdString(help.out));
        ASSERT_FALSE(rows.empty()) << help.out;
        for (const auto& [names, description] : rows) {
            if (names == "-h, --help")
                continue;
            EXPECT_NE(shown.find(names), std::string::npos) << names;
            EXPECT_NE(shown.find(description), std::string::npos) << description;
        }
        const std::string exitStatus = help.out.substr(help.out.find("\nExit status: ") + 1);
        EXPECT_NE(shown.find(squeezed(QString::fromStdString(exitStatus))), std::string::npos) << exitStatus;
    }
}

TEST(ManPage, DesignerPageCarriesItsHelp)
{
    QProcess designer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    designer.setProcessEnvironment(environment);
    designer.start(QStringLiteral(QVT_DESIGNER), {"--help"});
    ASSERT_TRUE(designer.waitForFinished(60000));
    ASSERT_EQ(designer.exitCode(), 0);
    const QString help = QString::fromLocal8Bit(designer.readAllStandardOutput());

    const std::string shown = rendered("resources/man/qvt-designer.1");
    const auto rows = helpRows(help);
    ASSERT_GE(rows.size(), 2u) << help.toStdString();
    for (const auto& [names, description] : rows) {
        EXPECT_NE(shown.find(names), std::string::npos) << names;
        EXPECT_NE(shown.find(description), std::string::npos) << description;
    }
}

} // namespace
} // namespace qvt::test
