// SPDX-License-Identifier: MIT
// What each size of the cell diagram costs and how sharp its leader lines show, at each screen
// density, side by side in one run:
//   bench-diagram
// It runs itself once per QT_SCALE_FACTOR on the offscreen platform. Per ratio and picture:
// sharpness and depth of three leader lines in the frame (line_sharpness.h), the picture's
// decode time (median of 15) and the memory the frame holds (decoded picture plus its stretched
// copy at device size). Contrast is the depth against that of the 1x picture at ratio 1.
#include "diagram_placement.h"
#include "line_sharpness.h"
#include "picture_frame.h"
#include "qt_bridge.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QMap>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr std::array<double, 5> Ratios{1, 1.25, 1.5, 2, 3};

struct Figures
{
    double sharpness = 0;
    double depth = 0;
    double decodeMs = 0;
    double memoryKiB = 0;
};

double medianDecodeMs(const QString &path)
{
    std::vector<double> ms;
    for (int i = 0; i < 15; ++i) {
        QElapsedTimer timer;
        timer.start();
        QImageReader reader(path);
        const QImage image = reader.read();
        ms.push_back(timer.nsecsElapsed() / 1e6);
        if (image.isNull())
            std::exit(1);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// One line per picture scale: "scale sharpness depth decodeMs memoryKiB", then "pick scale".
int child(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QSize frameSize = cell::toQRect(cell::Image1Rect).size();
    QList<cell::PictureFrame::Picture> all;
    for (const int scale : cell::DiagramScales) {
        all.append({scale, cell::diagramResource(scale)});
        cell::PictureFrame frame;
        frame.resize(frameSize);
        frame.setPictures({{scale, cell::diagramResource(scale)}});
        frame.show();
        if (!QTest::qWaitForWindowExposed(&frame))
            return 1;
        const QImage shot = frame.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const cell::LineProfile profile = cell::measureLeaderLines(shot);
        const double memory = (cell::DiagramWidth * scale) * (cell::DiagramHeight * scale) * 4.0 +
                              shot.width() * shot.height() * 4.0;
        std::printf("%d %.3f %.2f %.3f %.0f\n", scale, profile.sharpness, profile.depth,
                    medianDecodeMs(cell::diagramResource(scale)), memory / 1024);
    }
    cell::PictureFrame frame;
    frame.setPictures(all);
    std::printf("pick %d\n", frame.shownScale());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv);

    QCoreApplication app(argc, argv);
    std::printf("Picture sizes (resource bytes):\n");
    for (const int scale : cell::DiagramScales) {
        // Read through a child-free path: the resources live in the app library, linked here.
        QFile file(cell::diagramResource(scale));
        std::printf("  %dx  %4d x %4d  %7lld bytes\n", scale, cell::DiagramWidth * scale,
                    cell::DiagramHeight * scale, file.open(QIODevice::ReadOnly) ? file.size() : -1);
    }

    QMap<double, QMap<int, Figures>> figures;
    QMap<double, int> picks;
    for (const double ratio : Ratios) {
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(ratio));
        run.setProcessEnvironment(env);
        run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        if (!run.waitForFinished(120000) || run.exitCode() != 0) {
            std::fprintf(stderr, "child at %g failed: %s\n", ratio,
                         run.readAllStandardError().constData());
            return 1;
        }
        for (const QByteArray &line : run.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() == 2 && f[0] == "pick")
                picks[ratio] = f[1].toInt();
            else if (f.size() == 5)
                figures[ratio][f[0].toInt()] = {f[1].toDouble(), f[2].toDouble(), f[3].toDouble(),
                                                f[4].toDouble()};
        }
    }
    const double baseDepth = figures[1][1].depth;

    std::printf("\nEach picture at each ratio: sharpness / contrast against 1x at 1 / decode ms "
                "/ memory KiB\n");
    std::printf("%-6s", "ratio");
    for (const int scale : cell::DiagramScales)
        std::printf("  %-31s", qPrintable(QStringLiteral("%1x").arg(scale)));
    std::printf("\n");
    for (const double ratio : Ratios) {
        std::printf("%-6g", ratio);
        for (const int scale : cell::DiagramScales) {
            const Figures &f = figures[ratio][scale];
            std::printf("  %4.2f / %4.2f / %5.2f / %8.0f", f.sharpness, f.depth / baseDepth,
                        f.decodeMs, f.memoryKiB);
        }
        std::printf("\n");
    }

    std::printf("\nToday (1x at every ratio) against the picked size; goal above 1: sharpness "
                ">= 0.65, contrast >= 0.95\n");
    std::printf("%-6s  %-9s %-9s  %-5s %-9s %-9s %-9s %-10s\n", "ratio", "sharp 1x", "contr 1x",
                "pick", "sharp", "contrast", "decode ms", "memory KiB");
    for (const double ratio : Ratios) {
        const Figures &today = figures[ratio][1];
        const Figures &picked = figures[ratio][picks[ratio]];
        std::printf("%-6g  %-9.2f %-9.2f  %-5s %-9.2f %-9.2f %-9.2f %-10.0f\n", ratio,
                    today.sharpness, today.depth / baseDepth,
                    qPrintable(QStringLiteral("%1x").arg(picks[ratio])), picked.sharpness,
                    picked.depth / baseDepth, picked.decodeMs, picked.memoryKiB);
    }
    return 0;
}
