#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

typedef struct _AtspiAccessible AtspiAccessible;
typedef struct _AtspiEvent AtspiEvent;
typedef struct _AtspiEventListener AtspiEventListener;

namespace corsalba::testing {

// An object on the accessibility bus as a screen reader holds it, through libatspi: every read
// asks the program anew.
class Accessible {
public:
    Accessible() = default;
    // Takes over a reference the library handed out.
    explicit Accessible(AtspiAccessible* object);
    Accessible(const Accessible& other);
    Accessible& operator=(const Accessible& other);
    ~Accessible();

    explicit operator bool() const { return object_ != nullptr; }
    bool operator==(const Accessible& other) const { return object_ == other.object_; }

    QString name() const;
    // The role as AT-SPI names it: "frame", "push button", "label", "text"...
    QString role() const;
    // One of AT-SPI's states, by its name: "enabled", "visible", "showing", "focused", "active".
    bool is(const char* state) const;
    QList<Accessible> children() const;
    // The object and everything below it, depth first, as a reader walks them.
    QList<Accessible> subtree() const;
    // The first object of the subtree whose name starts so, or none.
    Accessible find(const QString& namePrefix) const;
    qint64 processId() const;
    // Its object path, which names it in events.
    QString path() const;

    QStringList actions() const;
    bool doAction(const QString& action) const;

    // Its whole text, through the Text interface.
    QString text() const;
    bool offersEditableText() const;
    // Calls through the EditableText interface whether the object offers it or not, as any
    // client may: whether the program reported success.
    bool setTextContents(const QString& text) const;
    bool insertText(int position, const QString& text) const;

    // What a reader hears of it: role, name and the states a player depends on, as
    // `push button "navi": enabled visible showing focused`.
    QString summary() const;

private:
    AtspiAccessible* object_ = nullptr;
};

// The subtree as summaries, indented by depth.
QStringList readOut(const Accessible& root);

struct BusEvent {
    QString type;
    QString sourcePath;
};

// A screen reader's connection to the accessibility bus: it lists the applications and keeps
// the events of the given types ("focus:", "object:property-change:accessible-name"). The
// library works on the GLib main context, which waitUntil() runs.
class ScreenReader {
public:
    explicit ScreenReader(QStringList eventTypes);
    ~ScreenReader();
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    QList<Accessible> applications() const;
    // Runs the main contexts until the condition holds or the time is up.
    bool waitUntil(const std::function<bool()>& condition, int milliseconds);

    qsizetype eventCount() const { return events_.size(); }
    // How many events of the type came from the object since the given count.
    int eventsFrom(const Accessible& source, const QString& type, qsizetype since = 0) const;

private:
    static void received(AtspiEvent* event, void* reader);

    QStringList eventTypes_;
    AtspiEventListener* listener_ = nullptr;
    QList<BusEvent> events_;
};

} // namespace corsalba::testing
