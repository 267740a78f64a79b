// SPDX-License-Identifier: MIT
// How often the window is painted per click, and how long a click takes to reach the screen.
//   bench-commands [rounds]     platform from QT_QPA_PLATFORM (offscreen, or xcb under Xvfb)
// Paint passes are counted as tests/paint_passes.h says. On the release of the mouse button
// Qt first repaints the button in its released look, then emits clicked(), which runs the
// command: from clicked() on there must be exactly one pass, with all of the command's changes
// (none when the click changes nothing). Times run from the release.
#include "form1.h"
#include "paint_passes.h"
#include "window_sizes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

class PaintWatcher : public PaintPassCounter
{
public:
    explicit PaintWatcher(QWidget *window) : PaintPassCounter(window), m_window(window)
    {
        // Connected after the window's own connections, so this runs once the command has.
        for (QPushButton *button : window->findChildren<QPushButton *>())
            connect(button, &QPushButton::clicked, this, [this] {
                passes = 0;
                sawStaleState = false;
            });
        onPass = [this] {
            if (!expectedShown.isEmpty() && shownNow() != expectedShown)
                sawStaleState = true;
        };
    }

    bool sawStaleState = false; // a pass while the visibility was not yet the final one
    QStringList expectedShown;

    QStringList shownNow() const { return shownChildren(m_window); }

    // Handles events until a paint pass has run, then for a while longer to catch any other.
    double settle(const QElapsedTimer &clock, qint64 startNs)
    {
        double toFirstPaint = -1;
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < 40) {
            const int before = passes;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (passes > 0 && toFirstPaint < 0)
                toFirstPaint = double(clock.nsecsElapsed() - startNs) / 1e6;
            if (passes != before)
                quiet.restart();
        }
        return toFirstPaint;
    }

private:
    QWidget *m_window;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    cell::Form1 form;
    form.resize(cell::TallClientSize);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    PaintWatcher watcher(&form);
    QElapsedTimer clock;
    clock.start();
    watcher.settle(clock, clock.nsecsElapsed());

    auto button = [&](int n) {
        return form.findChild<QPushButton *>(QStringLiteral("Command%1").arg(n));
    };
    auto press = [&](int n) {
        QTest::mouseClick(button(n), Qt::LeftButton);
        watcher.settle(clock, clock.nsecsElapsed());
    };

    // Representative states, each reached from the start by a few clicks.
    struct State
    {
        const char *name;
        std::vector<int> clicks;
    };
    const std::vector<State> states{{"start", {}},
                                    {"names", {11}},
                                    {"names, one box", {11, 4}},
                                    {"everything", {16}},
                                    {"boxes only", {14}}};

    std::vector<double> repaintMs;
    for (int i = 0; i < rounds; ++i) {
        watcher.passes = 0;
        watcher.expectedShown.clear();
        const qint64 start = clock.nsecsElapsed();
        form.update();
        repaintMs.push_back(watcher.settle(clock, start));
    }
    const double repaint = median(repaintMs);
    std::printf("one repaint of the unchanged window: %.3f ms (median of %d)\n\n", repaint, rounds);
    std::printf("%-10s %-16s %9s %11s %7s\n", "button", "from", "passes", "to paint", "ratio");

    int faults = 0;
    for (int n = 1; n <= 16; ++n) {
        for (const State &state : states) {
            const bool namesShown = std::count(state.clicks.begin(), state.clicks.end(), 11) ||
                                    std::count(state.clicks.begin(), state.clicks.end(), 16);
            if (n <= 10 && !namesShown)
                continue; // a hidden name button cannot be clicked
            std::vector<double> ms;
            int maxPasses = 0, minPasses = 1 << 30;
            for (int i = 0; i < rounds; ++i) {
                press(13);
                for (int c : state.clicks)
                    press(c);
                // The display the click must give, found on a scratch run of the same click.
                QTest::mouseClick(button(n), Qt::LeftButton);
                watcher.settle(clock, clock.nsecsElapsed());
                const QStringList expected = watcher.shownNow();
                press(13);
                for (int c : state.clicks)
                    press(c);

                QTest::mousePress(button(n), Qt::LeftButton);
                watcher.settle(clock, clock.nsecsElapsed());
                watcher.passes = 0;
                watcher.sawStaleState = false;
                watcher.expectedShown = expected;
                const qint64 start = clock.nsecsElapsed();
                QTest::mouseRelease(button(n), Qt::LeftButton);
                ms.push_back(watcher.settle(clock, start));
                maxPasses = std::max(maxPasses, watcher.passes);
                minPasses = std::min(minPasses, watcher.passes);
                watcher.expectedShown.clear();
                if (watcher.sawStaleState)
                    ++faults;
            }
            // A click that changes nothing on the screen may rightly paint nothing.
            const double toPaint = median(ms);
            std::printf("Command%-3d %-16s %3d..%-3d %8.3f ms %7.2f\n", n, state.name, minPasses,
                        maxPasses, toPaint, toPaint > 0 ? toPaint / repaint : 0.0);
            if (maxPasses > 1)
                ++faults;
        }
    }
    std::printf("\n%s\n", faults ? "FAULT: a click painted more than once or showed a partial "
                                   "state"
                                 : "every click: at most one paint pass, with all its changes");
    return faults ? 1 : 0;
}
