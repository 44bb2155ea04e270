/*
 * Checks a form's descendant widgets against the naming rule. Each control of the listed kinds
 * must carry a non-empty object name that is unique within the form, unless it sits inside one of
 * Qt's composite widgets or has a qt_ name. Each tab page must also be named. Findings come back
 * as readable strings: control problems first, in findChildren order, then unnamed pages.
 */
#include "ObjectNames.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QTabWidget>
#include <QWidget>

namespace mvd {

namespace {

bool IsControl(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w)
        || qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSlider*>(w)
        || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractItemView*>(w)
        || qobject_cast<const QTabWidget*>(w) || qobject_cast<const QGroupBox*>(w);
}

// Widgets Qt makes inside its own controls (a combo box's line edit and
// list, a tab widget's bar, a spin edit's buttons) carry Qt's names or
// none; they are reached through their owner.
bool InsideQtControl(const QWidget* w, const QWidget* form)
{
    // The walk stops at the form, so only ancestors inside the form count; a list view's scroll
    // bar, for one, is skipped because its view is an ancestor.
    for (const QWidget* p = w->parentWidget(); p && p != form; p = p->parentWidget())
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractItemView*>(p)
            || qobject_cast<const QLineEdit*>(p) || qobject_cast<const QAbstractSpinBox*>(p))
            return true;
    return false;
}

QString Caption(const QWidget* w)
{
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w))
        return g->title();
    return QString();
}

} // namespace

QStringList ObjectNameProblems(const QWidget* form)
{
    QStringList problems;
    QSet<QString> seen;
    const QList<QWidget*> widgets = form->findChildren<QWidget*>();
    for (const QWidget* w : widgets) {
        if (qobject_cast<const QLabel*>(w) || !IsControl(w) || InsideQtControl(w, form))
            continue;
        // Names that Qt gives its internal widgets start with qt_ and are skipped.
        if (w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        const QString name = w->objectName();
        if (name.isEmpty()) {
            problems << QStringLiteral("unnamed %1 '%2'").arg(QString::fromLatin1(w->metaObject()->className()), Caption(w));
            continue;
        }
        // Each repeat after the first is reported, so a name used three times gives two entries.
        if (seen.contains(name))
            problems << QStringLiteral("twice: ") + name;
        seen.insert(name);
    }
    // Pages are plain widgets that IsControl leaves out, so a second pass checks each tab widget's
    // pages and names an unnamed one by its tab text.
    for (const QWidget* w : widgets)
        if (auto* tabs = qobject_cast<const QTabWidget*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->widget(i)->objectName().isEmpty())
                    problems << QStringLiteral("unnamed page '%1'").arg(tabs->tabText(i));
    return problems;
}

} // namespace mvd
