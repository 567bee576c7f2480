/*
 * Tests the logging chain from a log call, through the printer, to the memory buffer, the log file
 * and further outputs. The logI, logE and logD calls take the caller's name from the function
 * signature, the Logger builds an event, and the outputs receive it as printed lines together with
 * the original event. The cases read the results back through the buffer or the file on disk. They
 * share one fake clock, one log file path and a process-wide registry, so each case starts from a
 * reset state and sets up the logger it needs.
 */
#include "AppPaths.h"
#include "LimitedConsoleOutput.h"
#include "LimitedFileOutput.h"
#include "Log.h"
#include "Logger.h"
#include "LoggerSetup.h"
#include "LoggerTools.h"
#include "Registry.h"
#include "SupportDI.h"
#include "SupportPrinter.h"
#include "TestMain.h"
#include "UtilsClock.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <optional>

#ifdef Q_OS_LINUX
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {
// Builds microseconds since the epoch from a local wall clock time. The milliseconds are scaled by
// 1000 and the microseconds added, so 123 ms and 456 us end in 123456. Local time is used because
// the expected strings hold the same hour that is passed in, whatever zone the machine is in. Keep
// us within 0 to 999, or it spills into the milliseconds.
qint64 localMicros(int y, int mo, int d, int h, int mi, int s, int ms, int us)
{
    const QDateTime time(QDate(y, mo, d), QTime(h, mi, s, ms));
    return time.toMSecsSinceEpoch() * 1000 + us;
}

// Remembers every event it is given, to show which outputs are still joined to the logger.
class RecordingOutput : public LogOutput
{
public:
    void output(const OutputEvent &event) override { events.append(event); }
    QList<OutputEvent> events;
};

// Gives the log calls a known class and method to report. The caller text comes from the enclosing
// function, so renaming Foo or a method changes the expected lines, such as "[Foo.bar] x".
class Foo
{
public:
    void bar(const QString &text) { logI(text); }
    void failing() { logE(QStringLiteral("boom"), QStringLiteral("disk full")); }
    void fromLambda()
    {
        // The log call sits inside a lambda on purpose: the signature then names the lambda's call
        // operator, and the line must still report Foo.fromLambda.
        auto f = [] {
            logD(QStringLiteral("inside"));
        };
        f();
    }
};

// Joins the lines of one event into one string, so the size of the result counts events and not
// printed lines. It needs a registered LimitedConsoleOutput, so call it after the setup.
QStringList bufferLines()
{
    QStringList lines;
    for (const OutputEvent &event : di<LimitedConsoleOutput>().getCash())
        lines << event.lines.join(QLatin1Char('\n'));
    return lines;
}

// Has to give the same path the file output writes to: the cases delete, prefill and read back the
// log through it.
QString logFilePath()
{
    return QDir(AppPaths::documentsFolder()).filePath(QStringLiteral("app_logs.txt"));
}

// A folder made read-only for the life of the object. As root, permissions stop nothing
// (the tests run as root in CI): the calling thread also gives up its power to override
// them until the end.
class ReadOnlyFolder
{
public:
    // The old permissions are read through m_path in the initializer list, so m_path must stay
    // declared before m_permissions.
    explicit ReadOnlyFolder(QString path)
        : m_path(std::move(path))
        , m_permissions(QFile::permissions(m_path))
    {
        // The execute bits stay set: without them the log file inside could not be reached by its
        // path, and the test needs it to remain writable.
        QFile::setPermissions(m_path,
                              QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                  | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                  | QFileDevice::ReadOther | QFileDevice::ExeOther);
#ifdef Q_OS_LINUX
        // The full capability set is kept in m_saved first, as the destructor puts exactly this
        // state back.
        if (syscall(SYS_capget, &m_header, m_saved) == 0) {
            __user_cap_data_struct reduced[2] = { m_saved[0], m_saved[1] };
            // Only the effective bits are cleared. The permitted ones stay, which is what lets the
            // thread raise them again later. All three capabilities have numbers below 32, so they
            // are in the first of the two 32-bit blocks.
            reduced[0].effective
                &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
            m_reduced = syscall(SYS_capset, &m_header, reduced) == 0;
        }
#endif
    }
    // Capabilities belong to a thread, so the object has to be destroyed on the thread that made
    // it. They come back before the permissions are restored, because changing the mode of a
    // folder owned by another user needs CAP_FOWNER.
    ~ReadOnlyFolder()
    {
#ifdef Q_OS_LINUX
        if (m_reduced)
            syscall(SYS_capset, &m_header, m_saved);
#endif
        QFile::setPermissions(m_path, m_permissions);
    }
    // A copy would restore the permissions and capabilities a second time, possibly while the
    // other object still counts on them being reduced.
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    // Whether a new file can still be made in it (then the test cannot run here).
    bool takesNewFiles() const
    {
        // Tries the real thing instead of reading permission bits, which say nothing about root.
        // The probe is removed at once, since the test later checks that the log file is alone in
        // the folder.
        QFile probe(QDir(m_path).filePath(QStringLiteral("probe.tmp")));
        if (!probe.open(QIODevice::WriteOnly))
            return false;
        probe.close();
        probe.remove();
        return true;
    }

private:
    QString m_path;
    QFileDevice::Permissions m_permissions;
#ifdef Q_OS_LINUX
    // Version 3 of the interface works with two data blocks, hence the arrays of two. The pid 0
    // means the calling thread.
    __user_cap_header_struct m_header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct m_saved[2] {};
    // Stays false when reading or setting the capabilities failed, and then the destructor leaves
    // them alone.
    bool m_reduced = false;
#endif
};
} // namespace

// Qt Test finds the private slots by name. It runs init() before and cleanup() after each test
// function, and for data-driven ones around each row; a slot ending in _data fills the rows for
// the slot of the same name.
class TestLogger : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_now = localMicros(2024, 5, 1, 10, 0, 0, 123, 456);
        // The lambda reads m_now at each call, so a test moves the clock simply by changing the
        // field.
        UtilsClock::setSource([this] { return m_now; });
        // Several cases count the lines of the file from zero, so nothing may be left from the
        // case before. The same goes for the list of hidden texts, which is shared by the whole
        // process.
        QFile::remove(logFilePath());
        LoggerTools::hideLogsWithThisText().clear();
    }

    void cleanup()
    {
        // No logger may outlive its test: loggingWithoutLoggerIsDropped expects none at its start.
        Registry::instance().reset();
        LoggerSetup::resetAdditionalOutputs();
        // Drops the lambda that captured this test object, so the clock no longer refers to it.
        UtilsClock::setSource({});
    }

    void timeFormat_data()
    {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<QString>("text");
        QTest::newRow("microseconds")
            << localMicros(2024, 5, 1, 10, 0, 0, 123, 456) << "2024-05-01 10:00:00.123456";
        // Microseconds of zero are left off, while the three millisecond digits are printed even
        // when they are zero, as the last row shows.
        QTest::newRow("no microseconds")
            << localMicros(2024, 5, 1, 10, 0, 0, 123, 0) << "2024-05-01 10:00:00.123";
        QTest::newRow("padded fields")
            << localMicros(2024, 1, 2, 3, 4, 5, 6, 7) << "2024-01-02 03:04:05.006007";
        QTest::newRow("zero milliseconds")
            << localMicros(2024, 12, 31, 23, 59, 59, 0, 0) << "2024-12-31 23:59:59.000";
    }

    void timeFormat()
    {
        QFETCH(qint64, micros);
        QFETCH(QString, text);
        QCOMPARE(SupportPrinter::formatTime(micros), text);
    }

    // The level is a letter in brackets, except Fatal, which is spelled out. An attached error
    // follows after two blanks and "ERROR:"; once it is reset, the line ends with the message and
    // has no trailing blanks.
    void printerAddsLevelAndError()
    {
        LogEvent event;
        event.level = LogLevel::Warning;
        event.message = QStringLiteral("message");
        event.error = QStringLiteral("cause");
        QCOMPARE(SupportPrinter().print(event, m_now),
                 QStringLiteral("2024-05-01 10:00:00.123456 [W] message  ERROR: cause"));
        event.level = LogLevel::Fatal;
        event.error.reset();
        QCOMPARE(SupportPrinter().print(event, m_now),
                 QStringLiteral("2024-05-01 10:00:00.123456 [FATAL] message"));
    }

    // Each row pairs a signature as a compiler spells it with the short caller expected from it.
    // Return type, namespaces, parameters and qualifiers go, and the class and method are joined
    // by a dot. The same code shape appears in several spellings, so a change made for one
    // compiler must keep the rows of the others passing.
    void caller_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("caller");
        QTest::newRow("method") << "void Foo::bar(const QString&)"
                                << "Foo.bar";
        QTest::newRow("namespaced") << "QString ns::inner::Foo::bar(int) const"
                                    << "Foo.bar";
        QTest::newRow("static") << "static void ServiceRabbit::onMessage(QByteArray)"
                                << "ServiceRabbit.onMessage";
        // A lambda has no useful name of its own, so the enclosing method is reported and
        // everything from the lambda part on is dropped.
        QTest::newRow("lambda") << "Foo::fromLambda()::<lambda()>"
                                << "Foo.fromLambda";
        QTest::newRow("lambda in method with return type") << "void Foo::run()::<lambda(int)>"
                                                           << "Foo.run";
        QTest::newRow("free function") << "int main(int, char**)"
                                       << "main";
        // The return type itself holds blanks, parentheses and "::" inside its angle brackets.
        // Taking the first "(" as the start of the parameters would cut in the middle of the type.
        QTest::newRow("template return type")
            << "std::map<int, std::function<void (int)> > Foo::make()"
            << "Foo.make";
        QTest::newRow("template class") << "void Holder<int>::put(int)"
                                        << "Holder<int>.put";
        QTest::newRow("constructor") << "Foo::Foo()"
                                     << "Foo.Foo";
        // The first pair of parentheses belongs to the operator's name and only the second is the
        // parameter list, so one pair has to survive.
        QTest::newRow("call operator") << "void Foo::operator()()"
                                       << "Foo.operator()";
        // A free function in an anonymous namespace keeps that namespace as its prefix. When a
        // class stands between them, as in a later row, only the class is kept.
        QTest::newRow("anonymous namespace") << "void {anonymous}::helper(int)"
                                             << "{anonymous}.helper";
        // MSVC's form (__FUNCSIG__): calling convention, class keywords, "(void)".
        QTest::newRow("msvc method") << "void __cdecl Foo::bar(const class QString &)"
                                     << "Foo.bar";
        QTest::newRow("msvc namespaced const")
            << "class QString __cdecl ns::inner::Foo::bar(int) const"
            << "Foo.bar";
        QTest::newRow("msvc static") << "void __cdecl ServiceRabbit::onMessage(class QByteArray)"
                                     << "ServiceRabbit.onMessage";
        QTest::newRow("msvc lambda")
            << "auto __cdecl Foo::fromLambda::<lambda_1>::operator ()(void) const"
            << "Foo.fromLambda";
        QTest::newRow("msvc lambda with return type")
            << "void __cdecl Foo::run::<lambda_9f2c1a>::operator ()(int) const"
            << "Foo.run";
        QTest::newRow("msvc free function") << "int __cdecl main(int,char **)"
                                            << "main";
        // Parentheses occur inside the nested template arguments here too, and __cdecl appears
        // both within them and before the method name. Only the part outside the angle brackets
        // tells where the name starts.
        QTest::newRow("msvc template return type")
            << "class std::map<int,class std::function<void __cdecl(int)>,struct std::less<int>,"
               "class std::allocator<struct std::pair<int const ,class std::function<void "
               "__cdecl(int)> > > > __cdecl Foo::make(void)"
            << "Foo.make";
        QTest::newRow("msvc template class") << "void __cdecl Holder<int>::put(int)"
                                             << "Holder<int>.put";
        QTest::newRow("msvc constructor") << "__cdecl Foo::Foo(void)"
                                          << "Foo.Foo";
        QTest::newRow("msvc 32-bit member") << "void __thiscall Foo::bar(void)"
                                            << "Foo.bar";
        // MSVC puts a blank between "operator" and "()"; the result is written without it, equal
        // to the GCC row.
        QTest::newRow("msvc call operator") << "void __cdecl Foo::operator ()(void)"
                                            << "Foo.operator()";
        QTest::newRow("clang anonymous namespace") << "void (anonymous namespace)::helper(int)"
                                                   << "{anonymous}.helper";
        QTest::newRow("clang class in anonymous namespace")
            << "void (anonymous namespace)::Foo::bar(const QString &)"
            << "Foo.bar";
        QTest::newRow("clang lambda")
            << "auto (anonymous namespace)::Foo::fromLambda()::(anonymous class)::operator()() "
               "const"
            << "Foo.fromLambda";
        // The template arguments that Clang appends in square brackets come after the parameter
        // list and must not reach the caller.
        QTest::newRow("clang template class") << "T Holder<int>::take() [T = int]"
                                              << "Holder<int>.take";
        QTest::newRow("msvc anonymous namespace")
            << "void __cdecl `anonymous namespace'::helper(int)"
            << "{anonymous}.helper";
    }

    void caller()
    {
        QFETCH(QString, function);
        QFETCH(QString, caller);
        // The temporary byte array lives until the end of the full expression, so the pointer from
        // constData() is valid during the call.
        QCOMPARE(Log::callerFromFunction(function.toUtf8().constData()), caller);
    }

    // The printed line carries time and level, while the origin keeps the message with just the
    // caller in front and the raw time as a number.
    void logIWritesCallerIntoBufferAndEvent()
    {
        setupSupportDI({});
        Foo().bar(QStringLiteral("x"));
        const QList<OutputEvent> events = di<LimitedConsoleOutput>().getCash();
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0].lines, QStringList { "2024-05-01 10:00:00.123456 [I] [Foo.bar] x" });
        QCOMPARE(events[0].origin->message, QStringLiteral("[Foo.bar] x"));
        QCOMPARE(events[0].origin->timeMicros, m_now);
    }

    void levelsAndAttachedError()
    {
        setupSupportDI({});
        Foo().failing();
        Foo().fromLambda();
        QCOMPARE(
            bufferLines(),
            QStringList({ "2024-05-01 10:00:00.123456 [E] [Foo.failing] boom  ERROR: disk full",
                          "2024-05-01 10:00:00.123456 [D] [Foo.fromLambda] inside" }));
    }

    // A tag is put before the text with one blank and no brackets. Calls made straight on the
    // Logger add no caller, since only the log macros see the function they stand in.
    void taggedAndPlainLinesHaveNoCaller()
    {
        setupSupportDI({});
        di<Logger>().infoTag(QStringLiteral("ToolsStorage"), QStringLiteral("getString[k]"));
        di<Logger>().errorTag(QStringLiteral("AMQP"), QStringLiteral("down"));
        di<Logger>().debug(QStringLiteral("plain"));
        QCOMPARE(bufferLines(),
                 QStringList({ "2024-05-01 10:00:00.123456 [I] ToolsStorage getString[k]",
                               "2024-05-01 10:00:00.123456 [E] AMQP down",
                               "2024-05-01 10:00:00.123456 [D] plain" }));
    }

    // The match ignores case: the key "Secret" hides both "SECRET" and "secret". The whole message
    // is replaced, not just the matching part. The caller stays in front, but a tag is lost with
    // the message, and the key is shown as it was registered.
    void hiddenTextsReplaceTheWholeMessage()
    {
        setupSupportDI({});
        LoggerTools::hideLogsWithThisText() << QStringLiteral("Secret");
        Foo().bar(QStringLiteral("my SECRET value"));
        di<Logger>().infoTag(QStringLiteral("tag"), QStringLiteral("secret too"));
        Foo().bar(QStringLiteral("plain"));
        QCOMPARE(bufferLines(),
                 QStringList({ "2024-05-01 10:00:00.123456 [I] [Foo.bar] HIDED BY "
                               "LoggerTools.collapseLogsWithThisText key[Secret]",
                               "2024-05-01 10:00:00.123456 [I] HIDED BY "
                               "LoggerTools.collapseLogsWithThisText key[Secret]",
                               "2024-05-01 10:00:00.123456 [I] [Foo.bar] plain" }));
    }

    void loggingWithoutLoggerIsDropped()
    {
        QVERIFY(!Log::hasLogger());
        // The line must be lost for good and not stored for later: the buffer set up afterwards
        // has to be empty.
        Foo().bar(QStringLiteral("nobody hears this")); // must not throw
        setupSupportDI({});
        QVERIFY(di<LimitedConsoleOutput>().getCash().isEmpty());
    }

    // The trim goes down to 900 and not back to 1000, so it does not run again on the very next
    // event. After event 1001 the oldest one kept is 1001 - 900 + 1 = 102.
    void bufferTrimsTo900NewestAfter1000()
    {
        LimitedConsoleOutput buffer;
        for (int i = 1; i <= 1000; ++i)
            buffer.output(OutputEvent { LogLevel::Info, { QString::number(i) }, nullptr });
        QCOMPARE(buffer.getCash().size(), 1000);
        buffer.output(OutputEvent { LogLevel::Info, { QStringLiteral("1001") }, nullptr });
        const QList<OutputEvent> events = buffer.getCash();
        QCOMPARE(events.size(), 900);
        QCOMPARE(events.first().lines.first(), QStringLiteral("102"));
        QCOMPARE(events.last().lines.first(), QStringLiteral("1001"));
    }

    // With the default limits 500 rows fit and row 501 triggers a cut to 400 lines, so the first
    // one kept is 501 - 400 + 1 = 102. The counter must drop to 400 as well, or the following row
    // would trim again.
    void fileKeepsNewest400LinesAfter501Rows()
    {
        LimitedFileOutput output;
        for (int i = 1; i <= 500; ++i)
            output.output(
                OutputEvent { LogLevel::Info, { QStringLiteral("row %1").arg(i) }, nullptr });
        QVERIFY(output.fileSource());
        QCOMPARE(output.fileSource()->readLines().size(), 500);
        output.output(OutputEvent { LogLevel::Info, { QStringLiteral("row 501") }, nullptr });
        const QStringList lines = output.fileSource()->readLines();
        QCOMPARE(lines.size(), 400);
        QCOMPARE(lines.first(), QStringLiteral("row 102"));
        QCOMPARE(lines.last(), QStringLiteral("row 501"));
        QCOMPARE(output.fileSource()->rows, 400);
    }

    // The folder stops taking new files (no temporary file for the trim) while the log file
    // itself can still be written: the file keeps its bound all the same.
    void fileStaysBoundedInAReadOnlyFolder_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("folder writable") << false;
        QTest::newRow("folder read-only") << true;
    }

    void fileStaysBoundedInAReadOnlyFolder()
    {
        QFETCH(bool, readOnly);
        LimitedFileOutput output(5000, 10, 0.2);
        // Row 0 is written before the folder is locked, because the log file has to exist by then:
        // a read-only folder takes no new files but lets existing ones be written.
        output.output(OutputEvent { LogLevel::Info, { QStringLiteral("row 0") }, nullptr });
        QVERIFY(output.fileSource());
        const QString folder = QFileInfo(logFilePath()).absolutePath();
        // Optional, so that the folder is locked only in the second row. The object is built in
        // place as it cannot be copied, and its destructor unlocks the folder on each way out,
        // QSKIP included.
        std::optional<ReadOnlyFolder> locked;
        if (readOnly) {
            locked.emplace(folder);
            if (locked->takesNewFiles())
                QSKIP("this system lets the test write into a read-only folder");
        }
        // 36 rows against a bound of 10 cut to 8: trimmed at rows 11, 14, ..., 35.
        for (int i = 1; i <= 35; ++i)
            output.output(
                OutputEvent { LogLevel::Info, { QStringLiteral("row %1").arg(i) }, nullptr });
        // The last trim happens at the 35th row written, which is "row 34", and leaves the eight
        // rows 27 to 34. "row 35" then makes nine.
        QStringList expected;
        for (int i = 27; i <= 35; ++i)
            expected << QStringLiteral("row %1").arg(i);
        QCOMPARE(output.fileSource()->readLines(), expected);
        QCOMPARE(output.fileSource()->rows, 9);
        // Nothing left beside it.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList { QStringLiteral("app_logs.txt") });
    }

    void fileCountsExistingLinesAtStart()
    {
        {
            // The file output has not run yet, so the folder may be absent, and opening a QFile
            // does not create it.
            QDir().mkpath(QFileInfo(logFilePath()).absolutePath());
            QFile file(logFilePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            for (int i = 1; i <= 499; ++i)
                file.write(QStringLiteral("old %1\n").arg(i).toUtf8());
        }
        // The old file is closed by the end of the block above, so its 499 lines are on disk
        // before the output counts them. "new 1" makes 500 and still fits; "new 2" makes 501 and
        // cuts the file to 400.
        LimitedFileOutput output;
        output.output(OutputEvent { LogLevel::Info, { QStringLiteral("new 1") }, nullptr });
        QCOMPARE(output.fileSource()->rows, 500);
        output.output(OutputEvent { LogLevel::Info, { QStringLiteral("new 2") }, nullptr });
        const QStringList lines = output.fileSource()->readLines();
        QCOMPARE(lines.size(), 400);
        QCOMPARE(lines.last(), QStringLiteral("new 2"));
    }

    // The bound of 10 is checked against events, so ten events of two lines leave 20 lines
    // untouched. The eleventh event starts the trim, which keeps 8 lines, not 8 events.
    void multiLineEventCountsAsOneRowButTrimsByLines()
    {
        LimitedFileOutput output(5000, 10, 0.2);
        for (int i = 0; i < 10; ++i)
            output.output(
                OutputEvent { LogLevel::Info, { QStringLiteral("a%1\nb%1").arg(i) }, nullptr });
        QCOMPARE(output.fileSource()->readLines().size(), 20);
        output.output(OutputEvent { LogLevel::Info, { QStringLiteral("last") }, nullptr });
        const QStringList lines = output.fileSource()->readLines();
        QCOMPARE(lines.size(), 8);
        QCOMPARE(lines.last(), QStringLiteral("last"));
    }

    void longMessageIsCutInFileOnly()
    {
        LoggerSetup::registerLogger(true);
        const QString message(7000, QLatin1Char('x'));
        di<Logger>().info(message);
        const QStringList lines = di<LimitedFileOutput>().fileSource()->readLines();
        QCOMPARE(lines.size(), 1);
        // The limit applies to the whole printed line. Of the 5000 characters 31 are the prefix
        // (26 for the time, 5 for the level with its blanks), so 4969 of the message remain.
        QCOMPARE(lines.first().size(), 5000);
        QCOMPARE(lines.first(), bufferLines().first().left(5000));
        QCOMPARE(bufferLines().first().size(), 7000 + 31); // time, level and blanks stay
    }

    // The message and the error are each cut before printing, so the shortened text is already in
    // the origin that the outputs share. The note states how many characters were removed and
    // comes on top of the limit. A text of exactly kMaxMessageChars stays as it is.
    void hugeMessageAndErrorAreCutForEveryOutput()
    {
        setupSupportDI({});
        const qsizetype over = Logger::kMaxMessageChars + 5000;
        di<Logger>().error(QString(over, QLatin1Char('m')), QString(over, QLatin1Char('e')));
        const QList<OutputEvent> events = di<LimitedConsoleOutput>().getCash();
        QCOMPARE(events.size(), 1);
        const QString note = QStringLiteral("… [5000 characters cut]");
        QCOMPARE(events[0].origin->message,
                 QString(Logger::kMaxMessageChars, QLatin1Char('m')) + note);
        QCOMPARE(*events[0].origin->error,
                 QString(Logger::kMaxMessageChars, QLatin1Char('e')) + note);
        di<Logger>().info(QString(Logger::kMaxMessageChars, QLatin1Char('k')));
        QCOMPARE(di<LimitedConsoleOutput>().getCash().last().origin->message.size(),
                 Logger::kMaxMessageChars);
    }

    void fileReadBackReplacesMalformedBytes()
    {
        QDir().mkpath(QFileInfo(logFilePath()).absolutePath());
        QFile file(logFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Windows, old Mac and Unix line ends are mixed; each counts as one break, and the final
        // one adds no empty line. The bytes ff and fe never occur in UTF-8. The blank after \xfe
        // matters: a following "e" would be read as part of the hex escape.
        file.write("ok\r\nbad \xff\xfe end\rlast\n");
        file.close();
        const QStringList lines = FileSource(logFilePath()).readLines();
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("ok"));
        QVERIFY(lines[1].contains(QChar::ReplacementCharacter));
        QCOMPARE(lines[2], QStringLiteral("last"));
        QVERIFY(FileSource(logFilePath() + QStringLiteral(".none")).readLines().isEmpty());
    }

    // Without a usable folder there is no file source, but logging goes on and the buffer still
    // gets both lines.
    void unwritableDocumentsFolderLeavesFileOutOnly()
    {
        // The documents folder is a plain file: it can never become a folder.
        const QString documents = AppPaths::documentsFolder();
        QDir(documents).removeRecursively();
        QFile blocker(documents);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        LoggerSetup::registerLogger(true);
        di<Logger>().info(QStringLiteral("one"));
        di<Logger>().info(QStringLiteral("two"));
        QVERIFY(di<LimitedFileOutput>().fileSource() == nullptr);
        QCOMPARE(bufferLines().size(), 2);
        // The blocking file has to go, or later cases could not create the documents folder in its
        // place.
        QFile::remove(documents);
    }

    // Asking for the state already in force calls back at once, without the event loop. The buffer
    // is the same object and nothing is replayed, so both outputs still hold one line.
    void updateLoggerSameStateChangesNothing()
    {
        LoggerSetup::registerLogger(true);
        di<Logger>().info(QStringLiteral("before"));
        LimitedConsoleOutput *buffer = &di<LimitedConsoleOutput>();
        bool done = false;
        LoggerSetup::updateLogger(true, [&done] { done = true; });
        QVERIFY(done);
        QCOMPARE(&di<LimitedConsoleOutput>(), buffer);
        QCOMPARE(bufferLines().size(), 1);
        QCOMPARE(di<LimitedFileOutput>().fileSource()->readLines().size(), 1);
    }

    void updateLoggerReplaysBufferAndKeepsFurtherOutputs()
    {
        // Held by a shared pointer, so the test can still read the events while the logger is
        // rebuilt around it.
        auto shipping = std::make_shared<RecordingOutput>();
        setupSupportDI({ shipping });
        di<Logger>().info(QStringLiteral("first"));
        di<Logger>().info(QStringLiteral("second"));
        QCOMPARE(shipping->events.size(), 2);

        m_now += 1000; // 1 ms later: the replayed lines carry a new time
        bool done = false;
        LoggerSetup::updateLogger(true, [&done] { done = true; });
        // The change may finish later, so this runs the event loop until the callback has fired.
        // The flag is captured by reference and must live until then.
        QTRY_VERIFY(done);
        QVERIFY(LoggerSetup::isFileOutputRegistered());
        const QStringList replayed = bufferLines();
        // A replayed line is the old printed line logged again as an info message, so it carries
        // two times: the new one in front and the original after it.
        QCOMPARE(replayed,
                 QStringList(
                     { "2024-05-01 10:00:00.124456 [I] 2024-05-01 10:00:00.123456 [I] first",
                       "2024-05-01 10:00:00.124456 [I] 2024-05-01 10:00:00.123456 [I] second" }));
        QCOMPARE(di<LimitedFileOutput>().fileSource()->readLines(), replayed);
        // Log shipping still sees every line, the replay included.
        QCOMPARE(shipping->events.size(), 4);
        di<Logger>().info(QStringLiteral("after"));
        QCOMPARE(shipping->events.size(), 5);

        // Switching the file off again leaves the file as it was.
        done = false;
        LoggerSetup::updateLogger(false, [&done] { done = true; });
        QTRY_VERIFY(done);
        QVERIFY(!LoggerSetup::isFileOutputRegistered());
        // The two replayed lines and "after" are still there: switching off neither empties the
        // file nor adds to it.
        QCOMPARE(FileSource(logFilePath()).readLines().size(), 3);
    }

    // The caller is taken on the worker thread, but the event reaches the buffer on the logger's
    // thread. wait() runs no event loop, so the line may still be queued when it returns;
    // QTRY_COMPARE processes events until it arrives.
    void eventsFromOtherThreadsArriveOnTheLoggerThread()
    {
        setupSupportDI({});
        QThread *thread = QThread::create([] { Foo().bar(QStringLiteral("from worker")); });
        thread->start();
        QVERIFY(thread->wait(5000));
        delete thread;
        QTRY_COMPARE(bufferLines().size(), 1);
        QVERIFY(bufferLines().first().endsWith(QStringLiteral("[Foo.bar] from worker")));
    }

private:
    // The fake current time in microseconds since the epoch, set anew by init() and read by the
    // clock source.
    qint64 m_now = 0;
};

GS_TEST_MAIN(TestLogger)
#include "tst_Logger.moc"
