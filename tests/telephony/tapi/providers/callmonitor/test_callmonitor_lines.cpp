// What the call monitor provider reads from a router: lines cut at "\n" in any chunking, long
// lines cut, and each line made an event with its fields or refused with a reason.

#include <QtTest>

#include "telephony/tapi/providers/callmonitor/callmonitor_lines.h"

using namespace tapi::callmonitor;

namespace {

// The view borrows the array's bytes without copying them, so it is only usable while the array it
// came from lives.
std::string_view ViewOf(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// Latin-1 maps each byte to one character, so bytes above 0x7f and control bytes survive into the
// comparison unchanged.
QString text(std::string_view v) {
    return QString::fromLatin1(v.data(), static_cast<qsizetype>(v.size()));
}

} // namespace

class TestCallMonitorLines : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the chunks fed in order, the lines expected out, and for each line whether
    // the reader reported it as cut.
    void cutsLines_data() {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<bool>>("cut");
        // Three line ends give two lines: the "\r" before "\n" is dropped and the empty line
        // yields nothing.
        QTest::newRow("LF and CRLF") << QList<QByteArray>{"a;1;\nb;2;\r\n\n"}
                                     << QStringList{"a;1;", "b;2;"} << QList<bool>{false, false};
        // The "\r" ends one chunk and its "\n" starts the next, yet they still make a single CRLF
        // with no stray "\r" in the line.
        QTest::newRow("split anywhere")
            << QList<QByteArray>{"12.12.26 15:3", "0:01;RI", "NG;0;;1;SIP0;\r", "\nx\n"}
            << QStringList{"12.12.26 15:30:01;RING;0;;1;SIP0;", "x"} << QList<bool>{false, false};
        // "b" has no line end yet, so it stays in the reader and is never emitted.
        QTest::newRow("unfinished line waits")
            << QList<QByteArray>{"a\nb"} << QStringList{"a"} << QList<bool>{false};
        // The first line is 2 + 40,000 + 40,000 = 80,002 bytes. The reader keeps its first MaxLine
        // bytes ("x;", all 40,000 ones, then MaxLine - 40,002 twos) and flags it as cut. The rest
        // up to "\n" is dropped, and "ok" follows uncut. The row relies on MaxLine lying between
        // 40,002 and 80,002.
        QTest::newRow("overlong line cut across chunks")
            << QList<QByteArray>{"x;", QByteArray(40'000, '1'), QByteArray(40'000, '2') + "\nok\n"}
            << QStringList{"x;" + QString(40'000, '1') + QString(LineReader::MaxLine - 40'002, '2'),
                           "ok"}
            << QList<bool>{true, false};
        QTest::newRow("overlong in one piece")
            << QList<QByteArray>{QByteArray(100'000, 'z') + "\nok\n"}
            << QStringList{QString(LineReader::MaxLine, 'z'), "ok"} << QList<bool>{true, false};
        // The boundary case: a line of exactly MaxLine bytes is delivered whole and not flagged.
        QTest::newRow("longest kept whole")
            << QList<QByteArray>{QByteArray(LineReader::MaxLine, 'q') + "\n"}
            << QStringList{QString(LineReader::MaxLine, 'q')} << QList<bool>{false};
    }
    // Lines and cut flags are compared as whole lists, so a leftover piece of a cut line emitted
    // as an extra line would fail the test.
    void cutsLines() {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, lines);
        QFETCH(QList<bool>, cut);
        LineReader reader;
        QStringList got;
        QList<bool> gotCut;
        for (const QByteArray& chunk : chunks)
            reader.feed(chunk.constData(), static_cast<std::size_t>(chunk.size()),
                        [&](std::string_view line, bool wasCut) {
                            got << text(line);
                            gotCut << wasCut;
                        });
        QCOMPARE(got, lines);
        QCOMPARE(gotCut, cut);
    }

    // The reader finds line ends many at a time in blocks of bytes: lines of every length up to
    // past two blocks, CRLF and empty ones among them, come out the same whatever the pieces.
    void cutsManyLines_data() {
        QTest::addColumn<int>("piece");
        for (const int piece : {1, 15, 63, 64, 65, 100, 4096, 1 << 20})
            QTest::newRow(qPrintable(QString::number(piece))) << piece;
    }
    // Line lengths (i * 37) % 150 run over 0..149, and every third line ends in CRLF. The stream
    // comes to about 45,500 bytes, so the 1 << 20 piece feeds it in one call. The std::min
    // shortens the last piece so it never runs past the end.
    void cutsManyLines() {
        QFETCH(int, piece);
        QByteArray stream;
        QStringList lines;
        for (int i = 0; i < 600; ++i) {
            const int length = (i * 37) % 150;
            const QByteArray line = QByteArray(length, 'a' + char(i % 26));
            stream += line + (i % 3 == 0 ? "\r\n" : "\n");
            // The reader emits nothing for empty lines, so they are left out of the expected list.
            if (length > 0)
                lines << QString::fromLatin1(line);
        }
        // The trailing text has no line end and must not appear in the output.
        stream += "unfinished";
        LineReader reader;
        QStringList got;
        for (qsizetype at = 0; at < stream.size(); at += piece)
            reader.feed(stream.constData() + at,
                        static_cast<std::size_t>(std::min<qsizetype>(piece, stream.size() - at)),
                        [&](std::string_view line, bool cut) {
                            // No line here comes near MaxLine, so a cut flag would mean a wrongly
                            // found line end.
                            QVERIFY(!cut);
                            got << text(line);
                        });
        QCOMPARE(got, lines);
    }

    void parsesEvents_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("kind");
        QTest::addColumn<uint>("connection");
        // kind-specific fields, "|"-joined: RING caller|own|line, CALL ext|own|called|line,
        // CONNECT ext|number, DISCONNECT seconds
        QTest::addColumn<QString>("fields");
        // A RING line has six fields: date, event, connection id, caller, own number and line
        // name. The closing ";" adds no seventh.
        QTest::newRow("RING") << QByteArray("12.12.26 15:30:01;RING;0;0301234567;0201110000;SIP0;")
                              << int(EventKind::Ring) << 0u << "0301234567|0201110000|SIP0";
        // An empty caller field parses as an empty view rather than an error.
        QTest::newRow("RING withheld") << QByteArray("12.12.26 15:30:01;RING;3;;0201110000;SIP0;")
                                       << int(EventKind::Ring) << 3u << "|0201110000|SIP0";
        QTest::newRow("RING without closing ;")
            << QByteArray("12.12.26 15:30:01;RING;0;030;020;SIP0") << int(EventKind::Ring) << 0u
            << "030|020|SIP0";
        // The last field may be empty when the closing ";" follows straight after the one before
        // it.
        QTest::newRow("RING empty line name")
            << QByteArray("d;RING;0;030;020;;") << int(EventKind::Ring) << 0u << "030|020|";
        QTest::newRow("CALL") << QByteArray(
                                     "12.12.26 15:35:12;CALL;1;2;0201110000;0612345678;SIP1;")
                              << int(EventKind::Call) << 1u << "2|0201110000|0612345678|SIP1";
        QTest::newRow("CONNECT") << QByteArray("12.12.26 15:30:09;CONNECT;0;1;0301234567;")
                                 << int(EventKind::Connect) << 0u << "1|0301234567";
        QTest::newRow("DISCONNECT") << QByteArray("12.12.26 15:31:40;DISCONNECT;0;91;")
                                    << int(EventKind::Disconnect) << 0u << "91";
        // A nine-digit id still parses. The row "id too long" below shows where that stops.
        QTest::newRow("large id") << QByteArray("d;DISCONNECT;123456789;0;")
                                  << int(EventKind::Disconnect) << 123456789u << "0";
    }
    void parsesEvents() {
        QFETCH(QByteArray, line);
        QFETCH(int, kind);
        QFETCH(uint, connection);
        QFETCH(QString, fields);
        // On failure, problem is a C string, shown by QVERIFY2 as the message.
        const ParseResult r = parseCallMonitorLine(ViewOf(line));
        QVERIFY2(r.ok, r.problem);
        QCOMPARE(int(r.event.kind), kind);
        QCOMPARE(r.event.connection, connection);
        QStringList got;
        const CallMonitorEvent& e = r.event;
        // Each kind fills only its own fields, so only those are read back and joined for
        // comparison.
        switch (e.kind) {
        case EventKind::Ring:
            got << text(e.caller) << text(e.own) << text(e.line);
            break;
        case EventKind::Call:
            got << text(e.extension) << text(e.own) << text(e.called) << text(e.line);
            break;
        case EventKind::Connect:
            got << text(e.extension) << text(e.number);
            break;
        case EventKind::Disconnect:
            got << QString::number(e.seconds);
            break;
        }
        QCOMPARE(got.join('|'), fields);
    }

    void refusesBadLines_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("problem");
        // "d;RING;0;030;020;" has five fields where RING needs six. Adding "x" in the next row
        // makes seven.
        QTest::newRow("RING missing field") << QByteArray("d;RING;0;030;020;") << "too few fields";
        QTest::newRow("RING extra field")
            << QByteArray("d;RING;0;030;020;SIP0;x;") << "too many fields";
        QTest::newRow("CALL missing field")
            << QByteArray("d;CALL;0;1;020;SIP0;") << "too few fields";
        QTest::newRow("DISCONNECT extra") << QByteArray("d;DISCONNECT;0;9;9;") << "too many fields";
        // The field count is judged before the event name, so 21 empty fields report "too many
        // fields" and not "unknown event".
        QTest::newRow("many fields") << QByteArray(";;;;;;;;;;;;;;;;;;;;;") << "too many fields";
        QTest::newRow("unknown event") << QByteArray("d;HANGUP;0;1;") << "unknown event";
        QTest::newRow("lower case event")
            << QByteArray("d;ring;0;030;020;SIP0;") << "unknown event";
        QTest::newRow("id not a number") << QByteArray("d;DISCONNECT;x;9;") << "bad connection id";
        QTest::newRow("id negative") << QByteArray("d;DISCONNECT;-1;9;") << "bad connection id";
        // 9,999,999,999 is larger than 4,294,967,295, the largest 32-bit unsigned value.
        QTest::newRow("id too long")
            << QByteArray("d;DISCONNECT;9999999999;9;") << "bad connection id";
        // An empty id is refused, unlike an empty caller number.
        QTest::newRow("id empty") << QByteArray("d;DISCONNECT;;9;") << "bad connection id";
        QTest::newRow("duration bad") << QByteArray("d;DISCONNECT;0;9s;") << "bad duration";
        // The literal is split so the hex escape \x01 cannot take the following '0' as one more
        // hex digit.
        QTest::newRow("binary in number") << QByteArray("d;RING;0;03\x01"
                                                        "0;020;SIP0;")
                                          << "bad field";
        QTest::newRow("non-ASCII date")
            << QByteArray("\xff\xfe;RING;0;030;020;SIP0;") << "bad date";
        // 80 digits, longer than the MaxNumber digits that longestNumberPasses accepts.
        QTest::newRow("number too long")
            << QByteArray("d;RING;0;" + QByteArray(80, '1') + ";020;SIP0;") << "bad field";
        // The explicit length 10 keeps the leading NUL, which would otherwise end the array at
        // once. With no ";", the line is a single field.
        QTest::newRow("junk") << QByteArray("\x00\x01\x02garbage", 10) << "too few fields";
    }
    void refusesBadLines() {
        QFETCH(QByteArray, line);
        QFETCH(QString, problem);
        const ParseResult r = parseCallMonitorLine(ViewOf(line));
        QVERIFY(!r.ok);
        QCOMPARE(QString::fromLatin1(r.problem), problem);
    }

    // The parser checks whole blocks of bytes at once: a byte outside printable ASCII is found
    // wherever it sits in a line, named by the field it spoils, and lines of every length around
    // the block size are split alike.
    void badByteAnywhere() {
        const QByteArray good = "12.12.26 15:30:01;RING;7;0301234567;0201110000;SIP0;";
        // Counts the ";" before a position to get its field index. For example, at = 18 is the 'R'
        // of RING: one ";" comes before it, so field 1, "unknown event".
        const auto fieldAt = [&](qsizetype at) { return good.left(at).count(';'); };
        // 0x1f is the last byte below space, 0x7f is DEL, and 0x80 is the first byte above ASCII.
        for (const char bad : {'\x01', '\x1f', '\x7f', '\x80', '\xff'}) {
            for (qsizetype at = 0; at < good.size(); ++at) {
                // Replacing a ";" would change the field count instead of spoiling a field.
                if (good[at] == ';')
                    continue;
                QByteArray line = good;
                line[at] = bad;
                const ParseResult r = parseCallMonitorLine(ViewOf(line));
                const char* expected = fieldAt(at) == 0   ? "bad date"
                                       : fieldAt(at) == 1 ? "unknown event"
                                       : fieldAt(at) == 2 ? "bad connection id"
                                                          : "bad field";
                QVERIFY2(!r.ok, qPrintable(QString::number(at)));
                QCOMPARE(QString::fromLatin1(r.problem), QString::fromLatin1(expected));
            }
        }
        // Lines of 16 to 90 bytes: a CONNECT whose number fills the line, with and without the
        // closing ";".
        for (int size = 16; size <= 90; ++size) {
            for (const bool closed : {true, false}) {
                const QByteArray head = "d;CONNECT;3;1;";
                // The head "d;CONNECT;3;1;" is 14 bytes. At size 16 with the closing ";", the
                // number is 1 digit; at size 90 without it, the number is 76 digits.
                const QByteArray number(size - head.size() - (closed ? 1 : 0), '5');
                const QByteArray line = head + number + (closed ? ";" : "");
                QCOMPARE(line.size(), size);
                const ParseResult r = parseCallMonitorLine(ViewOf(line));
                QVERIFY2(r.ok, line.constData());
                QCOMPARE(text(r.event.number), QString::fromLatin1(number));
            }
        }
    }

    // A result kept from line to line, as the provider keeps it, reads like a fresh one.
    void keptResult() {
        // The refused HANGUP line sits between successes, and the kinds alternate, so fields or a
        // problem left over in the kept result from the line before would show up in the
        // comparison.
        const QList<QByteArray> lines{"12.12.26 15:35:12;CALL;1;2;0201110000;0612345678;SIP1;",
                                      "d;HANGUP;0;1;", "12.12.26 15:30:09;CONNECT;0;1;0301234567;",
                                      "12.12.26 15:31:40;DISCONNECT;0;91;",
                                      "12.12.26 15:30:01;RING;0;;0201110000;SIP0;"};
        ParseResult kept;
        for (const QByteArray& line : lines) {
            const std::string_view view = ViewOf(line);
            const ParseResult fresh = parseCallMonitorLine(view);
            // This overload writes into an existing result instead of returning a new one.
            parseCallMonitorLine(view, kept);
            QCOMPARE(kept.ok, fresh.ok);
            QCOMPARE(QString::fromLatin1(kept.problem), QString::fromLatin1(fresh.problem));
            // A refused result carries no event worth comparing.
            if (!fresh.ok)
                continue;
            const CallMonitorEvent& a = kept.event;
            const CallMonitorEvent& b = fresh.event;
            QCOMPARE(int(a.kind), int(b.kind));
            QCOMPARE(a.connection, b.connection);
            QCOMPARE(a.seconds, b.seconds);
            // Pointers to members walk every text field of the event in turn, including those the
            // current kind does not fill, which must match the fresh result too.
            for (const auto field :
                 {&CallMonitorEvent::date, &CallMonitorEvent::extension, &CallMonitorEvent::caller,
                  &CallMonitorEvent::own, &CallMonitorEvent::called, &CallMonitorEvent::number,
                  &CallMonitorEvent::line})
                QCOMPARE(text(a.*field), text(b.*field));
        }
    }

    // The longest number TAPI can carry passes; the parser and the party agree on the limit.
    void longestNumberPasses() {
        const QByteArray line = "d;RING;0;" + QByteArray(MaxNumber, '1') + ";020;SIP0;";
        const ParseResult r = parseCallMonitorLine(ViewOf(line));
        QVERIFY(r.ok);
        QCOMPARE(r.event.caller.size(), MaxNumber);
    }
};

// No application object is created, since the parser and reader need no event loop.
QTEST_APPLESS_MAIN(TestCallMonitorLines)
#include "test_callmonitor_lines.moc"
