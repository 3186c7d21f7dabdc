// libatspi and GLib first: Qt's keyword macros must not reach their headers.
#include <atspi/atspi.h>

#include "screen_reader.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <memory>

namespace corsalba::testing {
namespace {

// Generous: the program answers at once, but the machine may be busy.
constexpr int kCallMilliseconds = 10000;
// Passed to libatspi as the longer allowance for a program that has only just started, whose first
// calls may arrive while it is still coming up.
constexpr int kFirstCallMilliseconds = 20000;
// The sleep between two looks at a condition in ScreenReader::waitUntil().
constexpr int kPollMilliseconds = 10;

// The states a test reads, and whether a summary lists them (those a player depends on).
constexpr struct {
    AtspiStateType state;
    const char* name;
    // "active" is not summed, so a read-out compares equal whether or not its window has the
    // keyboard; is() still reads it.
    bool summed;
} kStates[] = {
    {ATSPI_STATE_ENABLED, "enabled", true}, {ATSPI_STATE_VISIBLE, "visible", true},
    {ATSPI_STATE_SHOWING, "showing", true}, {ATSPI_STATE_FOCUSED, "focused", true},
    {ATSPI_STATE_ACTIVE, "active", false},
};

// Owns what the library hands over.
struct GObjectRelease {
    // unique_ptr does not call its deleter on null, so an Owned may hold the null of a call that
    // failed.
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using Owned = std::unique_ptr<T, GObjectRelease>;

// Copies the text, then frees the library's buffer. Null passes through both calls and comes out
// as a null QString, so a failed read looks like an empty name or text.
QString takeString(gchar* text)
{
    const QString taken = QString::fromUtf8(text);
    g_free(text);
    return taken;
}

// Consumes the error: it is freed here and must not be looked at afterwards. True means only that
// the call raised none, so callers combine it with the call's own result.
bool succeeded(GError* error)
{
    if (!error)
        return true;
    g_error_free(error);
    return false;
}

} // namespace

Accessible::Accessible(AtspiAccessible* object) : object_(object) {}

// The copy takes a reference of its own, because every Accessible drops one when it goes.
Accessible::Accessible(const Accessible& other)
    : object_(other.object_ ? static_cast<AtspiAccessible*>(g_object_ref(other.object_)) : nullptr)
{
}

// The new reference is taken before the old one is dropped, which happens as the copy goes out of
// scope, so assigning an object to itself keeps it alive.
Accessible& Accessible::operator=(const Accessible& other)
{
    Accessible copy(other);
    std::swap(object_, copy.object_);
    return *this;
}

Accessible::~Accessible()
{
    if (object_)
        g_object_unref(object_);
}

QString Accessible::name() const
{
    return object_ ? takeString(atspi_accessible_get_name(object_, nullptr)) : QString();
}

QString Accessible::role() const
{
    return object_ ? takeString(atspi_accessible_get_role_name(object_, nullptr)) : QString();
}

// An empty Accessible, or a state set that could not be fetched, reads as false. A name absent
// from kStates aborts the run instead, so a misspelt state cannot pass for one that is off.
bool Accessible::is(const char* state) const
{
    const Owned<AtspiStateSet> held(object_ ? atspi_accessible_get_state_set(object_) : nullptr);
    for (const auto& known : kStates) {
        if (qstrcmp(known.name, state) == 0)
            return held && atspi_state_set_contains(held.get(), known.state);
    }
    qFatal("a state the tests do not read: %s", state);
}

QList<Accessible> Accessible::children() const
{
    QList<Accessible> found;
    const int count = object_ ? atspi_accessible_get_child_count(object_, nullptr) : 0;
    for (int i = 0; i < count; ++i) {
        // A child that went away after the count was taken comes back null and is left out, so the
        // list can be shorter than the count.
        if (AtspiAccessible* child = atspi_accessible_get_child_at_index(object_, i, nullptr))
            found << Accessible(child);
    }
    return found;
}

QList<Accessible> Accessible::subtree() const
{
    // The object itself comes first, so find() can return the very object it was called on.
    QList<Accessible> found{*this};
    for (const Accessible& child : children())
        found << child.subtree();
    return found;
}

// Matches a prefix only: callers that need one exact control compare name() again. An empty prefix
// matches the object itself.
Accessible Accessible::find(const QString& namePrefix) const
{
    for (const Accessible& candidate : subtree()) {
        if (candidate.name().startsWith(namePrefix))
            return candidate;
    }
    return {};
}

qint64 Accessible::processId() const
{
    return object_ ? qint64(atspi_accessible_get_process_id(object_, nullptr)) : 0;
}

QString Accessible::path() const
{
    // Read from the proxy held here, without a call to the program.
    return object_ ? QString::fromUtf8(object_->parent.path) : QString();
}

QStringList Accessible::actions() const
{
    QStringList names;
    const Owned<AtspiAction> action(object_ ? atspi_accessible_get_action_iface(object_) : nullptr);
    const int count = action ? atspi_action_get_n_actions(action.get(), nullptr) : 0;
    for (int i = 0; i < count; ++i)
        names << takeString(atspi_action_get_action_name(action.get(), i, nullptr));
    return names;
}

bool Accessible::doAction(const QString& actionName) const
{
    // The library addresses actions by position, so the name is looked up on each call; -1 means
    // that the object does not offer it.
    const qsizetype index = actions().indexOf(actionName);
    const Owned<AtspiAction> action(object_ ? atspi_accessible_get_action_iface(object_) : nullptr);
    if (index < 0 || !action)
        return false;
    GError* error = nullptr;
    const bool done = atspi_action_do_action(action.get(), int(index), &error);
    // The call can fail on the bus, or reach the program and be turned down there; both count as
    // not done.
    return succeeded(error) && done;
}

QString Accessible::text() const
{
    const Owned<AtspiText> text(object_ ? atspi_accessible_get_text_iface(object_) : nullptr);
    // An end of -1 stands for the end of the text.
    return text ? takeString(atspi_text_get_text(text.get(), 0, -1, nullptr)) : QString();
}

bool Accessible::offersEditableText() const
{
    return Owned<AtspiEditableText>(object_ ? atspi_accessible_get_editable_text_iface(object_) : nullptr) != nullptr;
}

bool Accessible::setTextContents(const QString& text) const
{
    GError* error = nullptr;
    // The macro casts the local proxy and does not ask whether the interface is offered. It needs
    // an Accessible that holds an object.
    const bool done = atspi_editable_text_set_text_contents(ATSPI_EDITABLE_TEXT(object_), text.toUtf8(), &error);
    return succeeded(error) && done;
}

bool Accessible::insertText(int position, const QString& text) const
{
    const QByteArray utf8 = text.toUtf8();
    GError* error = nullptr;
    const bool done = atspi_editable_text_insert_text(ATSPI_EDITABLE_TEXT(object_), position, utf8, int(text.size()),
                                                      &error);
    return succeeded(error) && done;
}

QString Accessible::summary() const
{
    QStringList states;
    const Owned<AtspiStateSet> held(object_ ? atspi_accessible_get_state_set(object_) : nullptr);
    // States come out in the order of kStates, on which the expected lines of the tests depend.
    for (const auto& known : kStates) {
        if (known.summed && held && atspi_state_set_contains(held.get(), known.state))
            states << QString::fromLatin1(known.name);
    }
    // One arg() call fills all three places at once, so a "%1" inside a name is left as it is.
    return QStringLiteral("%1 \"%2\": %3").arg(role(), name(), states.join(u' '));
}

QStringList readOut(const Accessible& root)
{
    QStringList lines{root.summary()};
    for (const Accessible& child : root.children()) {
        // Each level indents everything below it once more: a grandchild's line gets two spaces
        // from its parent and two here, four in all.
        for (const QString& line : readOut(child))
            lines << QStringLiteral("  ") + line;
    }
    return lines;
}

// The listener is given this object's address, so the reader must stay in place until its
// destructor has removed the registrations.
ScreenReader::ScreenReader(QStringList eventTypes) : eventTypes_(std::move(eventTypes))
{
    atspi_init();
    atspi_set_timeout(kCallMilliseconds, kFirstCallMilliseconds);
    listener_ = atspi_event_listener_new(&ScreenReader::received, this, nullptr);
    for (const QString& type : eventTypes_)
        atspi_event_listener_register(listener_, type.toUtf8(), nullptr);
}

// Takes down what the constructor set up, in reverse: the registrations, by the same type strings,
// then the listener, then the library's connection.
ScreenReader::~ScreenReader()
{
    for (const QString& type : eventTypes_)
        atspi_event_listener_deregister(listener_, type.toUtf8(), nullptr);
    g_object_unref(listener_);
    atspi_exit();
}

// Keeps plain strings, so a stored event holds no object alive; one without a source gets an empty
// path. The event belongs to this callback and is freed here. Entries are only appended, so an
// earlier eventCount() remains a valid starting index for eventsFrom().
void ScreenReader::received(AtspiEvent* event, void* reader)
{
    auto* self = static_cast<ScreenReader*>(reader);
    self->events_.append({QString::fromUtf8(event->type),
                          event->source ? QString::fromUtf8(event->source->parent.path) : QString()});
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

QList<Accessible> ScreenReader::applications() const
{
    const Owned<AtspiAccessible> desktop(atspi_get_desktop(0));
    // The temporary Accessible drops a reference when it goes, and so does the Owned above it,
    // hence the extra one.
    return Accessible(static_cast<AtspiAccessible*>(g_object_ref(desktop.get()))).children();
}

// Takes in what has arrived before each look, and looks before it checks the time: the condition
// runs at least once, and one that holds on the last look still counts.
bool ScreenReader::waitUntil(const std::function<bool()>& condition, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    for (;;) {
        // FALSE keeps the call from blocking, so the loop ends once nothing is left to dispatch.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        QCoreApplication::processEvents();
        if (condition())
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(kPollMilliseconds);
    }
}

int ScreenReader::eventsFrom(const Accessible& source, const QString& type, qsizetype since) const
{
    const QString path = source.path();
    int count = 0;
    // With since 5 and eight events kept, entries 5, 6 and 7 are looked at; each match adds one.
    for (qsizetype i = since; i < events_.size(); ++i)
        count += events_[i].type == type && events_[i].sourcePath == path;
    return count;
}

} // namespace corsalba::testing
