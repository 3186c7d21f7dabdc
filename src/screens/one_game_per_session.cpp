#include "screens/one_game_per_session.h"

#include "identity.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QRegularExpression>

namespace corsalba {
namespace {

const QString kObjectPath = QStringLiteral("/game");
const QString kInterface = QString::fromLatin1(identity::appId) + QStringLiteral(".Game");
const QString kBringToFront = QStringLiteral("BringToFront");
// Where launchers put the token of the user's action that started a program: the xdg-activation
// token, and the older startup id, which GNOME 43's launcher gives and its compositor takes as
// a token too.
constexpr const char* kActivationTokenVariables[] = {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"};
// A running game answers from its event loop, which a start may keep busy for a moment; a
// game that does not answer at all is hung, and a game of our own is better than none.
constexpr int kAnswerMilliseconds = 5000;

// The display the game's windows are on, as a piece of a bus name; empty for platforms with
// no display a user sees (offscreen, minimal).
QString displayKey()
{
    QString display;
    const QString platform = QGuiApplication::platformName();
    if (platform == QStringLiteral("xcb"))
        display = QStringLiteral("x11") + qEnvironmentVariable("DISPLAY").section(u'.', 0, 0);
    else if (platform.startsWith(QStringLiteral("wayland")))
        display = QStringLiteral("wayland") + qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    // Bus names take letters, digits and underscores.
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9]"));
    return display.replace(other, QStringLiteral("_"));
}

QString activationTokenOfThisStart()
{
    for (const char* variable : kActivationTokenVariables) {
        const QString token = qEnvironmentVariable(variable);
        if (!token.isEmpty())
            return token;
    }
    return {};
}

} // namespace

OneGamePerSession::OneGamePerSession()
{
    const QString display = displayKey();
    if (!display.isEmpty())
        serviceName_ = QString::fromLatin1(identity::appId) + u'.' + display;
}

bool OneGamePerSession::claim()
{
    if (serviceName_.isEmpty())
        return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return true;
    // The object first: a start that loses the name to this one may call it at once.
    bus.registerObject(kObjectPath, kInterface, this, QDBusConnection::ExportAllSlots);
    if (bus.registerService(serviceName_))
        return true;
    bus.unregisterObject(kObjectPath);
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName_, kObjectPath, kInterface, kBringToFront);
    call << activationTokenOfThisStart();
    return bus.call(call, QDBus::Block, kAnswerMilliseconds).type() != QDBusMessage::ReplyMessage;
}

void OneGamePerSession::BringToFront(const QString& activationToken)
{
    if (onStartedAgain)
        onStartedAgain(activationToken);
}

} // namespace corsalba
