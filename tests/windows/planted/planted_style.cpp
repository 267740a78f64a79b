// SPDX-License-Identifier: MIT
// A style plugin that leaves a mark when it is loaded, for check_installer.sh to plant above the
// program's folder, where Qt would look for plugins had it taken its prefix from what lies around
// Qt6Core.dll rather than from the program's compiled-in qt.conf.
#include <QFile>
#include <QStylePlugin>

namespace {
// Written as the DLL is loaded, before Qt asks it for anything.
[[maybe_unused]] const bool marked = [] {
    QFile mark(QStringLiteral("C:/planted-plugin-loaded.txt"));
    return mark.open(QIODevice::WriteOnly);
}();
} // namespace

class PlantedStylePlugin : public QStylePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QStyleFactoryInterface_iid FILE "planted_style.json")

public:
    // None: Qt goes on to the next style it would take.
    QStyle *create(const QString &) override { return nullptr; }
};

#include "planted_style.moc"
