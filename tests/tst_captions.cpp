// SPDX-License-Identifier: MIT
// The captions as the pupil sees them: broken into the expected lines, and painted, each line
// in its own band, centred, clear of the bevel. Runs at scale 1 and, from CTest, at scale 2.
#include "application.h"
#include "caption_button.h"
#include "form1.h"
#include "window_sizes.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTest>

using namespace cell;

class TestCaptions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_form.reset(); }
    void lines_data();
    void lines();
    void painted_data() { lines_data(); }
    void painted();

private:
    CaptionButton *button(const QString &name) const
    {
        return m_form->findChild<CaptionButton *>(name, Qt::FindDirectChildrenOnly);
    }
    std::unique_ptr<Form1> m_form;
};

void TestCaptions::initTestCase()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    loadBundledFonts(); // and hinted as the program hints them, where it does
    m_form = std::make_unique<Form1>();
    m_form->resize(TallClientSize);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QTest::mouseClick(button(QStringLiteral("Command16")), Qt::LeftButton);
    // No focus mark: it would count as ink.
    QApplication::focusWidget()->clearFocus();
}

void TestCaptions::lines_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");

    // The same with the chancery face, with its serif stand-in, at scale 1 and at scale 2.
    const std::pair<const char *, QStringList> rows[] = {
        {"Command1", {"Ядро"}},
        {"Command2", {"Клеточная", "мембрана"}},
        {"Command3", {"Рибосомы"}},
        {"Command4", {"Митохондрии"}},
        {"Command5", {"Лизосомы"}},
        {"Command6", {"Центриоль"}},
        {"Command7", {"Аппарат", "Гольджи"}},
        {"Command8", {"Эндомплазматический", "ретикулум"}},
        {"Command9", {"Ядерная", "оболочка"}},
        {"Command10", {"Цитоплазма"}},
        {"Command11", {"Названия частей клетки: показать"}},
        {"Command12", {"Названия частей клетки:", "спрятать"}},
        {"Command13", {"Начать с начала"}},
        {"Command14", {"Показать функции органэлл"}},
        {"Command15", {"Спрятать функции органэлл"}},
        {"Command16", {"Показать все"}},
    };
    for (const auto &[name, expected] : rows)
        QTest::newRow(name) << QString::fromLatin1(name) << expected;
}

void TestCaptions::lines()
{
    QFETCH(QString, name);
    QFETCH(QStringList, expected);

    CaptionButton *b = button(name);
    QVERIFY(b);
    QCOMPARE(b->captionLines(), expected);
}

void TestCaptions::painted()
{
    QFETCH(QString, name);
    QFETCH(QStringList, expected);

    CaptionButton *b = button(name);
    QVERIFY(b && b->isVisible());
    const QImage shot = b->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // What the same button paints with no caption: ink is whatever the caption adds to it.
    const QString caption = b->text();
    b->setText(QString());
    const QImage blank = b->grab().toImage().convertToFormat(QImage::Format_RGB32);
    b->setText(caption);
    QCOMPARE(shot.size(), blank.size());
    const qreal dpr = b->devicePixelRatioF();

    const auto ink = [&](int x, int y) { return shot.pixel(x, y) != blank.pixel(x, y); };
    // The raised edge, 2 px all round, carries no ink.
    const int bevel = qRound(2 * dpr);
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (x < bevel || y < bevel || x >= shot.width() - bevel || y >= shot.height() - bevel)
                QVERIFY2(!ink(x, y),
                         qPrintable(QStringLiteral("ink on the bevel at (%1, %2)").arg(x).arg(y)));

    // Lines stacked at the font's height, the block centred in the caption area; a pixel or two
    // either way is allowed.
    const QFontMetricsF metrics(b->font());
    const QRectF area = b->captionArea();
    const qreal advance = metrics.height();
    const qreal blockTop = area.top() + (area.height() - expected.size() * advance) / 2;
    const qreal slack = 2;
    QList<QRect> inkOfLine(expected.size());
    QList<int> darkest(expected.size(), 255);
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            if (!ink(x, y))
                continue;
            const qreal fromTop = (y + 0.5) / dpr - blockTop;
            QVERIFY2(fromTop >= -slack && fromTop <= expected.size() * advance + slack,
                     qPrintable(QStringLiteral("ink outside the lines at (%1, %2)").arg(x).arg(y)));
            const int line = std::clamp(int(fromTop / advance), 0, int(expected.size()) - 1);
            inkOfLine[line] |= QRect(x, y, 1, 1);
            darkest[line] = std::min(darkest[line], qGray(shot.pixel(x, y)));
        }

    for (int i = 0; i < expected.size(); ++i) {
        const QRect r = inkOfLine[i];
        const QString what = QStringLiteral("line %1, «%2»: ink %3 x %4 at (%5, %6)")
                                 .arg(i + 1)
                                 .arg(expected[i])
                                 .arg(r.width())
                                 .arg(r.height())
                                 .arg(r.left())
                                 .arg(r.top());
        // Drawn in the dark button-text colour, half a line high at least.
        QVERIFY2(!r.isEmpty() && darkest[i] < 64, qPrintable(what));
        // Italic overhang may take the ink a little past the words' advance.
        const qreal width = metrics.horizontalAdvance(expected[i]) * dpr;
        QVERIFY2(r.width() >= width - 4 * dpr && r.width() <= width + 6 * dpr,
                 qPrintable(what + QStringLiteral(", the words %1 wide").arg(width)));
        QVERIFY2(r.height() >= advance * dpr / 2, qPrintable(what));
        // Centred across, within a pixel or two.
        const qreal centre = (r.left() + r.right() + 1) / 2.0;
        QVERIFY2(
            qAbs(centre - area.center().x() * dpr) <= 2 * dpr,
            qPrintable(
                what +
                QStringLiteral(", centre %1 against %2").arg(centre).arg(area.center().x() * dpr)));
    }
}

QTEST_MAIN(TestCaptions)
#include "tst_captions.moc"
