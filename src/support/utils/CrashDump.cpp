#include "CrashDump.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>

namespace {
struct Mapping
{
    quint64 start = 0;
    quint64 end = 0;
    quint64 offset = 0;
    QString path;
};

// "7f12c000-7f12d000 r-xp 00001000 08:01 1234 /usr/lib/libfoo.so"
std::optional<Mapping> parseMapping(const QString &line)
{
    const QStringList parts = line.simplified().split(QLatin1Char(' '));
    if (parts.size() < 6 || !parts.at(5).startsWith(QLatin1Char('/')))
        return std::nullopt;
    const QStringList range = parts.at(0).split(QLatin1Char('-'));
    if (range.size() != 2)
        return std::nullopt;
    bool okStart = false;
    bool okEnd = false;
    bool okOffset = false;
    Mapping mapping;
    mapping.start = range.at(0).toULongLong(&okStart, 16);
    mapping.end = range.at(1).toULongLong(&okEnd, 16);
    mapping.offset = parts.at(2).toULongLong(&okOffset, 16);
    // A path may hold blanks: everything from the sixth field on.
    mapping.path = parts.mid(5).join(QLatin1Char(' '));
    if (!okStart || !okEnd || !okOffset || mapping.end <= mapping.start)
        return std::nullopt;
    return mapping;
}
} // namespace

std::optional<CrashDump> CrashDump::read(const QString &path)
{
    QFile file(path);
    // A dump is small (stack, memory map, 16 KiB of log); anything far larger is not ours.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 8 * 1024 * 1024)
        return std::nullopt;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (lines.isEmpty() || !lines.constFirst().startsWith(QLatin1String("guest-screen crash dump")))
        return std::nullopt;
    CrashDump dump;
    QList<quint64> addresses;
    QList<Mapping> mappings;
    enum class Section { Head, Frames, Maps, Log } section = Section::Head;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (section != Section::Log) {
            if (line == QLatin1String("frames")) {
                section = Section::Frames;
                continue;
            }
            if (line == QLatin1String("maps")) {
                section = Section::Maps;
                continue;
            }
        }
        if (line == QLatin1String("log")) {
            section = Section::Log;
            continue;
        }
        switch (section) {
        case Section::Head:
            if (line.startsWith(QLatin1String("reason ")))
                dump.reason = line.mid(7);
            break;
        case Section::Frames: {
            bool ok = false;
            const quint64 address = line.toULongLong(&ok, 16);
            if (ok && address)
                addresses.append(address);
            break;
        }
        case Section::Maps:
            if (const auto mapping = parseMapping(line))
                mappings.append(*mapping);
            break;
        case Section::Log:
            dump.logLines.append(line);
            break;
        }
    }
    // The log's end was cut at a byte count: its first line may be a piece, its last is empty.
    if (!dump.logLines.isEmpty() && dump.logLines.constLast().isEmpty())
        dump.logLines.removeLast();
    if (dump.logLines.size() > 1)
        dump.logLines.removeFirst();
    // A module's load base is where its first segment lies: the lowest start less file offset of
    // its mappings. A code segment may lie further from its file offset than the first segment
    // does (lld pads them), so a frame's module address is counted from the base, not from the
    // segment it falls in.
    QHash<QString, quint64> bases;
    for (const Mapping &mapping : std::as_const(mappings)) {
        const quint64 base = mapping.start - mapping.offset;
        const auto found = bases.constFind(mapping.path);
        if (found == bases.constEnd() || base < *found)
            bases.insert(mapping.path, base);
    }
    for (const quint64 address : std::as_const(addresses)) {
        Frame frame;
        frame.address = address;
        for (const Mapping &mapping : std::as_const(mappings)) {
            if (address >= mapping.start && address < mapping.end) {
                frame.module = mapping.path;
                frame.offset = address - bases.value(mapping.path);
                break;
            }
        }
        dump.frames.append(frame);
    }
    if (dump.reason.isEmpty())
        dump.reason = QStringLiteral("unknown");
    return dump;
}

void CrashDump::symbolise(int timeoutMs)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("addr2line"));
    if (tool.isEmpty())
        return;
    QHash<QString, QList<int>> byModule;
    for (int i = 0; i < frames.size(); ++i) {
        if (!frames.at(i).module.isEmpty() && QFileInfo::exists(frames.at(i).module))
            byModule[frames.at(i).module].append(i);
    }
    // A handful of modules at most: the program, Qt, the C and C++ libraries.
    int runs = 0;
    for (auto it = byModule.cbegin(); it != byModule.cend() && runs < 12; ++it, ++runs) {
        QStringList arguments { QStringLiteral("-C"), QStringLiteral("-f"), QStringLiteral("-e"),
                                it.key() };
        for (const int index : it.value()) {
            // A return address points after the call: look up the call itself.
            const quint64 offset = frames.at(index).offset;
            arguments << QStringLiteral("0x") + QString::number(offset ? offset - 1 : 0, 16);
        }
        QProcess process;
        process.start(tool, arguments);
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished(1000);
            continue;
        }
        const QStringList out
            = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
        for (int k = 0; k < it.value().size() && 2 * k + 1 < out.size(); ++k) {
            Frame &frame = frames[it.value().at(k)];
            const QString function = out.at(2 * k).trimmed();
            const QString place = out.at(2 * k + 1).trimmed();
            if (function != QLatin1String("??"))
                frame.function = function;
            const qsizetype colon = place.lastIndexOf(QLatin1Char(':'));
            if (colon > 0 && !place.startsWith(QLatin1String("??"))) {
                frame.file = place.left(colon);
                frame.line = place.mid(colon + 1).section(QLatin1Char(' '), 0, 0).toInt();
            }
        }
    }
}

QString CrashDump::stackText(int maxFrames) const
{
    QStringList lines;
    for (int i = 0; i < frames.size() && i < maxFrames; ++i) {
        const Frame &frame = frames.at(i);
        QString line = QStringLiteral("#%1 0x%2").arg(i).arg(frame.address, 0, 16);
        if (!frame.function.isEmpty())
            line += QLatin1Char(' ') + frame.function;
        if (!frame.file.isEmpty())
            line += QStringLiteral(" (%1:%2)").arg(frame.file).arg(frame.line);
        if (!frame.module.isEmpty())
            line += QStringLiteral(" in %1+0x%2").arg(frame.module).arg(frame.offset, 0, 16);
        lines << line;
    }
    if (frames.size() > maxFrames)
        lines << QStringLiteral("... %1 more").arg(frames.size() - maxFrames);
    return lines.join(QLatin1Char('\n'));
}
