#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace corsalba {

// One game per desktop session: a game started while another runs on the same display of the
// same session hands over to it (which comes to the front) and starts nothing of its own. A
// double-click on the menu entry would otherwise open two games one over the other, both
// playing the title music. The start hands over the activation token its launcher gave it too:
// a Wayland compositor lets a window come to the front only with one.
//
// The game holds a name on the session's message bus, one name per display, so separate
// sessions and separate displays each have their own game. Without a bus, or on a platform
// that shows nothing on a display, every start is a game of its own.
class OneGamePerSession : public QObject {
    Q_OBJECT
public:
    OneGamePerSession();

    // Takes the session's name for this game. False when a game already runs there and has
    // been asked to come to the front: this process should then end without a window.
    bool claim();

    // Runs when a later start asks this game to come to the front, with the later start's
    // activation token (empty when its launcher gave it none).
    std::function<void(const QString& activationToken)> onStartedAgain;

public slots:
    // Called over the bus by a later start.
    void BringToFront(const QString& activationToken);

private:
    QString serviceName_; // empty: no desktop session to share
};

} // namespace corsalba
