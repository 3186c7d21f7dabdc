#pragma once

#include <QProcess>
#include <QString>

namespace corsalba::bench {

// Whether a graphical display seems to be there, from the environment alone.
bool displayAvailable();

// An Xvfb server on a free display number, for as long as this object lives.
class VirtualDisplay {
public:
    VirtualDisplay() = default;
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Starts the server and waits until it takes clients; false when it cannot run here.
    bool start();
    // ":N" once started.
    const QString& name() const { return name_; }

private:
    QProcess server_;
    QString name_;
};

} // namespace corsalba::bench
