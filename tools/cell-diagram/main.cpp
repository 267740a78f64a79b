// Paints the cell diagram and writes it as a JPEG: cell-diagram-tool OUTPUT.jpg

#include "cell_drawing.h"

#include <QCoreApplication>
#include <QImageWriter>

#include <cstdio>

int main(int argc, char *argv[])
{
    // The application object is what lets QImageWriter find the JPEG plugin.
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: cell-diagram-tool OUTPUT.jpg\n");
        return 2;
    }
    QImageWriter writer(QString::fromLocal8Bit(argv[1]), "jpeg");
    writer.setQuality(cell::DiagramJpegQuality);
    if (!writer.write(cell::paintCellDiagram())) {
        std::fprintf(stderr, "cell-diagram-tool: %s\n", qPrintable(writer.errorString()));
        return 1;
    }
    return 0;
}
