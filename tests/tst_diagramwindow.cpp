// SPDX-License-Identifier: MIT
// The drawing as the window shows it: stretched into Image1, with each description box on the
// outer end of its own leader line and the rest of that line in view.
#include "colour_distance.h"
#include "diagram_placement.h"
#include "form1.h"
#include "leader_lines.h"
#include "line_sharpness.h"
#include "picture_frame.h"
#include "qt_bridge.h"
#include "window_sizes.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

using namespace cell;

namespace {

const QRect Frame = toQRect(Image1Rect);

// The window pixel, in device pixels at `ratio`, that the centre of a picture pixel falls in.
QPoint toWindow(DiagramPixel p, qreal ratio = 1)
{
    const WindowPoint at = pictureToWindow(p.x, p.y, ratio);
    return {int(at.x), int(at.y)};
}

// The stretch smooths a one-pixel line over neighbouring rows or columns: look for it within a
// pixel across its path.
bool lineShowsAt(const QImage &shot, QPoint at, bool horizontalLeg)
{
    const QColor line = toQColor(LeaderLineColour);
    for (int d = -1; d <= 1; ++d) {
        const QPoint p = horizontalLeg ? at + QPoint(0, d) : at + QPoint(d, 0);
        if (rgbDistance(shot.pixelColor(p), line) < rgbDistance(shot.pixelColor(p), Qt::white) &&
            rgbDistance(shot.pixelColor(p), line) < 150)
            return true;
    }
    return false;
}

QString boxName(const CellPart &part)
{
    return toQString(part.descriptionBox);
}

} // namespace

class TestDiagramWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup() { m_form.reset(); }
    void pictureFillsTheFrame();
    void boxSitsOnItsLine_data();
    void boxSitsOnItsLine();
    void otherLinesWhole_data();
    void otherLinesWhole();
    void atScreenDensity();
    void anotherScreenPicksAgain();

private:
    void click(const QString &name)
    {
        auto *button = m_form->findChild<QPushButton *>(name);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    std::unique_ptr<Form1> m_form;
};

void TestDiagramWindow::init()
{
    m_form = std::make_unique<Form1>();
    m_form->resize(TallClientSize);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestDiagramWindow::pictureFillsTheFrame()
{
    const QImage shot = m_form->grab().toImage();
    // Every dot, stretched, shows blue where the stretch puts it: the whole picture fills the
    // whole frame, aspect not kept.
    for (const LeaderLine &line : LeaderLineTable) {
        const QColor at = shot.pixelColor(toWindow(line.dot));
        QVERIFY2(rgbDistance(at, toQColor(LeaderDotColour)) < 120,
                 qPrintable(QDebug::toString(at)));
    }
    // White margin just inside the border on all four sides: the picture is opaque and there
    // is no letterbox of the window's background.
    for (QPoint p :
         {Frame.topLeft() + QPoint(4, 4), Frame.bottomRight() - QPoint(4, 4),
          QPoint(Frame.left() + 4, Frame.bottom() - 4), QPoint(Frame.right() - 4, Frame.top() + 4)})
        QVERIFY(rgbDistance(shot.pixelColor(p), Qt::white) < 12);
}

void TestDiagramWindow::boxSitsOnItsLine_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("allShown");
    for (int i = 0; i < CellPartCount; ++i) {
        QTest::addRow("%s alone", CellPartTable[i].nameButton.data()) << i << false;
        QTest::addRow("%s among all", CellPartTable[i].nameButton.data()) << i << true;
    }
}

void TestDiagramWindow::boxSitsOnItsLine()
{
    QFETCH(int, position);
    QFETCH(bool, allShown);
    const CellPart &part = CellPartTable[position];
    const LeaderLine &line = leaderLine(part.key);

    click(allShown ? QStringLiteral("Command16") : QStringLiteral("Command11"));
    if (!allShown)
        click(toQString(part.nameButton));
    const QImage shot = m_form->grab().toImage();
    const QRect box = m_form->findChild<QLabel *>(boxName(part))->geometry();

    // The outer end lies under the box, or at most 3 pixels short of it along the last leg.
    const QPoint end = toWindow(line.outerEnd());
    const DiagramPixel step = line.lastLeg().step();
    bool reached = false;
    for (int i = 0; i <= 3 && !reached; ++i)
        reached = box.contains(end + QPoint(step.x * i, step.y * i));
    QVERIFY2(reached, qPrintable(QStringLiteral("end %1,%2 vs box %3")
                                     .arg(end.x())
                                     .arg(end.y())
                                     .arg(QDebug::toString(box))));
    // Where it lies under the box, the box is drawn over it: the window shows there exactly
    // what the box alone paints.
    const QImage alone = m_form->findChild<QLabel *>(boxName(part))->grab().toImage();
    if (box.contains(end))
        QCOMPARE(shot.pixelColor(end), alone.pixelColor(end - box.topLeft()));

    // From the dot to the box's edge the line stays in view, under no box.
    QList<QRect> boxes;
    for (QLabel *label : m_form->findChildren<QLabel *>())
        if (label->isVisible())
            boxes << label->geometry();
    int sampled = 0;
    for (int l = 0; l < line.legCount; ++l) {
        const LeaderLeg &leg = line.legs[l];
        const DiagramPixel s = leg.step();
        for (int i = 3; i < leg.length() - 1; i += 4) {
            const QPoint at = toWindow({leg.from.x + s.x * i, leg.from.y + s.y * i});
            if (std::any_of(boxes.begin(), boxes.end(),
                            [&](const QRect &b) { return b.adjusted(-2, -2, 2, 2).contains(at); }))
                continue;
            QVERIFY2(lineShowsAt(shot, at, leg.horizontal()),
                     qPrintable(QStringLiteral("line hidden at %1,%2").arg(at.x()).arg(at.y())));
            ++sampled;
        }
    }
    QVERIFY(sampled > 0);

    // Where the box crosses the frame's one-pixel border it is drawn over the border too.
    int crossed = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QPoint at(x, y);
            if (!Frame.contains(at) || (x != Frame.left() && x != Frame.right() &&
                                        y != Frame.top() && y != Frame.bottom()))
                continue;
            ++crossed;
            QVERIFY2(
                shot.pixelColor(at) == alone.pixelColor(at - box.topLeft()),
                qPrintable(
                    QStringLiteral("the frame's border shows through at %1,%2").arg(x).arg(y)));
        }
    QVERIFY(crossed > 0);
}

void TestDiagramWindow::otherLinesWhole_data()
{
    QTest::addColumn<int>("position");
    for (int i = 0; i < CellPartCount; ++i)
        QTest::addRow("%s", CellPartTable[i].nameButton.data()) << i;
}

void TestDiagramWindow::otherLinesWhole()
{
    QFETCH(int, position);
    const CellPart &part = CellPartTable[position];
    click(QStringLiteral("Command11"));
    const QImage bare = m_form->grab().toImage();
    click(toQString(part.nameButton));
    const QImage shot = m_form->grab().toImage();

    // Dot to outer end, the nine other lines look exactly as with no box shown: not a pixel of
    // them, nor of the stretch's smoothing either side, is covered.
    for (const LeaderLine &other : LeaderLineTable) {
        if (other.key == part.key)
            continue;
        for (int l = 0; l < other.legCount; ++l) {
            const LeaderLeg &leg = other.legs[l];
            const DiagramPixel s = leg.step();
            for (int i = 0; i <= leg.length(); ++i) {
                const QPoint at = toWindow({leg.from.x + s.x * i, leg.from.y + s.y * i});
                for (int d = -1; d <= 1; ++d) {
                    const QPoint p = at + (leg.horizontal() ? QPoint(0, d) : QPoint(d, 0));
                    QVERIFY2(
                        shot.pixel(p) == bare.pixel(p),
                        qPrintable(QStringLiteral("%1's line covered at %2,%3")
                                       .arg(CellPartTable[tableIndex(other.key)].nameButton.data())
                                       .arg(p.x())
                                       .arg(p.y())));
                }
            }
        }
        const QPoint dot = toWindow(other.dot);
        QVERIFY2(shot.pixel(dot) == bare.pixel(dot), "a dot covered");
    }
}

// Run also with QT_SCALE_FACTOR 1.25, 1.5, 2 and 3: the frame shows the picture made for the
// ratio, stretched so that every dot and every line's end stays where the boxes expect them, and
// its lines come out sharp.
void TestDiagramWindow::atScreenDensity()
{
    const qreal ratio = m_form->devicePixelRatioF();
    auto *frame = m_form->findChild<PictureFrame *>(QStringLiteral("Image1"));
    QCOMPARE(frame->shownScale(), diagramScaleFor(ratio, Frame.width()));

    click(QStringLiteral("Command16"));
    const QImage shot = m_form->grab().toImage();
    QCOMPARE(shot.size(), (QSizeF(m_form->size()) * ratio).toSize());
    for (const CellPart &part : CellPartTable) {
        const LeaderLine &line = leaderLine(part.key);
        // No box covers a dot.
        const QColor dot = shot.pixelColor(toWindow(line.dot, ratio));
        QVERIFY2(rgbDistance(dot, toQColor(LeaderDotColour)) < 120,
                 qPrintable(QStringLiteral("dot of %1 is %2")
                                .arg(part.nameButton.data(), QDebug::toString(dot))));
        // The outer end lies under its own box, or at most 3 pixels short of it along the last
        // leg, at this ratio as at 96 dpi, give or take the device pixel the box's edge rounds to.
        const QRect box = m_form->findChild<QLabel *>(boxName(part))->geometry();
        const QRect deviceBox((QPointF(box.topLeft()) * ratio).toPoint(),
                              (QSizeF(box.size()) * ratio).toSize());
        const QPoint end = toWindow(line.outerEnd(), ratio);
        const DiagramPixel step = line.lastLeg().step();
        bool reached = false;
        for (int i = 0; i <= int(std::ceil(3 * ratio)) + 1 && !reached; ++i)
            reached = deviceBox.contains(end + QPoint(step.x * i, step.y * i));
        QVERIFY2(reached, qPrintable(QStringLiteral("end of %1 at %2,%3, box %4")
                                         .arg(part.nameButton.data())
                                         .arg(end.x())
                                         .arg(end.y())
                                         .arg(QDebug::toString(deviceBox))));
    }

    const LineProfile lines =
        measureLeaderLines(frame->grab().toImage().convertToFormat(QImage::Format_RGB32));
    QVERIFY2(lines.sharpness >= 0.65,
             qPrintable(QStringLiteral("leader lines' sharpness %1 at ratio %2")
                            .arg(lines.sharpness)
                            .arg(ratio)));
}

// Run with two screens of ratio 1 and 2 (two-screens.json and QT_SCREEN_SCALE_FACTORS): moved to
// the denser screen the frame shows the picture made for it, and moved back the 1x one again.
void TestDiagramWindow::anotherScreenPicksAgain()
{
    QScreen *ordinary = nullptr;
    QScreen *dense = nullptr;
    for (QScreen *screen : QGuiApplication::screens())
        (screen->name() == u"dense" ? dense : ordinary) = screen;
    // CTest gives this run the two screens; without them the check would prove nothing.
    QVERIFY2(ordinary && dense, "run with QT_QPA_PLATFORM=offscreen:configfile=two-screens.json");
    // The dense screen must be dense: a ratio that never reached the screen proves nothing.
    QCOMPARE(ordinary->devicePixelRatio(), 1.0);
    QCOMPARE(dense->devicePixelRatio(), 2.0);
    auto *frame = m_form->findChild<PictureFrame *>(QStringLiteral("Image1"));
    for (QScreen *screen : {dense, ordinary}) {
        m_form->move(screen->geometry().topLeft() + QPoint(20, 20));
        m_form->windowHandle()->setScreen(screen);
        const qreal ratio = screen->devicePixelRatio();
        // The window's ratio is what its backing store paints at; the widget's alone can say
        // 2 while the window still paints at 1.
        QTRY_COMPARE(m_form->windowHandle()->devicePixelRatio(), ratio);
        QCOMPARE(m_form->devicePixelRatioF(), ratio);
        // The next paint picks.
        const QImage shot = frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(frame->shownScale(), diagramScaleFor(ratio, Frame.width()));
        QCOMPARE(shot.size(), (QSizeF(frame->size()) * ratio).toSize());
        QVERIFY(measureLeaderLines(shot).sharpness >= 0.65);
    }
}

QTEST_MAIN(TestDiagramWindow)
#include "tst_diagramwindow.moc"
