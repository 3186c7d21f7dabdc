#include "virtual_display.h"

namespace corsalba::bench {

namespace {
constexpr int kStartMilliseconds = 10000;
constexpr int kStopMilliseconds = 5000;
} // namespace

VirtualDisplay::~VirtualDisplay()
{
    if (server_.state() == QProcess::NotRunning)
        return;
    server_.terminate();
    if (!server_.waitForFinished(kStopMilliseconds))
        server_.kill();
    server_.waitForFinished();
}

bool VirtualDisplay::start()
{
    // -displayfd: Xvfb picks a free number and writes it to its stdout once it takes clients;
    // -noreset: it keeps running when a client leaves, ready for the next one.
    server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                                           QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                                           QStringLiteral("0"), QStringLiteral("1280x1024x24")});
    if (!server_.waitForStarted(kStartMilliseconds))
        return false;
    while (!server_.canReadLine()) {
        if (!server_.waitForReadyRead(kStartMilliseconds))
            return false;
    }
    bool isNumber = false;
    const int display = server_.readLine().trimmed().toInt(&isNumber);
    if (!isNumber)
        return false;
    name_ = QStringLiteral(":%1").arg(display);
    return true;
}

} // namespace corsalba::bench
