#include "controls/accessibility.h"

#include "controls/form_window.h"
#include "controls/keyboard_grid.h"
#include "controls/picture_box.h"
#include "controls/surface.h"
#include "controls/text_box.h"
#include "controls/windowless.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFontMetrics>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace corsalba::accessibility {
namespace {

// The program among the running applications, as its menu entry names it. The windows keep
// their layouts' captions as titles.
const QString programName = QStringLiteral("Corsalba");
// A box that prints messages and prints none at the moment (the board's message strip).
const QString nothingPrinted = QStringLiteral("Nessun messaggio");

// Where the focus goes, as a screen reader learns it. Qt reports every control the focus passes
// while the program handles one input: a control that the handler disables hands the keyboard
// on before the handler gives it to where it belongs, and the surface is reported after the
// cell under its cursor. Orca keeps the last of such a burst only when it finds them queued
// together, and a nameless surface gives silence. So focus events wait until the input is
// handled, and then one is reported: where the keyboard is, the surface by the control it acts
// on. The news of that input travels with it, as the description of that control.
struct FocusReport {
    QPointer<QObject> held; // the object of the last focus event held back
    bool reportQueued = false;
    QString news;
    QPointer<QObject> newsCarrier; // the control whose description is the last news
};

FocusReport& focusReport()
{
    static FocusReport report;
    return report;
}

void received(QAccessibleEvent* event);

// To the platform's bridge, which takes the events while no handler is installed.
void forward(QAccessibleEvent* event)
{
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&received);
}

void describe(QObject* control, const QString& description)
{
    if (auto* widget = qobject_cast<QWidget*>(control))
        widget->setAccessibleDescription(description);
    else if (auto* windowless = qobject_cast<WindowlessControl*>(control))
        windowless->setAccessibleDescription(description);
}

// The interface the keyboard acts on: the focused widget's, or the control a widget passes the
// keyboard on to (the surface's cell under the cursor).
QAccessibleInterface* keyboardInterface(QObject* fallback)
{
    QObject* focused = QApplication::focusWidget();
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(focused ? focused : fallback);
    if (!interface)
        return nullptr;
    QAccessibleInterface* inner = interface->focusChild();
    return inner ? inner : interface;
}

void reportFocus()
{
    FocusReport& report = focusReport();
    report.reportQueued = false;
    const bool moved = !report.held.isNull();
    QAccessibleInterface* target = keyboardInterface(report.held);
    report.held = nullptr;
    const QString news = std::exchange(report.news, QString());
    if (!target)
        return;
    QObject* landed = target->object();
    if ((moved || !news.isEmpty()) && report.newsCarrier && report.newsCarrier != landed) {
        describe(report.newsCarrier, QString());
        report.newsCarrier = nullptr;
    }
    if (!news.isEmpty()) {
        describe(landed, news);
        report.newsCarrier = landed;
    }
    if (moved) {
        QAccessibleEvent focus(target, QAccessible::Focus);
        forward(&focus);
    }
}

void queueReport()
{
    FocusReport& report = focusReport();
    if (report.reportQueued)
        return;
    report.reportQueued = true;
    QMetaObject::invokeMethod(qApp, &reportFocus, Qt::QueuedConnection);
}

void received(QAccessibleEvent* event)
{
    if (event->type() != QAccessible::Focus || !QAccessible::isActive()) {
        forward(event);
        return;
    }
    QObject* object = event->object();
    if (!object) {
        if (QAccessibleInterface* interface = event->accessibleInterface())
            object = interface->object();
    }
    focusReport().held = object;
    queueReport();
}

class ApplicationAccessible : public QAccessibleApplication {
public:
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? programName : QAccessibleApplication::text(kind);
    }
};

// A screen's window: a frame (a dialog when it is kept above another window) whose controls
// a reader meets in the order the Tab key visits them.
class FormWindowAccessible : public QAccessibleWidget {
public:
    explicit FormWindowAccessible(FormWindow* window) : QAccessibleWidget(window, QAccessible::Window) {}

    const FormWindow& form() const { return *static_cast<const FormWindow*>(object()); }

    // Read from the window's flags at each query, so this answer replaces the role handed to the
    // base class at construction.
    QAccessible::Role role() const override
    {
        return widget()->windowType() == Qt::Dialog ? QAccessible::Dialog : QAccessible::Window;
    }

    // childCount(), child() and indexOfChild() must all use the Tab order list; if one fell back
    // on Qt's list of child widgets, the indexes would no longer match.
    int childCount() const override { return int(form().controlsInTabOrder().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const auto controls = form().controlsInTabOrder();
        // Checked before the conversion to size_t below, which would turn -1 into a huge index.
        if (index < 0 || index >= int(controls.size()))
            return nullptr;
        return QAccessible::queryAccessibleInterface(controls[std::size_t(index)]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto controls = form().controlsInTabOrder();
        // A null child is searched for as a null pointer, which matches no control, so it gives -1
        // like a control outside the Tab order.
        const auto found = std::find(controls.begin(), controls.end(), child ? child->object() : nullptr);
        return found == controls.end() ? -1 : int(found - controls.begin());
    }
};

// What a reader meets on the surface: the controls it shows that have a name, in reading
// order rather than stacking order: by their middles, top to bottom, then left to right
// (so a row's number, centred beside its cells, comes before them).
std::vector<WindowlessControl*> exposedControls(const Surface& surface)
{
    // The pointers are borrowed from the surface and the list is built afresh for each call; keep
    // neither it nor an index into it, since hiding, renaming or moving a control changes both.
    std::vector<WindowlessControl*> exposed;
    for (WindowlessControl* control : surface.controls()) {
        if (control->isVisible() && !control->accessibleName().isEmpty())
            exposed.push_back(control);
    }
    // Stable, so controls with the very same middle keep their stacking order and their indexes do
    // not vary from one query to the next.
    std::stable_sort(exposed.begin(), exposed.end(), [](const auto* a, const auto* b) {
        const QPoint first = a->geometry().center(), second = b->geometry().center();
        // Middles rather than tops: a label at top 50, height 20, and a cell at top 30, height 60,
        // both have their middle at y 59, so x decides and the label on the left comes first. By
        // their tops the cell would come before it.
        return first.y() != second.y() ? first.y() < second.y() : first.x() < second.x();
    });
    return exposed;
}

class WindowlessAccessible : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit WindowlessAccessible(WindowlessControl* control) : QAccessibleObject(control) {}

    WindowlessControl& control() const { return *static_cast<WindowlessControl*>(object()); }
    // Relies on the control's QObject parent being its Surface; a control parented to anything
    // else must not reach this adapter.
    Surface& surface() const { return *static_cast<Surface*>(control().parent()); }

    // The way up from the control, matching SurfaceAccessible::child() on the way down; a reader
    // needs both to walk the tree.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(&surface()); }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QAccessible::Role role() const override
    {
        // Asked before the type, so a label that can be pressed is announced as a button and not
        // as static text.
        if (control().isPressable())
            return QAccessible::Button;
        return qobject_cast<const Label*>(object()) ? QAccessible::StaticText : QAccessible::Graphic;
    }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name:
            return control().accessibleName();
        case QAccessible::Description:
            return control().accessibleDescription();
        default:
            return {};
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !control().isVisible();
        // A disabled window (the title screen under the credits) takes no click anywhere.
        state.disabled = !control().isEnabled() || !surface().isEnabled();
        const KeyboardGrid* grid = surface().keyboardGrid();
        if (surface().keyboardTarget() == &control() || (grid && grid->contains(control()))) {
            state.focusable = true;
            state.focused = surface().hasFocus() && surface().keyboardTarget() == &control();
        }
        return state;
    }

    QRect rect() const override
    {
        // The geometry is relative to the surface, while a reader expects screen coordinates: a
        // control at (40, 30) on a surface whose corner is at (200, 100) is reported at (240,
        // 130), its size unchanged.
        const QRect& box = control().geometry();
        return QRect(surface().mapToGlobal(box.topLeft()), box.size());
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The caller gets a bare void pointer, so the cast to the action base has to happen here:
        // with two base classes that part of the object lies at another address than the object
        // itself.
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return QAccessibleObject::interface_cast(type);
    }

    QStringList actionNames() const override
    {
        return control().isPressable() ? QStringList{pressAction()} : QStringList();
    }

    void doAction(const QString& action) override
    {
        // Asked again at the moment of the press, since the control may have stopped being
        // pressable after the reader fetched the action names. Any other action is ignored.
        if (action == pressAction() && control().isPressable())
            surface().press(control());
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

class SurfaceAccessible : public QAccessibleWidget {
public:
    explicit SurfaceAccessible(Surface* surface) : QAccessibleWidget(surface, QAccessible::Client) {}

    const Surface& surface() const { return *static_cast<const Surface*>(object()); }

    int childCount() const override { return int(exposedControls(surface()).size()); }

    // With the keyboard on the surface, the control it acts on (the cell under the grid's
    // cursor).
    QAccessibleInterface* focusChild() const override
    {
        WindowlessControl* target = surface().keyboardTarget();
        if (!target || !surface().hasFocus())
            return nullptr;
        return QAccessible::queryAccessibleInterface(target);
    }

    QAccessibleInterface* child(int index) const override
    {
        const auto exposed = exposedControls(surface());
        if (index < 0 || index >= int(exposed.size()))
            return nullptr;
        return QAccessible::queryAccessibleInterface(exposed[std::size_t(index)]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto exposed = exposedControls(surface());
        const auto found = std::find(exposed.begin(), exposed.end(), child ? child->object() : nullptr);
        return found == exposed.end() ? -1 : int(found - exposed.begin());
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The point arrives in screen coordinates; the controls' geometry is in the surface's.
        const QPoint at = surface().mapFromGlobal(QPoint(x, y));
        const auto exposed = exposedControls(surface());
        // The topmost in stacking order is the one seen at that point.
        WindowlessControl* seen = nullptr;
        // The walk runs from the bottom of the stack to the top and keeps the last match, so it
        // must not stop at the first. Hidden and unnamed controls are passed over, so a named
        // control under an unnamed picture is still found.
        for (WindowlessControl* control : surface().controls()) {
            if (control->geometry().contains(at) && std::find(exposed.begin(), exposed.end(), control) != exposed.end())
                seen = control;
        }
        return seen ? QAccessible::queryAccessibleInterface(seen) : nullptr;
    }
};

class PictureBoxAccessible : public QAccessibleWidget {
public:
    explicit PictureBoxAccessible(PictureBox* box) : QAccessibleWidget(box) {}

    const PictureBox& box() const { return *static_cast<const PictureBox*>(object()); }

    QAccessible::Role role() const override
    {
        return box().isPressable() ? QAccessible::Button : QAccessible::StaticText;
    }

    // Named by its own name or tip, with the printed text as description (unless it is given
    // one); a box with neither is named by what it prints.
    QString text(QAccessible::Text kind) const override
    {
        const QString printed = printedText();
        QString name = box().accessibleName();
        if (name.isEmpty())
            name = box().toolTip();
        switch (kind) {
        case QAccessible::Name:
            if (name.isEmpty())
                return printed.isEmpty() ? nothingPrinted : printed;
            return name;
        case QAccessible::Description:
            if (!box().accessibleDescription().isEmpty())
                return box().accessibleDescription();
            return name.isEmpty() ? QString() : printed;
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // Put first, ahead of the widget's own actions such as taking the focus, so that pressing
        // is the first one offered.
        if (box().isPressable())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& action) override
    {
        // The cast is needed because box() gives a const view while press() changes the box.
        // Whatever is not a possible press goes to the base class, which keeps the focus action
        // working.
        if (action == pressAction() && box().isPressable())
            const_cast<PictureBox&>(box()).press();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QString printedText() const
    {
        QStringList lines;
        // Blank lines are dropped and padding is cut, as both serve the look alone: " 3 ", "" and
        // "+4" become "3" and "+4" on two lines.
        for (const QString& line : box().printedLines()) {
            if (!line.trimmed().isEmpty())
                lines << line.trimmed();
        }
        return lines.join(u'\n');
    }
};

// An answer box: read as a single line of text whose caret and selection a reader follows.
// Answers are typed: it offers no editable text, and text handed to it by assistive
// technology is refused, so every character passes the game's key filter.
class TextBoxAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TextBoxAccessible(TextBox* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    // Its hit test is not const, though it changes nothing.
    TextBox& box() const { return *static_cast<TextBox*>(object()); }

    QString text(QAccessible::Text kind) const override
    {
        // The typed answer is the box's value; its name and the other texts come from the widget
        // as usual.
        return kind == QAccessible::Value ? box().text() : QAccessibleWidget::text(kind);
    }
    void setText(QAccessible::Text, const QString&) override {}

    QAccessible::State state() const override
    {
        // Starts from the widget's state, which carries focus and disabled, and adds what concerns
        // text.
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !box().isReadOnly();
        state.selectableText = true;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The text interface is a second base class, so it needs its own cast; other requests, the
        // action interface among them, are left to the base.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(int startOffset, int endOffset) const override
    {
        // The end offset is exclusive: from 0 to 1 in "12" gives "1".
        return box().text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(box().text().size()); }
    int cursorPosition() const override { return box().cursorPosition(); }
    void setCursorPosition(int position) override { box().setCursorPosition(position); }

    int selectionCount() const override { return box().hasSelectedText() ? 1 : 0; }
    void selection(int index, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        // At most one selection exists, so any other index, or no selection, leaves both offsets
        // at the 0 set above.
        if (index == 0 && box().hasSelectedText()) {
            *startOffset = box().selectionStart();
            *endOffset = box().selectionEnd();
        }
    }
    // There is no second selection to add to, so the new range becomes the selection.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int) override { box().deselect(); }
    void setSelection(int, int startOffset, int endOffset) override
    {
        // The reader gives start and end, the box takes start and length: 1 to 2 becomes start 1,
        // length 1.
        box().setSelection(startOffset, endOffset - startOffset);
    }

    QRect characterRect(int offset) const override
    {
        const QRect inBox = characterBox(offset);
        // An offset outside the text gives a null rectangle, handed on as it is rather than moved
        // to a place on the screen.
        return inBox.isNull() ? inBox : inBox.translated(box().mapToGlobal(QPoint(0, 0)));
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint inBox = box().mapFromGlobal(point);
        // Rectangles are rounded outwards, so neighbours may share a column of pixels; the earlier
        // character then wins. A point beside the text gives -1.
        for (int offset = 0; offset < characterCount(); ++offset) {
            if (characterBox(offset).contains(inBox))
                return offset;
        }
        return -1;
    }
    void scrollToSubstring(int, int) override {} // a short answer is always seen whole
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        // No attributes, and the range covers the whole text: this tells a reader that the
        // formatting does not change anywhere in it.
        return {};
    }

private:
    // Where a character is drawn, in the box: the box's own hit test turns from before the
    // first character to after it at that character's middle; the font's advances give the rest.
    QRect characterBox(int offset) const
    {
        const QString shown = box().text();
        if (offset < 0 || offset >= shown.size())
            return {};
        const QFontMetricsF metrics(box().font());
        const int middle = box().height() / 2;
        int low = 0;
        int high = box().width();
        // Halves the range to find the leftmost x at which the hit test puts the caret after the
        // first character. Points left of low are known to answer 0; the test is "at least 1"
        // because points further right answer with later positions.
        while (low < high) {
            const int x = (low + high) / 2;
            if (box().cursorPositionAt(QPoint(x, middle)) >= 1)
                high = x;
            else
                low = x + 1;
        }
        // That x is the first character's middle, so half its width to the left the text begins,
        // whatever the margins or alignment. With the turn at 10 and characters 8 wide, the text
        // starts at 6 and the second character at 14.
        const qreal start = low - metrics.horizontalAdvance(shown.at(0)) / 2;
        const qreal left = start + metrics.horizontalAdvance(shown.left(offset));
        return QRectF(left, (box().height() - metrics.height()) / 2, metrics.horizontalAdvance(shown.at(offset)),
                      metrics.height())
            .toAlignedRect();
    }
};

// Qt keeps the adapter returned here and deletes it, so it is created with new and never stored.
// The class name is not used: the casts also recognise subclasses.
QAccessibleInterface* makeInterface(const QString&, QObject* object)
{
    if (object == QCoreApplication::instance())
        return new ApplicationAccessible;
    if (auto* window = qobject_cast<FormWindow*>(object))
        return new FormWindowAccessible(window);
    if (auto* box = qobject_cast<TextBox*>(object))
        return new TextBoxAccessible(box);
    if (auto* control = qobject_cast<WindowlessControl*>(object))
        return new WindowlessAccessible(control);
    if (auto* surface = qobject_cast<Surface*>(object))
        return new SurfaceAccessible(surface);
    if (auto* box = qobject_cast<PictureBox*>(object))
        return new PictureBoxAccessible(box);
    // Null passes the object on to Qt's other factories, so a plain widget such as Button keeps
    // its standard interface.
    return nullptr;
}

} // namespace

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(&makeInterface);
        QAccessible::installUpdateHandler(&received);
        return true;
    }();
    (void)installed;
}

void announce(const QString& news)
{
    if (!QAccessible::isActive())
        return;
    FocusReport& report = focusReport();
    report.news = report.news.isEmpty() ? news : report.news + u' ' + news;
    queueReport();
}

} // namespace corsalba::accessibility
