/*
 * Checks readCommandLine, which reads the full argument list, program path first, and returns one
 * of two results. StartOptions means a start, with its request and whether it is a login start.
 * CommandLineAnswer carries text and an exit status to give without starting. The version string
 * passed in is the one that --version prints.
 */
#include "src/host/StartOptions.h"

#include <QTest>

using namespace velmora;

// Needed for StartRequest to serve as a QTest data column.
Q_DECLARE_METATYPE(velmora::StartRequest)

class TestStartOptions : public QObject {
    Q_OBJECT
private slots:
    void startsWithTheRequestOfItsArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<StartRequest>("request");
        QTest::addColumn<bool>("atLogin");
        QTest::newRow("plain") << QStringList{} << StartRequest::Show << false;
        QTest::newRow("--toggle") << QStringList{"--toggle"} << StartRequest::Toggle << false;
        QTest::newRow("--quit") << QStringList{"--quit"} << StartRequest::Quit << false;
        // --autostart asks for a plain show but marks the start as one at login.
        QTest::newRow("--autostart") << QStringList{"--autostart"} << StartRequest::Show << true;
    }

    void startsWithTheRequestOfItsArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(StartRequest, request);
        QFETCH(bool, atLogin);
        const auto read = readCommandLine(QStringList{"/usr/bin/velmora"} + arguments, "0.0.1");
        // A null pointer means the line was answered instead of starting, which fails the row.
        const auto* options = std::get_if<StartOptions>(&read);
        QVERIFY(options);
        QCOMPARE(options->request, request);
        QCOMPARE(options->atLogin, atLogin);
    }

    void answersOrRefusesWithoutStarting_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<QStringList>("textHas");
        // Help and version answer with status 0; the usage errors below answer with 2.
        QTest::newRow("--help lists the actions")
            << QStringList{"--help"} << 0
            << QStringList{"Usage: velmora [options]", "--toggle", "--quit", "keyboard shortcut"};
        QTest::newRow("-h") << QStringList{"-h"} << 0 << QStringList{"--toggle"};
        QTest::newRow("--version") << QStringList{"--version"} << 0 << QStringList{"velmora 0.0.1\n"};
        // The unknown option's name is quoted without its dashes, and the text points to --help.
        QTest::newRow("unknown option")
            << QStringList{"--tray"} << 2 << QStringList{"velmora: Unknown option 'tray'.", "velmora --help"};
        QTest::newRow("a file") << QStringList{"notes.txt"} << 2
                                << QStringList{"velmora: unexpected argument notes.txt"};
        // The two actions cannot be combined in one start.
        QTest::newRow("both actions") << QStringList{"--toggle", "--quit"} << 2
                                      << QStringList{"velmora: --toggle and --quit exclude each other"};
    }

    void answersOrRefusesWithoutStarting()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitStatus);
        QFETCH(QStringList, textHas);
        const auto read = readCommandLine(QStringList{"/usr/bin/velmora"} + arguments, "0.0.1");
        const auto* answer = std::get_if<CommandLineAnswer>(&read);
        QVERIFY(answer);
        QCOMPARE(answer->exitStatus, exitStatus);
        // Each listed part must appear somewhere in the text; their order and the rest of the text
        // are not checked.
        for (const QString& part : textHas)
            QVERIFY2(answer->text.contains(part), qPrintable(answer->text));
    }
};

QTEST_APPLESS_MAIN(TestStartOptions)
#include "test_start_options.moc"
