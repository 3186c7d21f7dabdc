// The program's command line, run as a whole process with no display at all: --help and
// --version print and succeed, anything else is refused with status 2 before any window.
#include "identity.h"

#include <QProcess>
#include <QTest>

namespace {

constexpr int kFinishMilliseconds = 10000;
constexpr int kUsageError = 2;

// The defaults double as the result of a failed run: a status of -1 matches neither 0 nor
// kUsageError, so the first comparison of the test fails.
struct Run {
    int status = -1;
    QString out;
    QString err;
};

// Runs the program to its end in a reduced copy of this process's environment. A default Run comes
// back if it cannot start, crashes or outlasts the time limit. An empty language leaves LANG
// unset.
Run runProgram(const QStringList& arguments, const QString& language)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With the display variables gone, an attempt to open a window has nothing to connect to, and
    // an inherited QT_QPA_PLATFORM cannot hide that by choosing another platform. LC_ALL and
    // LC_MESSAGES go too because they take precedence over LANG and would override the row's
    // language.
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LC_ALL", "LC_MESSAGES", "LANG"})
        environment.remove(QString::fromLatin1(variable));
    if (!language.isEmpty())
        environment.insert(QStringLiteral("LANG"), language);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(CORSALBA_PROGRAM), arguments);
    // waitForFinished() also returns false when the process could not start. One still running at
    // the limit is killed when the QProcess is destroyed on return.
    if (!program.waitForFinished(kFinishMilliseconds) || program.exitStatus() != QProcess::NormalExit)
        return {};
    return {program.exitCode(), QString::fromUtf8(program.readAllStandardOutput()),
            QString::fromUtf8(program.readAllStandardError())};
}

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void answersAndExits_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("language"); // LANG; empty for none
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("printed"); // lines standard output holds, in this order
        QTest::addColumn<QString>("said");        // standard error, whole

        const QString version = QStringLiteral("corsalba ") + QString::fromLatin1(corsalba::identity::version);
        const QStringList help{"Usage: corsalba [OPTION]...", "  -h, --help        print this help and exit",
                               "      --version     print the version and the licence, and exit"};
        const QString helpHint = QStringLiteral("Try 'corsalba --help' for more information.\n");

        QTest::newRow("--help") << QStringList{"--help"} << "" << 0 << help << "";
        QTest::newRow("-h") << QStringList{"-h"} << "C.UTF-8" << 0 << help << "";
        QTest::newRow("--help in Italian") << QStringList{"--help"} << "it_IT.UTF-8" << 0
                                           << QStringList{"Uso: corsalba [OPZIONE]..."} << "";
        QTest::newRow("--version") << QStringList{"--version"} << "en_GB.UTF-8" << 0
                                   << QStringList{version, "Copyright (C) 2026 Squadra Corsalba",
                                                  "License GPLv3+: GNU GPL version 3 or later "
                                                  "<https://gnu.org/licenses/gpl.html>."}
                                   << "";
        // Only the version line is listed, yet help printed first would fail the row, since the
        // output must start with the first line listed.
        QTest::newRow("--version then --help: the first one answers")
            << QStringList{"--version", "--help"} << "" << 0 << QStringList{version} << "";
        QTest::newRow("an unknown option") << QStringList{"--fast"} << "" << kUsageError << QStringList{}
                                           << "corsalba: unknown option '--fast'\n" + helpHint;
        QTest::newRow("an unknown short option") << QStringList{"-v"} << "" << kUsageError << QStringList{}
                                                 << "corsalba: unknown option '-v'\n" + helpHint;
        // A bad argument wins over a valid one before it: none of the help may reach standard
        // output.
        QTest::newRow("an unknown option after --help")
            << QStringList{"--help", "--fast"} << "" << kUsageError << QStringList{}
            << "corsalba: unknown option '--fast'\n" + helpHint;
        QTest::newRow("a file name") << QStringList{"partita.txt"} << "" << kUsageError << QStringList{}
                                     << "corsalba: unexpected argument 'partita.txt'\n" + helpHint;
        QTest::newRow("an unknown option in Italian")
            << QStringList{"--veloce"} << "it_IT.UTF-8" << kUsageError << QStringList{}
            << QStringLiteral("corsalba: opzione sconosciuta '--veloce'\n"
                              "Provare 'corsalba --help' per ulteriori informazioni.\n");
    }
    void answersAndExits()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, language);
        QFETCH(int, status);
        QFETCH(QStringList, printed);
        QFETCH(QString, said);

        const Run run = runProgram(arguments, language);
        QCOMPARE(run.status, status);
        QCOMPARE(run.err, said);
        // For a refusal the list is empty, so value(0) gives a null string and this check passes
        // whatever was printed; the comparison at the end covers that case.
        QVERIFY2(run.out.startsWith(printed.value(0)), qPrintable(run.out));
        const QStringList lines = run.out.split(u'\n');
        // Each search starts where the previous line was found, so the listed lines must come in
        // order while others may stand between them. That is why the help rows can name just a few
        // lines of the help.
        qsizetype next = 0;
        for (const QString& line : printed) {
            next = lines.indexOf(line, next);
            QVERIFY2(next >= 0, qPrintable(QStringLiteral("no line \"%1\" in:\n%2").arg(line, run.out)));
        }
        // An empty list means that nothing at all may be printed, not that the output goes
        // unchecked.
        if (printed.isEmpty())
            QCOMPARE(run.out, QString());
    }
};

QTEST_MAIN(CommandLineTest)
#include "tst_command_line.moc"
