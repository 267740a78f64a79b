// SPDX-License-Identifier: MIT
// Random sequences of clicks, keys and resizes on the real window, checked after
// every step against a reference model of the twenty flags written independently of the
// commands. CELL_SOAK_SEED=<n> replays one seed.
#include "form1.h"
#include "qt_bridge.h"
#include "window_sizes.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <array>
#include <random>

using namespace cell;

namespace {

struct Model
{
    bool names = false;
    std::array<bool, 10> boxes{}; // by table position

    // Button number 1..16 pressed while shown.
    void press(int button)
    {
        if (button <= 10) {
            boxes.fill(false);
            boxes[button - 1] = true;
            return;
        }
        switch (button) {
        case 11:
            names = true;
            break;
        case 12:
            names = false;
            break;
        case 13:
            names = false;
            boxes.fill(false);
            break;
        case 14:
            boxes.fill(true);
            break;
        case 15:
            boxes.fill(false);
            break;
        case 16:
            names = true;
            boxes.fill(true);
            break;
        }
    }
};

struct Look
{
    QRect geometry;
    QColor colour;
    QString text;
    friend bool operator==(const Look &, const Look &) = default;
};

Look lookOf(const QWidget *w)
{
    Look look{w->geometry(), {}, {}};
    if (auto *b = qobject_cast<const QPushButton *>(w)) {
        look.colour = b->palette().color(QPalette::Button);
        look.text = b->text();
    } else if (auto *l = qobject_cast<const QLabel *>(w)) {
        look.colour = l->palette().color(QPalette::Window);
        look.text = l->text();
    }
    return look;
}

int buttonNumber(const QWidget *w)
{
    const QString name = w ? w->objectName() : QString();
    return name.startsWith(QLatin1String("Command")) ? name.mid(7).toInt() : 0;
}

} // namespace

class TestSoak : public QObject
{
    Q_OBJECT

private slots:
    void randomWalks_data();
    void randomWalks();
};

void TestSoak::randomWalks_data()
{
    QTest::addColumn<unsigned>("seed");
    bool replay = false;
    const unsigned only = qEnvironmentVariableIntValue("CELL_SOAK_SEED", &replay);
    if (replay) {
        QTest::addRow("seed %u", only) << only;
        return;
    }
    for (unsigned seed = 1; seed <= 12; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

void TestSoak::randomWalks()
{
    QFETCH(unsigned, seed);
    Form1 form;
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    const QList<QWidget *> children =
        form.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    QList<Look> looks;
    for (QWidget *w : children)
        looks << lookOf(w);
    auto shownNow = [&](const QString &name) {
        return !form.findChild<QWidget *>(name, Qt::FindDirectChildrenOnly)->isHidden();
    };

    std::array<QRect, 16> buttonPlaces;
    for (int number = 1; number <= 16; ++number)
        buttonPlaces[number - 1] =
            form.findChild<QWidget *>(QStringLiteral("Command%1").arg(number))->geometry();

    std::mt19937 random(seed);
    auto below = [&](int n) { return int(random() % unsigned(n)); };
    Model model;
    QString history;
    for (int step = 0; step < 250; ++step) {
        QString action;
        switch (below(10)) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4: { // a click at a button's place, shown or not
            const int number = 1 + below(16);
            auto *button = form.findChild<QPushButton *>(QStringLiteral("Command%1").arg(number));
            const bool shown = !button->isHidden();
            if (form.height() <= button->geometry().center().y() ||
                form.width() <= button->geometry().center().x()) {
                action = QStringLiteral("skip");
                break;
            }
            // Through the window, so the click lands on whatever is at that place.
            QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
            if (shown)
                model.press(number);
            action = QStringLiteral("click %1").arg(number);
            break;
        }
        case 5:
        case 6: // Tab, then maybe Space on whatever has the focus
            QTest::keyClick(form.windowHandle(), below(2) ? Qt::Key_Tab : Qt::Key_Backtab, {});
            if (below(2)) {
                QWidget *focused = QApplication::focusWidget();
                QVERIFY2(buttonNumber(focused) && focused->isVisible(),
                         qPrintable(history + QDebug::toString(focused)));
                QTest::keyClick(form.windowHandle(), Qt::Key_Space);
                model.press(buttonNumber(focused));
                action = QStringLiteral("space %1").arg(buttonNumber(focused));
            } else {
                action = QStringLiteral("tab");
            }
            break;
        case 7:
        case 8: { // a resize, now and then to an extreme
            static const QSize extremes[] = {{1, 1}, {8000, 8000}, TallClientSize, ClientSize};
            const QSize size =
                below(3) ? QSize(1 + below(900), 1 + below(900)) : extremes[below(4)];
            form.resize(size);
            action = QStringLiteral("resize %1x%2").arg(size.width()).arg(size.height());
            break;
        }
        default: // a click anywhere, on a box, the picture or the background
            const QPoint at(below(TallClientSize.width()), below(TallClientSize.height()));
            if (at.x() >= form.width() || at.y() >= form.height()) {
                action = QStringLiteral("skip");
                break;
            }
            QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, at);
            // Buttons overlap nothing, so the model needs only their places.
            for (int number = 1; number <= 16; ++number)
                if ((number > 10 || model.names) && buttonPlaces[number - 1].contains(at))
                    model.press(number);
            action = QStringLiteral("click at %1,%2").arg(at.x()).arg(at.y());
        }
        QCoreApplication::processEvents();
        history += QStringLiteral(" %1;").arg(action);
        const QString where =
            QStringLiteral("seed %1, step %2:%3").arg(seed).arg(step).arg(history.right(300));

        for (int k = 1; k <= 10; ++k) {
            const CellPart &part = CellPartTable[k - 1];
            QVERIFY2(shownNow(QStringLiteral("Command%1").arg(k)) == model.names,
                     qPrintable(where));
            QVERIFY2(shownNow(toQString(part.descriptionBox)) == model.boxes[k - 1],
                     qPrintable(where));
        }
        for (qsizetype i = 0; i < children.size(); ++i)
            QVERIFY2(lookOf(children[i]) == looks[i], qPrintable(where));
        for (const char *always : {"Image1", "Command11", "Command12", "Command13", "Command14",
                                   "Command15", "Command16"})
            QVERIFY2(shownNow(QLatin1String(always)), qPrintable(where));
        const int boxes = int(std::count(model.boxes.begin(), model.boxes.end(), true));
        QVERIFY2(boxes == 0 || boxes == 1 || boxes == 10, qPrintable(where));
    }
}

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
