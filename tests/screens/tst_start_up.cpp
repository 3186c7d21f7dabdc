// The program as a whole process: without a display it can use, it says so and fails cleanly.
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A start that takes longer than this counts as a failure in failedStartSays().
constexpr int kFinishMilliseconds = 10000;
constexpr int kNoDisplayStatus = 1;

// The socket a crashed X server leaves behind: the file is there, nobody answers it.
QString leaveDeadServerSocket()
{
    constexpr int firstFreeDisplay = 170;
    constexpr int lastFreeDisplay = 250;
    for (int display = firstFreeDisplay; display <= lastFreeDisplay; ++display) {
        const QString path = QStringLiteral("/tmp/.X11-unix/X%1").arg(display);
        // A file already at this number may belong to a live server, so it is neither reused nor
        // removed; the search moves on, from 170 to 171 and so forth.
        if (QFile::exists(path))
            continue;
        const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address was zeroed above and qstrncpy() ends what it copies with a null byte, so the
        // path is terminated even though the whole structure is handed to bind().
        qstrncpy(address.sun_path, qPrintable(path), sizeof address.sun_path);
        // Binding creates the socket file. Nothing listens on it, and closing the descriptor does
        // not remove the file, so a client finds the path but has its connection refused.
        const bool bound = ::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(socketFd);
        if (bound)
            return QStringLiteral(":%1").arg(display);
    }
    // Empty when every number was taken or could not be bound; the caller has to check for that
    // before using the result.
    return {};
}

// The environment of a session without a display: none of the display settings, a runtime folder
// of its own.
QProcessEnvironment withoutDisplay(const QTemporaryDir& runtime)
{
    // The rest of the caller's environment is kept, so the program still finds its libraries and
    // settings as usual.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(variable));
    // Wayland clients look up a relative name such as wayland-97 in this folder. Pointing it at an
    // empty one keeps a compositor of the real session out of reach. The folder has to outlive the
    // program that is started with it.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    return environment;
}

// What the program says on its error output when it cannot start; it must end at once, with
// the status for a missing display.
QByteArray failedStartSays(const QString& path, const QProcessEnvironment& environment)
{
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(path, {});
    // The text returned here lacks the phrases the tests look for, so a program that hangs fails
    // the test and this text is shown as the reason. The QProcess destructor then kills it.
    if (!program.waitForFinished(kFinishMilliseconds))
        return "still running";
    const QByteArray said = program.readAllStandardError();
    if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != kNoDisplayStatus)
        return "exit status " + QByteArray::number(program.exitCode()) + ": " + said;
    return said;
}

} // namespace

class StartUpTest : public QObject {
    Q_OBJECT

private slots:
    void withoutAUsableDisplayItSaysSoAndExits_data()
    {
        // Each row adds its settings to an environment that has had all three display variables
        // removed, so an empty list means no display setting at all.
        QTest::addColumn<QStringList>("settings"); // NAME=value; "DISPLAY=dead" names a dead server's socket
        QTest::newRow("no DISPLAY at all") << QStringList{};
        QTest::newRow("a DISPLAY whose server is not running") << QStringList{"DISPLAY=:97"};
        // A host name in front of the colon makes X11 connect over TCP, display 7 being port 6007,
        // instead of through a local socket file.
        QTest::newRow("a DISPLAY on a host where no server listens") << QStringList{"DISPLAY=localhost:7"};
        // Without a colon there is no display number to read, so this fails while the name is
        // parsed, before any connection.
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
        QProcessEnvironment environment = withoutDisplay(runtime);
        QString deadSocket;
        // The guard is set up before the loop because a failing QVERIFY2 returns from the
        // function, and the socket file must go then too. It reads deadSocket when it runs: ":170"
        // loses its colon and /tmp/.X11-unix/X170 is removed.
        const auto removeSocket = qScopeGuard([&] {
            if (!deadSocket.isEmpty())
                QFile::remove(QStringLiteral("/tmp/.X11-unix/X") + deadSocket.mid(1));
        });
        for (const QString& setting : settings) {
            // Everything after the first equals sign is the value, so "DISPLAY=:97" gives the name
            // DISPLAY and the value ":97".
            QString value = setting.section(u'=', 1);
            if (value == QStringLiteral("dead")) {
                deadSocket = leaveDeadServerSocket();
                QVERIFY2(!deadSocket.isEmpty(), "no free display number for a dead server's socket");
                value = deadSocket;
            }
            environment.insert(setting.section(u'=', 0, 0), value);
        }
        const QByteArray said = failedStartSays(QStringLiteral(CORSALBA_PROGRAM), environment);
        QVERIFY2(said.contains("no graphical display"), said.constData());
        // The missing capital lets this match both "Reinstall" and "reinstall". Qt's own message
        // about a platform plugin that fails to load advises reinstalling the application, which
        // does not help a user without a display.
        QVERIFY2(!said.contains("einstall"), said.constData());
    }

    void aPlatformWhosePluginIsNotInstalledIsNamed_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("package"); // the Debian package named, if any
        QTest::newRow("Wayland without qt6-wayland") << "wayland" << "qt6-wayland";
        QTest::newRow("a platform no plugin provides") << "nosuchplatform" << "";
    }
    void aPlatformWhosePluginIsNotInstalledIsNamed()
    {
        QFETCH(QString, platform);
        QFETCH(QString, package);
        // The program beside a qt.conf whose plugin folder holds the X11 platform alone, as on a
        // system without qt6-wayland.
        QTemporaryDir folder;
        const QString program = folder.filePath(QStringLiteral("corsalba"));
        // Qt reads qt.conf from the folder of the running executable, so the program is copied. A
        // symbolic link would be resolved to the original's folder and the file below would be
        // ignored.
        QVERIFY(QFile::copy(QStringLiteral(CORSALBA_PROGRAM), program));
        QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("plugins/platforms"))));
        QVERIFY(QFile::link(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqxcb.so"),
                            folder.filePath(QStringLiteral("plugins/platforms/libqxcb.so"))));
        QFile settings(folder.filePath(QStringLiteral("qt.conf")));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[Paths]\nPlugins = " + folder.filePath(QStringLiteral("plugins")).toUtf8() + "\n");
        // Closing writes out the buffered text before the program is started and reads it.
        settings.close();

        QTemporaryDir runtime;
        QProcessEnvironment environment = withoutDisplay(runtime);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-97"));
        const QByteArray said = failedStartSays(program, environment);
        QVERIFY2(said.contains('"' + platform.toUtf8() + "\" display platform"), said.constData());
        QVERIFY2(said.contains("not installed"), said.constData());
        QVERIFY2(said.contains(package.toUtf8()), said.constData());
        // Nothing answers at wayland-97 either, yet the message has to name the plugin as the
        // cause and not the display.
        QVERIFY2(!said.contains("no graphical display"), said.constData());
        QVERIFY2(!said.contains("einstall"), said.constData());
    }
};

QTEST_MAIN(StartUpTest)
#include "tst_start_up.moc"
