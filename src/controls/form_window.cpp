#include "controls/form_window.h"

#include "controls/accessibility.h"
#include "controls/button.h"
#include "controls/picture_box.h"
#include "controls/pointer.h"
#include "controls/surface.h"
#include "controls/text_box.h"
#include "controls/units.h"
#include "controls/windowless.h"
#include "pictures/catalogue.h"
#include "sound/media_control.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <stdexcept>

namespace corsalba {

namespace {

constexpr char kActivationTokenVariable[] = "XDG_ACTIVATION_TOKEN";

bool onNativeWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Where a window of this size goes, its frame included, to lie centred on a point: on a screen
// smaller than the window, the frame's top-left corner stays on the screen, and so does the
// title bar by which the window can be moved.
QPoint centredOn(QPoint centre, QSize size)
{
    QPoint corner = centre - QRect(QPoint(0, 0), size).center();
    if (const QScreen* display = QGuiApplication::primaryScreen()) {
        const QRect free = display->availableGeometry();
        corner = QPoint(std::max(corner.x(), free.left()), std::max(corner.y(), free.top()));
    }
    return corner;
}

} // namespace

FormWindow::FormWindow(const layout::Screen& screen, SoundSystem& sound) : sound_(sound), closable_(screen.closable)
{
    accessibility::install();
    keepPointersUnderToolTips();
    setObjectName(screen.name);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(screen.caption);
    setWindowIcon(catalogue::programIcon());
    setFrame(Qt::Window);

    const QSize client = clientSizeInPixels(screen);
    setFixedSize(client);
    surface_ = new Surface(*this, screen.backColor, catalogue::picture(screen.picture));
    surface_->setGeometry(QRect(QPoint(0, 0), client));
    for (const auto& definition : screen.controls)
        build(definition);
    orderFocus(screen);

    if (const QScreen* display = QGuiApplication::primaryScreen())
        move(centredOn(display->availableGeometry().center(), size()));
}

FormWindow::~FormWindow() = default;

void FormWindow::build(const layout::Control& definition)
{
    QObject* made = nullptr;
    switch (definition.kind) {
    case layout::Kind::Image:
        made = new Image(*surface_, definition);
        break;
    case layout::Kind::Label:
        made = new Label(*surface_, definition);
        break;
    case layout::Kind::Shape:
        made = new Shape(*surface_, definition);
        break;
    case layout::Kind::TextBox:
        made = new TextBox(*this, definition);
        break;
    case layout::Kind::Button:
        made = new Button(*this, definition);
        break;
    case layout::Kind::PictureBox:
        made = new PictureBox(*this, definition);
        break;
    case layout::Kind::MediaControl: {
        auto* channel = new MediaControl(definition.name, definition.fileName, sound_, this);
        channel->setObjectName(definition.name);
        made = channel;
        break;
    }
    }
    if (auto* windowless = qobject_cast<WindowlessControl*>(made))
        surface_->add(*windowless);
    if (controls_.contains(definition.name))
        throw std::logic_error("control named twice: " + definition.name.toStdString());
    controls_.insert(definition.name, made);
}

void FormWindow::orderFocus(const layout::Screen& screen)
{
    // The windowless controls are reached through the surface that paints them: it takes the
    // place of the first of them, so that readers meet them where the layout puts them.
    std::vector<std::pair<int, QWidget*>> ordered;
    for (const auto& definition : screen.controls) {
        QObject* control = controls_.value(definition.name);
        QWidget* widget = qobject_cast<WindowlessControl*>(control) ? surface_ : qobject_cast<QWidget*>(control);
        if (definition.tabIndex >= 0 && widget)
            ordered.emplace_back(definition.tabIndex, widget);
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [tabIndex, widget] : ordered) {
        if (std::find(focusOrder_.begin(), focusOrder_.end(), widget) == focusOrder_.end())
            focusOrder_.push_back(widget);
    }
    for (std::size_t i = 1; i < focusOrder_.size(); ++i)
        QWidget::setTabOrder(focusOrder_[i - 1], focusOrder_[i]);
}

void FormWindow::focusFirstControl()
{
    for (QWidget* widget : focusOrder_) {
        if (widget->focusPolicy() == Qt::StrongFocus && widget->isEnabled() && !widget->isHidden()) {
            widget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

std::vector<QWidget*> FormWindow::controlsInTabOrder() const
{
    // The focus chain is a ring through the window and all its widgets; where the window itself
    // lies in it says nothing.
    QWidget* first = focusOrder_.empty() ? surface_ : focusOrder_.front();
    std::vector<QWidget*> found;
    QWidget* next = first;
    do {
        if (next->parentWidget() == this && !next->isWindow())
            found.push_back(next);
        next = next->nextInFocusChain();
    } while (next && next != first);
    return found;
}

void FormWindow::setFrame(Qt::WindowType kind)
{
    // A title bar with the caption, a minimise box, and a close box where the screen can be
    // closed; fixed-size windows offer no maximise.
    Qt::WindowFlags frame = kind | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint;
    if (closable_)
        frame |= Qt::WindowCloseButtonHint;
    setWindowFlags(frame);
}

void FormWindow::stayAbove(FormWindow& below)
{
    // X11 window managers keep a dialog above the window it belongs to, centred as it asks.
    // A Wayland client cannot place its windows, and compositors place a dialog where they
    // like and may raise its owner over it; the toolkit makes a tip-type window a popup of its
    // owner instead, which lies where the layout puts it, always above its owner, and has no
    // title bar. The window system learns of either when the window is first shown.
    keptAbove_ = true;
    setFrame(onNativeWayland() ? Qt::ToolTip : Qt::Dialog);
    move(centredOn(below.geometry().center(), size()));
    create();
    windowHandle()->setTransientParent(below.windowHandle());
}

void FormWindow::activate(const QString& activationToken)
{
    // The toolkit's Wayland platform hands the compositor the token it finds in this variable,
    // and clears it.
    if (onNativeWayland() && !activationToken.isEmpty())
        qputenv(kActivationTokenVariable, activationToken.toUtf8());
    activateWindow();
}

void FormWindow::closeChannels()
{
    for (auto it = controls_.begin(); it != controls_.end();) {
        if (auto* channel = qobject_cast<MediaControl*>(it.value())) {
            delete channel;
            it = controls_.erase(it);
        } else {
            ++it;
        }
    }
}

void FormWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A frame the toolkit draws itself (on Wayland) offers maximise even to a fixed-size
    // window, which would then sit in the screen's corner on black: it stays as it was.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized))
        setWindowState(windowState() & ~Qt::WindowMaximized);
}

void FormWindow::keyPressEvent(QKeyEvent* event)
{
    if (keptAbove_ && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (!event->isAutoRepeat())
            close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FormWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    // A disabled window takes no input, its frame included.
    if (isEnabled() && onCloseRequested)
        onCloseRequested();
}

} // namespace corsalba
