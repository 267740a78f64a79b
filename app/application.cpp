// SPDX-License-Identifier: MIT
#include "application.h"
#include "identity.h"
#include "qt_bridge.h"

#include <QDir>
#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#ifdef Q_OS_WASM
#include <emscripten/val.h>
#endif

namespace cell {

void chooseFontEngine()
{
#ifdef Q_OS_WIN
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "windows:fontengine=freetype");
#endif
}

void chooseInputMethod()
{
#ifdef Q_OS_WASM
    // A name no input method has: Qt then makes none, and its windows take the keys themselves.
    qputenv("QT_IM_MODULE", "none");
#endif
}

void setApplicationIdentity()
{
    QCoreApplication::setApplicationName(toQString(ProgramName));
    QCoreApplication::setApplicationVersion(toQString(Version));
    // Lets the window manager match the window to its desktop entry and icon.
    QGuiApplication::setDesktopFileName(toQString(AppId));
}

void loadBundledFonts()
{
#if defined(Q_OS_WASM) || defined(Q_OS_WIN)
    // Debian's fontconfig hints glyphs lightly (vertically only); in the browser and on Windows
    // there is no fontconfig, and Qt would hint them otherwise or not at all: the same captions
    // would look bolder or narrower.
    QFont hinted = QGuiApplication::font();
    hinted.setHintingPreference(QFont::PreferVerticalHinting);
    QGuiApplication::setFont(hinted);
#endif
    const QDir fonts(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
    if (!fonts.exists())
        return; // a Linux program: the system's packages bring the fonts
    const QStringList installed = QFontDatabase::families();
    for (const auto &[family, file] : BundledFonts)
        if (!installed.contains(toQString(family)))
            QFontDatabase::addApplicationFont(fonts.filePath(toQString(file)));
}

#ifdef Q_OS_WASM
namespace {

// Watches the window for its first paint, then takes the picture away.
class StartPictureTakeover : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Once the paint is on the canvas, which Qt does before it returns to the page.
            QTimer::singleShot(0, this, [this] {
                const emscripten::val picture =
                    emscripten::val::global("document")
                        .call<emscripten::val>("getElementById", emscripten::val("start-picture"));
                if (!picture.isNull())
                    picture.call<void>("remove");
                deleteLater();
            });
        }
        return false;
    }
};

} // namespace
#endif

void takeOverFromStartPicture([[maybe_unused]] QWidget &window)
{
#ifdef Q_OS_WASM
    window.installEventFilter(new StartPictureTakeover(&window));
#endif
}

} // namespace cell
