#include "shell/screen_editor.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <vector>

using namespace qvt;

namespace {

// Rows of an image that hold ink (pixels other than `background`) between
// columns `left` and `right`, as runs [first, last].
std::vector<std::pair<int, int>> InkRuns(const QImage& image, QRgb background, int left, int right)
{
    std::vector<std::pair<int, int>> runs;
    bool inRun = false;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = std::max(0, left); x < std::min(right, image.width()) && !ink; ++x)
            ink = image.pixel(x, y) != background;
        if (ink && !inRun)
            runs.emplace_back(y, y);
        if (ink)
            runs.back().second = y;
        inRun = ink;
    }
    return runs;
}

// The layout the editor keeps to itself, for the test to measure.
class MeasuredScreenTextEdit : public ScreenTextEdit {
public:
    using ScreenTextEdit::blockBoundingGeometry;
    using ScreenTextEdit::contentOffset;
    using ScreenTextEdit::firstVisibleBlock;
};

// The editor at one font size (in pixels); the screen scale comes from the
// environment (the test also runs with QT_SCALE_FACTOR set).
class ScreenEditorGeometry : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        QFont font = edit.font();
        font.setPixelSize(GetParam());
        edit.setFont(font);
        // Line n is the digit n twenty times: the number beside it is the
        // same glyph, so the two must show on the same pixel rows.
        QStringList lines;
        for (int line = 1; line <= ScreenTextEdit::kLines; ++line)
            lines << QString(ScreenTextEdit::kColumns, QChar('0' + line));
        edit.setPlainText(lines.join('\n'));
        edit.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
        edit.clearFocus();
        QApplication::processEvents();
    }

    // Where screen line `line` (0..7) lies in the viewport.
    QRectF LineRect(int line) const
    {
        const QTextBlock block = edit.document()->findBlockByNumber(line);
        const QTextLine text = block.layout()->lineAt(0);
        const QRectF geometry = edit.blockBoundingGeometry(block).translated(edit.contentOffset());
        return {geometry.left() + text.x(), geometry.top() + text.y(), text.naturalTextWidth(), text.height()};
    }

    MeasuredScreenTextEdit edit;
};

TEST_P(ScreenEditorGeometry, ShowsEightLinesOfTwentyColumnsWithoutScrollBars)
{
    const QRect view = edit.viewport()->rect();
    const qreal column = QFontMetricsF(edit.font()).horizontalAdvance(QLatin1Char('0'));
    for (int line = 0; line < ScreenTextEdit::kLines; ++line) {
        SCOPED_TRACE(line);
        const QRectF r = LineRect(line);
        EXPECT_GE(r.top(), 0);
        EXPECT_LE(r.bottom(), view.height());
        // The cursor after the twentieth column is in view too.
        EXPECT_LE(r.right() + edit.cursorWidth(), view.width());
    }
    // Exactly: no room for a ninth line or a twenty-first column.
    EXPECT_LT(view.height(), LineRect(7).bottom() + LineRect(7).height());
    EXPECT_LT(view.width(), LineRect(0).right() + column);

    for (QScrollBar* bar : {edit.horizontalScrollBar(), edit.verticalScrollBar()}) {
        EXPECT_FALSE(bar->isVisible());
        EXPECT_EQ(bar->maximum(), 0);
    }
    // Going to the end of the last line scrolls nothing.
    edit.moveCursor(QTextCursor::End);
    QApplication::processEvents();
    EXPECT_EQ(edit.firstVisibleBlock().blockNumber(), 0);
    EXPECT_EQ(edit.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(edit.contentOffset().x(), 0);
}

TEST_P(ScreenEditorGeometry, LineNumbersStandOnTheRowsOfTheirLines)
{
    const QImage text = edit.viewport()->grab().toImage();
    const qreal scale = text.devicePixelRatio();
    const QRectF first = LineRect(0);
    const std::vector<std::pair<int, int>> lines = InkRuns(text, edit.palette().color(QPalette::Base).rgb(),
                                                           int(first.left() * scale), int(first.right() * scale));
    ASSERT_EQ(lines.size(), 8u);
    for (QWidget* numbers : {edit.leftNumbers(), edit.rightNumbers()}) {
        SCOPED_TRACE(numbers->objectName().toStdString());
        const QImage image = numbers->grab().toImage();
        EXPECT_EQ(numbers->geometry().top(), edit.viewport()->geometry().top());
        const std::vector<std::pair<int, int>> shown =
            InkRuns(image, edit.palette().color(QPalette::Window).rgb(), 0, image.width());
        ASSERT_EQ(shown.size(), 8u);
        for (size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE(i + 1);
            EXPECT_NEAR(shown[i].first, lines[i].first, 1);
            EXPECT_NEAR(shown[i].second, lines[i].second, 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FontSizes, ScreenEditorGeometry, ::testing::Values(9, 10, 11, 12, 13, 14, 16),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "px"; });

} // namespace
