// SPDX-License-Identifier: MIT
// Every caption and text, in the program's tables and in the live window, against a copy typed
// from the lesson (lesson_texts.tsv), character by character: a slip in a table shows here.
#include "commands.h"
#include "form1.h"
#include "qt_bridge.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace cell;

namespace {

// The lesson's texts by control name, in file order.
QList<std::pair<QString, QString>> lessonTexts()
{
    QList<std::pair<QString, QString>> texts;
    QFile file(QStringLiteral(LESSON_TEXTS));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", LESSON_TEXTS);
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype tab = line.indexOf('\t');
        if (tab < 0)
            qFatal("no tab in %s", line.constData());
        texts.append({QString::fromLatin1(line.left(tab)), QString::fromUtf8(line.mid(tab + 1))});
    }
    return texts;
}

QString codePoint(const QString &text, qsizetype i)
{
    if (i >= text.size())
        return QStringLiteral("the end");
    return QStringLiteral("«%1» U+%2").arg(text[i]).arg(text[i].unicode(), 4, 16, QChar(u'0'));
}

// Empty when equal; else where the first difference is, and both texts.
QString firstDifference(const QString &shown, const QString &lesson)
{
    if (shown == lesson)
        return {};
    qsizetype i = 0;
    while (i < shown.size() && i < lesson.size() && shown[i] == lesson[i])
        ++i;
    return QStringLiteral("character %1 is %2 where the lesson has %3\n   shown: %4\n  lesson: %5")
        .arg(i + 1)
        .arg(codePoint(shown, i), codePoint(lesson, i), shown, lesson);
}

// The text a control takes from the program's tables; null for the window and the frame.
QString tableText(const QString &control)
{
    const std::string name = control.toStdString();
    if (const CellPart *part = findByNameButton(name))
        return toQString(part->caption);
    if (const CellPart *part = findByDescriptionBox(name))
        return toQString(part->description);
    for (const OverviewButton &button : OverviewButtons)
        if (button.name == name)
            return toQString(button.caption);
    return {};
}

} // namespace

class TestTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_form.reset(); }
    void everyControlHasItsText();
    void text_data();
    void text();

private:
    std::unique_ptr<Form1> m_form;
};

void TestTexts::initTestCase()
{
    m_form = std::make_unique<Form1>();
}

void TestTexts::everyControlHasItsText()
{
    QStringList lesson;
    for (const auto &[control, text] : lessonTexts())
        lesson << control;
    QStringList window{m_form->objectName()};
    for (QWidget *w : m_form->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        window << w->objectName();
    lesson.sort();
    window.sort();
    QCOMPARE(window, lesson);
}

void TestTexts::text_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("lesson");
    for (const auto &[control, text] : lessonTexts())
        QTest::newRow(qPrintable(control)) << control << text;
}

void TestTexts::text()
{
    QFETCH(QString, control);
    QFETCH(QString, lesson);

    QString shown;
    if (control == m_form->objectName()) {
        shown = m_form->windowTitle();
    } else {
        QWidget *w = m_form->findChild<QWidget *>(control, Qt::FindDirectChildrenOnly);
        QVERIFY(w);
        if (auto *button = qobject_cast<QPushButton *>(w))
            shown = button->text();
        else if (auto *box = qobject_cast<QLabel *>(w))
            shown = box->text();
        else
            shown = w->accessibleName(); // the picture is heard, not read
    }
    const QString inWindow = firstDifference(shown, lesson);
    QVERIFY2(inWindow.isEmpty(),
             qPrintable(control + QStringLiteral(" in the window: ") + inWindow));

    const QString table = tableText(control);
    if (!table.isNull()) {
        const QString inTable = firstDifference(table, lesson);
        QVERIFY2(inTable.isEmpty(),
                 qPrintable(control + QStringLiteral(" in the tables: ") + inTable));
    }
}

QTEST_MAIN(TestTexts)
#include "tst_texts.moc"
