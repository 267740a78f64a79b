// SPDX-License-Identifier: MIT
// One click, one paint pass: every button, from several displays, repaints the window exactly
// once when its command changes what is shown, with all of the change, and not at all when it
// changes nothing.
#include "form1.h"
#include "paint_passes.h"
#include "window_sizes.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

using namespace cell;

class TestPaintPasses : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup()
    {
        m_counter.reset();
        m_form.reset();
    }
    void onePassPerClick_data();
    void onePassPerClick();

private:
    QPushButton *button(int n) const
    {
        return m_form->findChild<QPushButton *>(QStringLiteral("Command%1").arg(n));
    }
    QStringList shown() const { return shownChildren(m_form.get()); }
    // Handles events until none has painted for a while: the next idle. A window that keeps
    // painting is let go after a few seconds; its count of passes then fails the check.
    void settle()
    {
        QElapsedTimer quiet, all;
        quiet.start();
        all.start();
        while (quiet.elapsed() < 50 && all.elapsed() < 5000) {
            const int before = m_counter->passes;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (m_counter->passes != before)
                quiet.restart();
        }
    }

    std::unique_ptr<Form1> m_form;
    std::unique_ptr<PaintPassCounter> m_counter;
};

void TestPaintPasses::init()
{
    m_form = std::make_unique<Form1>();
    m_form->resize(TallClientSize);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_counter = std::make_unique<PaintPassCounter>(m_form.get());
    settle();
}

void TestPaintPasses::onePassPerClick_data()
{
    QTest::addColumn<QList<int>>("before"); // buttons clicked to reach the starting display
    QTest::addColumn<int>("button");

    const std::pair<const char *, QList<int>> displays[] = {
        {"start", {}},
        {"names", {11}},
        {"names and one box", {11, 4}},
        {"everything", {16}},
        {"boxes without names", {14}},
    };
    for (const auto &[display, clicks] : displays)
        for (int n = 1; n <= 16; ++n) {
            const bool namesShown = clicks.contains(11) || clicks.contains(16);
            if (n <= 10 && !namesShown)
                continue; // a hidden button takes no click
            QTest::addRow("Command%d from %s", n, display) << clicks << n;
        }
}

void TestPaintPasses::onePassPerClick()
{
    QFETCH(QList<int>, before);
    QFETCH(int, button);

    for (int n : before)
        QTest::mouseClick(this->button(n), Qt::LeftButton);
    settle();
    const QStringList shownBefore = shown();

    // Counted from clicked(): connected after the window's own connection, this runs once the
    // command has, after Qt has repainted the released button.
    QStringList shownAtPass;
    connect(this->button(button), &QPushButton::clicked, m_counter.get(), [&] {
        m_counter->passes = 0;
        m_counter->onPass = [&] { shownAtPass = shown(); };
    });
    QTest::mouseClick(this->button(button), Qt::LeftButton);
    settle();

    const QStringList shownAfter = shown();
    if (shownAfter == shownBefore) {
        QCOMPARE(m_counter->passes, 0);
    } else {
        QCOMPARE(m_counter->passes, 1);
        QCOMPARE(shownAtPass, shownAfter); // the pass shows the whole change
    }
}

QTEST_MAIN(TestPaintPasses)
#include "tst_paintpasses.moc"
