// SPDX-License-Identifier: MIT
#include "accessibility.h"

#include "accessible_button.h"
#include "accessible_description_box.h"
#include "accessible_form.h"
#include "form1.h"
#include "picture_frame.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPushButton>

namespace cell {

namespace {

QAccessibleInterface *lessonInterface(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (className == QLatin1String(Form1::staticMetaObject.className()))
        return new AccessibleForm(static_cast<Form1 *>(widget));
    // Qt would call it a plain client area; it is the lesson's drawing.
    if (className == QLatin1String(PictureFrame::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    auto *form = qobject_cast<Form1 *>(widget->parentWidget());
    if (!form)
        return nullptr;
    // Asked for as soon as a box gets its text, before the window has it in its table: the
    // window's only labels are the boxes.
    if (className == QLatin1String("QLabel"))
        return new AccessibleDescriptionBox(static_cast<QLabel *>(widget), form);
    // Likewise a button, before the window knows whether it names a part.
    if (auto *button = qobject_cast<QPushButton *>(widget))
        return new AccessibleButton(button, form);
    return nullptr;
}

} // namespace

void installAccessibility()
{
    QAccessible::installFactory(lessonInterface);
}

} // namespace cell
