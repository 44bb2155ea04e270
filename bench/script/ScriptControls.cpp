/*
 * Drives Qt widgets for scripts the way a user would, and reports their state as text. FindControl
 * finds a control by object name, and SetControl sends a property to the matching setter. That
 * setter works through events or through the user-level calls of the widget (click, selection,
 * typing), then returns an empty string on success or a short reason. ClickAt and DragAt build
 * mouse events and send them straight to the deepest widget. DumpControls writes each named widget
 * as lines of the form name.property=value, and item views, menus and actions follow the same
 * format.
 */
#include "ScriptControls.h"

#include "EditZahl.h"
#include "KeyAction.h"
#include "KeyCodes.h"
#include "ObjectNames.h"
#include "ScriptKeys.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWidgetAction>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace mvd::script {

// The event carries both the local position and the matching global position, mapped from the
// target. sendEvent delivers it synchronously, so the target has handled it before this returns.
void SendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
    Qt::KeyboardModifiers modifiers)
{
    QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, buttons, modifiers);
    QApplication::sendEvent(target, &event);
}

namespace {

// Converts to std::string for the error messages that the setters return.
std::string Utf8(const QString& text)
{
    return text.toStdString();
}

// Escapes each dumped value so it stays on one line. Backslashes are doubled first, so the ones
// added for line ends are not doubled again. For example, a, backslash, b, newline, c becomes
// a\\b\nc.
QString Escaped(QString value)
{
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    value.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    value.replace(QChar(0x2029), QStringLiteral("\\n")); // paragraph ends of rich text
    return value;
}

// Surrounding spaces are removed before ParseInt sees the text, so " 3 " reads as 3.
bool ToNumber(const QString& text, long long& value)
{
    return ParseInt(text.trimmed().toStdString(), value);
}

bool ToReal(const QString& text, double& value)
{
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok;
}

// Only Shift and Ctrl become keyboard modifiers. The other click flags choose the button (Right)
// or the repeat (Double) in Click.
Qt::KeyboardModifiers KeyModifiers(const TClickModifiers& mods)
{
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    if (mods.Shift)
        modifiers |= Qt::ShiftModifier;
    if (mods.Ctrl)
        modifiers |= Qt::ControlModifier;
    return modifiers;
}

// The deepest widget at the point and the point in its pixels, as the
// window system delivers a click.
QWidget* TargetAt(QWidget* control, QPoint& point)
{
    // childAt gives null when the point hits the control itself, and then the point stays
    // unchanged. For a child placed at (5,5), the point (10,10) becomes (5,5) in the child.
    QWidget* child = control->childAt(point);
    if (!child)
        return control;
    point = child->mapFrom(control, point);
    return child;
}

// Sends the sequence in the order a real click arrives: press, then the context-menu request for a
// right click, then release, then for a double click a further double-click and release.
void Click(QWidget* target, QPoint pos, const TClickModifiers& mods)
{
    const Qt::MouseButton button = mods.Right ? Qt::RightButton : Qt::LeftButton;
    const Qt::KeyboardModifiers modifiers = KeyModifiers(mods);
    // A press can close or delete the target. The QPointer becomes null then, and every later
    // event is skipped.
    QPointer<QWidget> alive(target);
    SendMouse(target, QEvent::MouseButtonPress, pos, button, button, modifiers);
    if (mods.Right && alive) {
        // The window system follows a right press with a context-menu request.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, pos, target->mapToGlobal(pos), modifiers);
        QApplication::sendEvent(target, &menu);
    }
    if (alive)
        SendMouse(target, QEvent::MouseButtonRelease, pos, button, Qt::NoButton, modifiers);
    if (mods.Double && alive) {
        SendMouse(target, QEvent::MouseButtonDblClick, pos, button, button, modifiers);
        if (alive)
            SendMouse(target, QEvent::MouseButtonRelease, pos, button, Qt::NoButton, modifiers);
    }
}

// The line edit that typing into the control reaches.
QLineEdit* EditOf(QWidget* control)
{
    // Spin boxes and combo boxes take typing through an inner QLineEdit child. When none is found
    // the result is null, and SetControl reports that there is no text.
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit;
    if (qobject_cast<QAbstractSpinBox*>(control) || qobject_cast<QComboBox*>(control))
        return control->findChild<QLineEdit*>();
    return nullptr;
}

// Leaves the control as Tab would, so that what it does on leaving runs.
void LeaveControl(QWidget* control)
{
    // Walks the focus chain until it comes back to the control. The next widget must take Tab
    // focus, be visible and enabled, sit in the same window and not be a child of the control. If
    // no widget qualifies, clearFocus still takes the focus away.
    for (QWidget* next = control->nextInFocusChain(); next && next != control; next = next->nextInFocusChain())
        if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled()
            && next->window() == control->window() && !control->isAncestorOf(next)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    control->clearFocus();
}

// Gives an empty string on success. The whole content is selected first, so the typed value
// replaces the old text instead of adding to it.
std::string TypeInto(QWidget* control, QWidget* edit, const QString& value)
{
    if (!control->isEnabled())
        return "is disabled";
    // Focus changes reach only the active window: a dialog the platform
    // did not activate would never see its edit left.
    if (!edit->window()->isActiveWindow())
        QApplication::setActiveWindow(edit->window());
    edit->setFocus(Qt::OtherFocusReason);
    if (auto* line = qobject_cast<QLineEdit*>(edit)) {
        if (line->isReadOnly())
            return "is read-only";
        line->selectAll();
    } else if (auto* text = qobject_cast<QTextEdit*>(edit)) {
        if (text->isReadOnly())
            return "is read-only";
        text->selectAll();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(edit)) {
        if (plain->isReadOnly())
            return "is read-only";
        plain->selectAll();
    }
    if (value.isEmpty()) {
        // Nothing to type: what is selected goes as a user deletes it.
        for (const QEvent::Type type : { QEvent::KeyPress, QEvent::KeyRelease }) {
            QKeyEvent key(type, Qt::Key_Backspace, Qt::NoModifier);
            QApplication::sendEvent(edit, &key);
        }
    } else {
        TypeText(value, edit, false);
    }
    // Leaving comes after typing, so the control's leave handling sees the complete new value.
    LeaveControl(edit);
    Settle();
    return {};
}

// Clicks an item of a view where it is drawn, after scrolling to it.
void ClickItem(QAbstractItemView* view, const QModelIndex& index)
{
    // Scrolling first gives visualRect a rectangle inside the viewport. The plain left click goes
    // to the viewport, which is where item views receive mouse events, at the item's centre.
    view->scrollTo(index);
    const QRect rect = view->visualRect(index);
    Click(view->viewport(), rect.center(), {});
    Settle();
}

// Walks down one level per path part and takes the first row whose column-0 display text equals
// that part exactly. It returns an invalid index as soon as a part has no match, or for an empty
// path. For example, "Strings>Violin" finds the top-level "Strings" and then its child "Violin".
QModelIndex FindPath(const QAbstractItemModel& model, const QStringList& path)
{
    QModelIndex parent;
    QModelIndex found;
    for (const QString& part : path) {
        found = QModelIndex();
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            if (model.data(index).toString() == part) {
                found = index;
                break;
            }
        }
        if (!found.isValid())
            return found;
        parent = found;
    }
    return found;
}

// Works as the reverse of FindPath: it joins the display texts from the top level down to the
// index with '>'.
QString PathOf(const QModelIndex& index)
{
    QStringList parts;
    for (QModelIndex i = index; i.isValid(); i = i.parent())
        parts.prepend(i.data().toString());
    return parts.join(QLatin1Char('>'));
}

// Lists entries depth first, each entry before its children. This is the order CollectMarks
// follows for trees, so marks and paths line up one to one.
void CollectPaths(const QAbstractItemModel& model, const QModelIndex& parent, QStringList& paths)
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        paths << PathOf(index);
        CollectPaths(model, index, paths);
    }
}

// The check mark of an entry as dump prints it (that of the first column
// of its row that has one): 0, 1, 2 (mixed), or "-" for an entry without one.
QString CheckMark(const QModelIndex& entry)
{
    QVariant state;
    bool found = false;
    // Stops at the first column whose check-state data is valid. An entry with no check state in
    // any column gives "-".
    for (int column = 0; column < entry.model()->columnCount(entry.parent()) && !found; ++column) {
        const QModelIndex index = entry.siblingAtColumn(column);
        // A view draws a check box where the entry holds a check state.
        state = index.data(Qt::CheckStateRole);
        found = state.isValid();
    }
    if (!found)
        return QStringLiteral("-");
    // Any value other than Checked or PartiallyChecked, Unchecked included, prints as 0.
    switch (state.toInt()) {
    case Qt::Checked:
        return QStringLiteral("1");
    case Qt::PartiallyChecked:
        return QStringLiteral("2");
    default:
        return QStringLiteral("0");
    }
}

// The check marks of the entries in the order dump lists them (rows, or the
// tree's entries depth first); empty when no entry has one.
void CollectMarks(const QAbstractItemModel& model, const QModelIndex& parent, bool tree, QStringList& marks)
{
    // A flat view reads only top-level rows, in the same order as RowsOf.
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        marks << CheckMark(index);
        if (tree)
            CollectMarks(model, index, tree, marks);
    }
}

// Rows of a flat view: its first column, or every column joined by "|".
QStringList RowsOf(const QAbstractItemModel& model)
{
    // Only top-level rows are read. A row with the two columns "C4" and "quarter" gives
    // "C4|quarter", and a row with one column is just its text.
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model.columnCount(); ++column)
            cells << model.data(model.index(row, column)).toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Names the valid range. A count of 0 gives "outside 0..-1".
std::string IndexOutside(long long index, int count)
{
    return "index " + std::to_string(index) + " outside 0.." + std::to_string(count - 1);
}

// A combo also accepts -1, which clears its current entry without emitting the user signals. Every
// other control needs an index from 0 to count - 1.
std::string SetCurrentIndex(QWidget* control, long long index)
{
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (index < -1 || index >= combo->count())
            return IndexOutside(index, combo->count());
        combo->setCurrentIndex(static_cast<int>(index));
        // setCurrentIndex does not emit activated or textActivated, because Qt emits those only
        // for a user's pick. They are emitted here by hand, so handlers of a real choice run.
        if (index >= 0) {
            // What the combo says when a user picks from its list.
            emit combo->activated(static_cast<int>(index));
            emit combo->textActivated(combo->itemText(static_cast<int>(index)));
        }
        return {};
    }
    // Pages and tabs switch as a click on their tab does.
    auto page = [index](auto* w) {
        if (index < 0 || index >= w->count())
            return IndexOutside(index, w->count());
        w->setCurrentIndex(static_cast<int>(index));
        return std::string();
    };
    if (auto* tabs = qobject_cast<QTabWidget*>(control))
        return page(tabs);
    if (auto* bar = qobject_cast<QTabBar*>(control))
        return page(bar);
    if (auto* stack = qobject_cast<QStackedWidget*>(control))
        return page(stack);
    // For a view the index is a row under its root index. The row is clicked rather than made
    // current, so the view's own click handling runs.
    if (auto* view = qobject_cast<QAbstractItemView*>(control)) {
        const int count = view->model() ? view->model()->rowCount(view->rootIndex()) : 0;
        if (index < 0 || index >= count)
            return IndexOutside(index, count);
        ClickItem(view, view->model()->index(static_cast<int>(index), 0, view->rootIndex()));
        return {};
    }
    return "has no currentIndex";
}

// A combo takes its exact item first, and an editable combo without that item has the text typed
// in. Tabs compare captions without '&' and without any text after a tab. Views take a '>' path,
// and a tree first expands every ancestor so the item gets a visible rectangle before it is
// clicked.
std::string SetCurrentText(QWidget* control, const QString& value)
{
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        const int index = combo->findText(value, Qt::MatchExactly);
        if (index >= 0)
            return SetCurrentIndex(control, index);
        if (combo->isEditable())
            return TypeInto(control, EditOf(control), value);
        return "has no entry \"" + Utf8(value) + "\"";
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(control)) {
        for (int i = 0; i < tabs->count(); ++i)
            if (CleanCaption(tabs->tabText(i)) == value)
                return SetCurrentIndex(control, i);
        return "has no page \"" + Utf8(value) + "\"";
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(control)) {
        if (!view->model())
            return "has no items";
        const QModelIndex index = FindPath(*view->model(), value.split(QLatin1Char('>')));
        if (!index.isValid())
            return "has no item \"" + Utf8(value) + "\"";
        if (auto* tree = qobject_cast<QTreeView*>(view))
            for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
                tree->expand(parent);
        ClickItem(view, index);
        return {};
    }
    return "has no currentText";
}

// State 0 is off, 1 is on and 2 is mixed. Values outside 0 to 2 are rejected before anything else
// is checked.
std::string SetChecked(QWidget* control, long long state)
{
    if (state < 0 || state > 2)
        return "checked takes 0, 1 or 2";
    if (!control->isEnabled())
        return "is disabled";
    if (auto* group = qobject_cast<QGroupBox*>(control)) {
        if (!group->isCheckable() || state == 2)
            return group->isCheckable() ? "has no mixed state" : "is not checkable";
        // A checkable group box is set directly; it has no mixed state.
        group->setChecked(state == 1);
        return {};
    }
    auto* button = qobject_cast<QAbstractButton*>(control);
    if (!button || !button->isCheckable())
        return "is not checkable";
    // Three clicks are enough to reach any state of a tristate box, and one click for a two-state
    // box. The loop stops as soon as the box shows the wanted state.
    if (auto* box = qobject_cast<QCheckBox*>(button)) {
        const Qt::CheckState wanted = state == 0 ? Qt::Unchecked : state == 1 ? Qt::Checked : Qt::PartiallyChecked;
        if (wanted == Qt::PartiallyChecked && !box->isTristate())
            return "has no mixed state";
        // Clicks as a user gives them, until the box shows the state.
        for (int i = 0; i < 3 && box->checkState() != wanted; ++i)
            box->click();
        return {};
    }
    if (state == 2)
        return "has no mixed state";
    // A button already in the wanted state gets no click, so its toggle handlers do not fire.
    if (button->isChecked() == (state == 1))
        return {};
    // Clicking a checked auto-exclusive button, such as a radio button, leaves it checked. It can
    // only be switched off by choosing another button of its group.
    if (state == 0 && button->autoExclusive())
        return "is switched off by choosing another";
    button->click();
    return {};
}

// The value is parsed as a real number before the enabled check. Integer controls truncate toward
// zero, so "2.7" sets 2 on a spin box or slider.
std::string SetValue(QWidget* control, const QString& value)
{
    double number = 0;
    if (!ToReal(value, number))
        return "not a number: " + Utf8(value);
    if (!control->isEnabled())
        return "is disabled";
    if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        spin->setValue(static_cast<int>(number));
        return {};
    }
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(control)) {
        spin->setValue(number);
        return {};
    }
    if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
        slider->setValue(static_cast<int>(number));
        return {};
    }
    if (auto* edit = qobject_cast<TEditZahl*>(control)) {
        edit->SetValue(static_cast<long double>(number));
        return {};
    }
    // As a last resort, any control with a "value" property in its meta-object takes the number as
    // a double variant.
    if (control->metaObject()->indexOfProperty("value") >= 0) {
        control->setProperty("value", number);
        return {};
    }
    return "has no value";
}

// Takes row numbers separated by commas and skips empty parts, so an empty value clears the
// selection. One bad number returns before anything changes. The Rows flag widens each index to
// its whole row.
std::string SetSelected(QWidget* control, const QString& value)
{
    auto* view = qobject_cast<QAbstractItemView*>(control);
    if (!view || !view->model() || !view->selectionModel())
        return "has no rows to select";
    QItemSelection selection;
    const int count = view->model()->rowCount(view->rootIndex());
    for (const QString& part : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        long long row = 0;
        if (!ToNumber(part, row))
            return "not a row number: " + Utf8(part);
        if (row < 0 || row >= count)
            return IndexOutside(row, count);
        const QModelIndex index = view->model()->index(static_cast<int>(row), 0, view->rootIndex());
        selection.select(index, index);
    }
    view->selectionModel()->select(
        selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return {};
}

// Writes one dump line of the form name.property=value, for example ok.enabled=1.
void Add(std::vector<QString>& lines, const QString& name, const char* property, const QString& value)
{
    lines.push_back(name + QLatin1Char('.') + QLatin1String(property) + QLatin1Char('=') + Escaped(value));
}

void Add(std::vector<QString>& lines, const QString& name, const char* property, long long value)
{
    Add(lines, name, property, QString::number(value));
}

// Writes the count line first, then one items line per entry in the given order.
void AddItems(std::vector<QString>& lines, const QString& name, const QStringList& items)
{
    Add(lines, name, "count", items.size());
    for (const QString& item : items)
        Add(lines, name, "items", item);
}

// DumpControls skips widgets with no object name and widgets whose name has Qt's own qt_ prefix.
bool IsInternal(const QWidget* w)
{
    const QString name = w->objectName();
    return name.isEmpty() || name.startsWith(QLatin1String("qt_"));
}

} // namespace

// Reads the dynamic type through typeid and demangles it; __cxa_demangle allocates with malloc,
// hence std::free. If demangling fails, the meta-object's class name is used instead. The
// namespace is removed, so "mvd::TEditZahl" gives "TEditZahl".
QString ClassNameOf(const QObject* object)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(typeid(*object).name(), nullptr, nullptr, &status), std::free);
    QString name = status == 0 && demangled ? QString::fromLatin1(demangled.get())
                                            : QString::fromLatin1(object->metaObject()->className());
    const qsizetype colon = name.lastIndexOf(QLatin1String("::"));
    return colon >= 0 ? name.mid(colon + 2) : name;
}

// Drops everything from the first tab on, and skips each '&' that has a character after it.
// "&Open\tCtrl+O" gives "Open", "&&" gives "&", and a trailing '&' is kept.
QString CleanCaption(const QString& text)
{
    QString caption = text.section(QLatin1Char('\t'), 0, 0);
    QString clean;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        clean += caption[i];
    }
    return clean;
}

// Returns the root itself if its name matches. Otherwise findChildren searches the whole subtree,
// and the first visible match wins over the first hidden one. Null means no widget has that name.
QWidget* FindControl(QWidget* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    QWidget* hidden = nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name)) {
        if (w->isVisible())
            return w;
        if (!hidden)
            hidden = w;
    }
    return hidden;
}

// Routes each property to its setter, and each setter returns an empty string on success or the
// reason for failure. A text edit or plain text edit takes typing itself when EditOf finds no line
// edit inside it.
std::string SetControl(QWidget* control, const std::string& property, const QString& value)
{
    long long number = 0;
    if (property == "text") {
        QWidget* edit = EditOf(control);
        if (!edit && (qobject_cast<QTextEdit*>(control) || qobject_cast<QPlainTextEdit*>(control)))
            edit = control;
        if (!edit)
            return "has no text to type into";
        return TypeInto(control, edit, value);
    }
    if (property == "checked") {
        if (!ToNumber(value, number))
            return "not a number: " + Utf8(value);
        return SetChecked(control, number);
    }
    if (property == "currentIndex") {
        if (!ToNumber(value, number))
            return "not a number: " + Utf8(value);
        if (!control->isEnabled())
            return "is disabled";
        return SetCurrentIndex(control, number);
    }
    if (property == "currentText") {
        if (!control->isEnabled())
            return "is disabled";
        return SetCurrentText(control, value);
    }
    // SetValue checks for a number before the enabled check, so a bad value is reported even on a
    // disabled control.
    if (property == "value")
        return SetValue(control, value);
    if (property == "selected") {
        if (!control->isEnabled())
            return "is disabled";
        return SetSelected(control, value);
    }
    return "unknown property " + property;
}

// A left press uses QAbstractButton::click, which emits the button's signals without mouse events.
// A right press goes through the sent mouse events and the context-menu request at the button's
// centre.
std::string PressButton(QWidget* control, bool right)
{
    auto* button = qobject_cast<QAbstractButton*>(control);
    if (!button)
        return "is not a button";
    if (!button->isVisible())
        return "is not visible";
    if (!button->isEnabled())
        return "is disabled";
    if (right) {
        TClickModifiers mods;
        mods.Right = true;
        Click(button, button->rect().center(), mods);
    } else {
        button->click();
    }
    return {};
}

// Searches every QTreeWidget under the root for an item whose column-0 ItemNameRole data equals
// the name, and handles only the first match. found stays false when no item matched. Any value
// other than "0" counts as on.
std::string SetNamedItem(QWidget* root, const QString& name, const std::string& property, const QString& value,
    bool& found)
{
    found = false;
    if (!root)
        return {};
    for (QTreeWidget* tree : root->findChildren<QTreeWidget*>()) {
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            QTreeWidgetItem* item = *it;
            if (item->data(0, ItemNameRole).toString() != name)
                continue;
            found = true;
            if (!tree->isEnabled())
                return "is disabled";
            const bool on = value != QLatin1String("0");
            if (property == "checked") {
                if (!(item->flags() & Qt::ItemIsUserCheckable))
                    return "has no check mark";
                item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
                return {};
            }
            if (property == "selected") {
                // Ancestors are expanded so the selected item is shown.
                for (QTreeWidgetItem* up = item->parent(); up; up = up->parent())
                    up->setExpanded(true);
                tree->setCurrentItem(item);
                item->setSelected(on);
                // setCurrentItem and setSelected do not emit itemClicked, which a user's click
                // would, so it is emitted here for column 0.
                emit tree->itemClicked(item, 0);
                return {};
            }
            return "takes only checked or selected";
        }
    }
    return {};
}

void ClickAt(QWidget* control, QPoint point, const TClickModifiers& mods)
{
    // A control inside a scrolled area is brought into view first.
    for (QWidget* w = control->parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            // The point is mapped into the area's content widget. ensureVisible then scrolls only
            // the nearest scroll area so the point lies inside its default margins.
            const QPoint inArea = control->mapTo(area->widget(), point);
            area->ensureVisible(inArea.x(), inArea.y());
            break;
        }
    QWidget* target = TargetAt(control, point);
    // A click of the user's activates its window (the window manager's
    // click to focus; after a dialog closed no window may be active) and
    // gives the focus to the first widget from the one clicked up to its
    // window that takes it by clicking (a field of a tool bar, an edit of a
    // dialog); a sent click does neither.
    if (!target->window()->isActiveWindow() && !QApplication::activeModalWidget())
        QApplication::setActiveWindow(target->window());
    // The search for a widget that takes focus by click stops at the window's edge, so a parent
    // window never takes the focus.
    for (QWidget* w = target; w; w = w->parentWidget()) {
        if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus)) {
            w->setFocus(Qt::MouseFocusReason);
            break;
        }
        if (w->isWindow())
            break;
    }
    // Click receives the point already mapped into the deepest child by TargetAt.
    Click(target, point, mods);
}

// Drags with the left button: a press at from, eight moves along a straight line, then a release
// at to. Each move reports no button changing, with the left button held.
void DragAt(QWidget* target, QPoint from, QPoint to, const TClickModifiers& mods)
{
    const Qt::KeyboardModifiers modifiers = KeyModifiers(mods);
    QPointer<QWidget> alive(target);
    SendMouse(target, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, modifiers);
    constexpr int Steps = 8;
    for (int i = 1; i <= Steps && alive; ++i) {
        // Each step lies the fraction i/8 of the way. From (0,0) to (80,40), the first move is at
        // (10,5) and the eighth at (80,40).
        const QPoint at = from + (to - from) * i / Steps;
        SendMouse(target, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, modifiers);
        Settle();
    }
    if (alive)
        SendMouse(target, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
}

// Writes the lines for the first widget kind that matches. The order of the casts matters, because
// a check box is also a button and a tree view is also an item view. The enabled and visible lines
// always come last, and visible reflects isHidden, not whether the widget is on screen.
void DumpControl(QWidget* w, std::vector<QString>& lines)
{
    const QString name = w->objectName();
    if (w->isWindow())
        Add(lines, name, "caption", w->windowTitle());
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        Add(lines, name, "caption", CleanCaption(button->text()));
        if (auto* box = qobject_cast<QCheckBox*>(w))
            Add(lines, name, "checked", box->checkState() == Qt::Checked ? 1 : box->checkState() == Qt::Unchecked ? 0 : 2);
        else if (button->isCheckable())
            Add(lines, name, "checked", button->isChecked() ? 1 : 0);
        // Buttons that cycle through states on each click.
        if (const QVariant state = button->property("state"); state.isValid())
            Add(lines, name, "value", state.toInt());
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        Add(lines, name, "caption", label->text());
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        Add(lines, name, "caption", CleanCaption(group->title()));
        if (group->isCheckable())
            Add(lines, name, "checked", group->isChecked() ? 1 : 0);
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        Add(lines, name, "text", edit->text());
        if (auto* number = qobject_cast<TEditZahl*>(w))
            Add(lines, name, "value", QString::number(static_cast<double>(number->GetValue()), 'g', 12));
    } else if (auto* text = qobject_cast<QTextEdit*>(w)) {
        Add(lines, name, "text", text->toPlainText());
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        Add(lines, name, "text", plain->toPlainText());
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        Add(lines, name, "currentIndex", combo->currentIndex());
        Add(lines, name, "currentText", combo->currentText());
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        AddItems(lines, name, items);
    } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
        Add(lines, name, "text", spin->text());
        Add(lines, name, "value", spin->value());
    } else if (auto* real = qobject_cast<QDoubleSpinBox*>(w)) {
        Add(lines, name, "text", real->text());
        Add(lines, name, "value", QString::number(real->value(), 'g', 12));
    } else if (auto* slider = qobject_cast<QAbstractSlider*>(w)) {
        Add(lines, name, "value", slider->value());
        // A slider whose ticks are hidden shows no choice.
        if (auto* ticks = qobject_cast<QSlider*>(w))
            Add(lines, name, "ticks", ticks->tickPosition() == QSlider::NoTicks ? 0 : 1);
    } else if (auto* progress = qobject_cast<QProgressBar*>(w)) {
        Add(lines, name, "value", progress->value());
    } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        Add(lines, name, "currentIndex", tabs->currentIndex());
        Add(lines, name, "currentText", CleanCaption(tabs->tabText(tabs->currentIndex())));
        QStringList items;
        for (int i = 0; i < tabs->count(); ++i)
            items << CleanCaption(tabs->tabText(i));
        AddItems(lines, name, items);
    } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
        Add(lines, name, "currentIndex", bar->currentIndex());
        Add(lines, name, "currentText", CleanCaption(bar->tabText(bar->currentIndex())));
        QStringList items;
        for (int i = 0; i < bar->count(); ++i)
            items << CleanCaption(bar->tabText(i));
        AddItems(lines, name, items);
    } else if (auto* stack = qobject_cast<QStackedWidget*>(w)) {
        Add(lines, name, "currentIndex", stack->currentIndex());
    } else if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->model()) {
        const QAbstractItemModel& model = *view->model();
        const QModelIndex current = view->currentIndex();
        // A tree view counts as a tree only when its first top-level row has children, and a
        // QListWidget never does. Any other tree view is dumped row by row, like a list.
        const bool tree = qobject_cast<QTreeView*>(w) && !qobject_cast<QListWidget*>(w) && model.columnCount() >= 1
            && model.rowCount() > 0 && model.hasChildren(model.index(0, 0));
        if (tree) {
            Add(lines, name, "currentText", current.isValid() ? PathOf(current.siblingAtColumn(0)) : QString());
            QStringList paths;
            CollectPaths(model, QModelIndex(), paths);
            AddItems(lines, name, paths);
        } else {
            Add(lines, name, "currentIndex", current.isValid() ? current.row() : -1);
            Add(lines, name, "currentText", current.isValid() ? current.siblingAtColumn(0).data().toString() : QString());
            AddItems(lines, name, RowsOf(model));
        }
        // A check list shows its marks, one per entry in the order above.
        QStringList marks;
        CollectMarks(model, QModelIndex(), tree, marks);
        // The checked line is written only when at least one entry has a mark, which means not
        // every entry gave "-".
        if (marks.size() != marks.count(QStringLiteral("-")))
            Add(lines, name, "checked", marks.join(QLatin1Char(',')));
        if (view->selectionModel()) {
            QStringList rows;
            for (const QModelIndex& index : view->selectionModel()->selectedRows())
                rows << QString::number(index.row());
            // An empty selection still writes a selected line with an empty value.
            Add(lines, name, "selected", rows.join(QLatin1Char(',')));
        }
    }
    // A menu or tool bar lists its entries: their captions, the object
    // names of those that carry one, and each named command as dump NAME
    // shows it.
    if (qobject_cast<QMenu*>(w) || qobject_cast<QToolBar*>(w)) {
        QStringList captions;
        QStringList names;
        std::vector<const QAction*> commands;
        for (const QAction* a : w->actions()) {
            if (a->isSeparator() || qobject_cast<const QWidgetAction*>(a))
                continue;
            captions << CleanCaption(a->text());
            // A submenu entry is named by its menu's object name. Only entries without a submenu
            // that have their own name are dumped as commands.
            const QString own = a->menu() ? a->menu()->objectName() : a->objectName();
            if (!own.isEmpty())
                names << own;
            if (!a->menu() && !a->objectName().isEmpty())
                commands.push_back(a);
        }
        AddItems(lines, name, captions);
        for (const QString& own : names)
            Add(lines, name, "entries", own);
        for (const QAction* a : commands)
            DumpAction(*a, lines);
    }
    // A control that paints its own content offers what it shows.
    const QVariant items = w->property("items");
    if (items.isValid())
        for (const QString& item : items.toStringList())
            Add(lines, name, "items", item);
    // A control whose place is part of what it shows (the key overlay's
    // keys) offers its geometry and hint.
    if (w->property("dumpGeometry").toBool()) {
        const QRect g = w->geometry();
        Add(lines, name, "geometry", QStringLiteral("%1,%2,%3,%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()));
        Add(lines, name, "hint", w->toolTip());
    }
    Add(lines, name, "enabled", w->isEnabled() ? 1 : 0);
    Add(lines, name, "visible", w->isHidden() ? 0 : 1);
}

// The root comes first, then every named descendant in findChildren order.
void DumpControls(QWidget* root, std::vector<QString>& lines)
{
    if (!IsInternal(root))
        DumpControl(root, lines);
    for (QWidget* w : root->findChildren<QWidget*>())
        if (!IsInternal(w))
            DumpControl(w, lines);
}

void DumpAction(const QAction& action, std::vector<QString>& lines)
{
    const QString name = action.objectName();
    Add(lines, name, "caption", CleanCaption(action.text()));
    Add(lines, name, "enabled", action.isEnabled() ? 1 : 0);
    Add(lines, name, "checked", action.isChecked() ? 1 : 0);
    Add(lines, name, "visible", action.isVisible() ? 1 : 0);
    // No action holds a Qt shortcut: menus show the key after a tab.
    Add(lines, name, "shortcut", action.text().section(QLatin1Char('\t'), 1));
    // The icon line is 1 when the action has a non-null icon and 0 otherwise.
    Add(lines, name, "icon", action.icon().isNull() ? 0 : 1);
}

// Writes the same six lines as DumpAction from the key action's fields, so both kinds read alike.
// The icon line is 1 when ImageIndex is 0 or more.
void DumpKeyAction(const TAction& action, std::vector<QString>& lines)
{
    const QString name = QString::fromStdString(action.Name);
    Add(lines, name, "caption", QString::fromStdString(action.Caption));
    Add(lines, name, "enabled", action.Enabled ? 1 : 0);
    Add(lines, name, "checked", action.Checked ? 1 : 0);
    Add(lines, name, "visible", action.Visible ? 1 : 0);
    Add(lines, name, "shortcut", QString::fromStdString(ShortCutToText(action.ShortCut)));
    Add(lines, name, "icon", action.ImageIndex >= 0 ? 1 : 0);
}

} // namespace mvd::script
