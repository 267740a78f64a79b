// SPDX-License-Identifier: MIT
// Paints the cell diagram and writes it as a JPEG: cell-diagram-tool OUTPUT.jpg [SCALE]
// SCALE, 1 unless given, is one of the sizes the program carries.

#include "cell_drawing.h"
#include "diagram_placement.h"

#include <QCoreApplication>
#include <QImageWriter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char *argv[])
{
    // The application object is what lets QImageWriter find the JPEG plugin.
    QCoreApplication app(argc, argv);
    const int scale = argc == 3 ? std::atoi(argv[2]) : 1;
    if ((argc != 2 && argc != 3) ||
        std::find(cell::DiagramScales.begin(), cell::DiagramScales.end(), scale) ==
            cell::DiagramScales.end()) {
        std::string sizes;
        for (const int size : cell::DiagramScales) {
            if (!sizes.empty())
                sizes += '|';
            sizes += std::to_string(size);
        }
        std::fprintf(stderr, "usage: cell-diagram-tool OUTPUT.jpg [%s]\n", sizes.c_str());
        return 2;
    }
    QImageWriter writer(QString::fromLocal8Bit(argv[1]), "jpeg");
    writer.setQuality(cell::DiagramJpegQuality);
    if (!writer.write(cell::paintCellDiagram(scale))) {
        std::fprintf(stderr, "cell-diagram-tool: %s\n", qPrintable(writer.errorString()));
        return 1;
    }
    return 0;
}
