// The program as a whole process: without a display it can use, it says so and fails cleanly.
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int kFinishMilliseconds = 10000;
constexpr int kNoDisplayStatus = 1;

// The socket a crashed X server leaves behind: the file is there, nobody answers it.
QString leaveDeadServerSocket()
{
    constexpr int firstFreeDisplay = 170;
    constexpr int lastFreeDisplay = 250;
    for (int display = firstFreeDisplay; display <= lastFreeDisplay; ++display) {
        const QString path = QStringLiteral("/tmp/.X11-unix/X%1").arg(display);
        if (QFile::exists(path))
            continue;
        const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, qPrintable(path), sizeof address.sun_path);
        const bool bound = ::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(socketFd);
        if (bound)
            return QStringLiteral(":%1").arg(display);
    }
    return {};
}

} // namespace

class StartUpTest : public QObject {
    Q_OBJECT

private slots:
    void withoutAUsableDisplayItSaysSoAndExits_data()
    {
        QTest::addColumn<QStringList>("settings"); // NAME=value; "DISPLAY=dead" names a dead server's socket
        QTest::newRow("no DISPLAY at all") << QStringList{};
        QTest::newRow("a DISPLAY whose server is not running") << QStringList{"DISPLAY=:97"};
        QTest::newRow("a DISPLAY on a host where no server listens") << QStringList{"DISPLAY=localhost:7"};
        QTest::newRow("a DISPLAY that names nothing") << QStringList{"DISPLAY=garbage"};
        QTest::newRow("a dead server's leftover socket") << QStringList{"DISPLAY=dead"};
        QTest::newRow("WAYLAND_DISPLAY with no compositor") << QStringList{"WAYLAND_DISPLAY=wayland-97"};
        QTest::newRow("X11 asked for, no DISPLAY") << QStringList{"QT_QPA_PLATFORM=xcb"};
        QTest::newRow("Wayland asked for, no compositor")
            << QStringList{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=wayland-97"};
    }
    void withoutAUsableDisplayItSaysSoAndExits()
    {
        QFETCH(QStringList, settings);
        QTemporaryDir runtime;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(variable));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        QString deadSocket;
        const auto removeSocket = qScopeGuard([&] {
            if (!deadSocket.isEmpty())
                QFile::remove(QStringLiteral("/tmp/.X11-unix/X") + deadSocket.mid(1));
        });
        for (const QString& setting : settings) {
            QString value = setting.section(u'=', 1);
            if (value == QStringLiteral("dead")) {
                deadSocket = leaveDeadServerSocket();
                QVERIFY2(!deadSocket.isEmpty(), "no free display number for a dead server's socket");
                value = deadSocket;
            }
            environment.insert(setting.section(u'=', 0, 0), value);
        }
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(CORSALBA_PROGRAM), {});
        QVERIFY(program.waitForFinished(kFinishMilliseconds));
        const QByteArray said = program.readAllStandardError();
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), kNoDisplayStatus);
        QVERIFY2(said.contains("no graphical display"), said.constData());
        QVERIFY2(!said.contains("einstall"), said.constData());
    }
};

QTEST_MAIN(StartUpTest)
#include "tst_start_up.moc"
