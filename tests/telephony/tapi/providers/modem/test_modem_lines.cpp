// What the modem provider reads from a modem: lines cut at any line ending, result codes and
// caller-ID fields told apart, caller-ID blocks made into a caller party within TAPI's limits.

#include <QtTest>

#include "telephony/tapi/providers/modem/modem_lines.h"

using namespace tapi::modem;

namespace {

// The view borrows the array's bytes. It is valid only while that QByteArray lives unchanged, so
// it is passed straight into the call that uses it.
std::string_view ViewOf(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// All chunks go through one LineReader, so a line split across chunks is joined. Bytes left
// without a line ending after the last chunk are never reported.
QStringList linesOf(const QList<QByteArray>& chunks) {
    LineReader reader;
    QStringList lines;
    for (const QByteArray& chunk : chunks)
        reader.feed(
            chunk.constData(), static_cast<std::size_t>(chunk.size()), [&](std::string_view line) {
                // Latin-1 maps each byte to one character, so string lengths equal byte counts in
                // the expected rows.
                lines << QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
            });
    return lines;
}

} // namespace

class TestModemLines : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cutsLines_data() {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("lines");
        // Neither the CR LF pair nor the empty line between two pairs gives an empty entry.
        QTest::newRow("CRLF") << QList<QByteArray>{"\r\nRING\r\n\r\nOK\r\n"}
                              << QStringList{"RING", "OK"};
        // A lone CR or a lone LF ends a line just as CR LF does.
        QTest::newRow("LF and CR") << QList<QByteArray>{"A\nB\rC\n"} << QStringList{"A", "B", "C"};
        QTest::newRow("split anywhere")
            << QList<QByteArray>{"NM", "BR = 06", "12\r", "\nNA", "ME=X\r\n"}
            << QStringList{"NMBR = 0612", "NAME=X"};
        // "RI" has no ending yet, so it waits in the reader and is not reported.
        QTest::newRow("unfinished line waits")
            << QList<QByteArray>{"RING\r\nRI"} << QStringList{"RING"};
        // Only the first MaxLine bytes of a line are kept: the 5 bytes of "NMBR=" plus MaxLine-5
        // ones. The rest up to the line end is dropped, including every '2', and the next line is
        // read normally.
        QTest::newRow("overlong line cut")
            << QList<QByteArray>{"NMBR=", QByteArray(600, '1'),
                                 QByteArray(600, '2') + "\r\nRING\r\n"}
            << QStringList{"NMBR=" + QString(LineReader::MaxLine - 5, '1'), "RING"};
        QTest::newRow("overlong in one piece")
            << QList<QByteArray>{QByteArray(10'000, 'x') + "\nOK\n"}
            << QStringList{QString(LineReader::MaxLine, 'x'), "OK"};
        // A line of exactly MaxLine bytes is the boundary and comes through whole.
        QTest::newRow("longest kept")
            << QList<QByteArray>{QByteArray(LineReader::MaxLine, 'z') + "\n"}
            << QStringList{QString(LineReader::MaxLine, 'z')};
    }
    void cutsLines() {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, lines);
        QCOMPARE(linesOf(chunks), lines);
    }

    void classifies_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("field");
        QTest::addColumn<QByteArray>("value");
        // A field of -1 marks rows where field and value are not checked.
        const int none = -1;
        QTest::newRow("RING") << QByteArray("RING") << int(LineKind::Ring) << none << QByteArray();
        // Control and high bytes before the word, blanks around it and lower case still give Ring.
        QTest::newRow("ring, noise before")
            << QByteArray("\x11\x80 ring ") << int(LineKind::Ring) << none << QByteArray();
        QTest::newRow("OK") << QByteArray("OK") << int(LineKind::Ok) << none << QByteArray();
        QTest::newRow("ERROR") << QByteArray("ERROR") << int(LineKind::Error) << none
                               << QByteArray();
        // VCON counts as Connect, just as CONNECT with a speed after it does.
        QTest::newRow("VCON") << QByteArray("VCON") << int(LineKind::Connect) << none
                              << QByteArray();
        QTest::newRow("CONNECT 9600")
            << QByteArray("CONNECT 9600") << int(LineKind::Connect) << none << QByteArray();
        QTest::newRow("NMBR blanks") << QByteArray("NMBR = 0612345678") << int(LineKind::Field)
                                     << int(Field::Number) << QByteArray("0612345678");
        QTest::newRow("nmbr tight") << QByteArray("nmbr=0612") << int(LineKind::Field)
                                    << int(Field::Number) << QByteArray("0612");
        // A value loses its blanks at both ends but keeps the inner ones.
        QTest::newRow("NAME inner blanks")
            << QByteArray("NAME  =   J  JANSEN  ") << int(LineKind::Field) << int(Field::Name)
            << QByteArray("J  JANSEN");
        QTest::newRow("DATE") << QByteArray("DATE = 1212") << int(LineKind::Field)
                              << int(Field::Date) << QByteArray("1212");
        QTest::newRow("TIME") << QByteArray("TIME=1650") << int(LineKind::Field) << int(Field::Time)
                              << QByteArray("1650");
        QTest::newRow("MESG") << QByteArray("MESG = 030801") << int(LineKind::Field)
                              << int(Field::Message) << QByteArray("030801");
        // A field needs "=" after a keyword that matches exactly. Results match whole words only,
        // so NMBRX and RINGING are Other.
        QTest::newRow("no equals")
            << QByteArray("NMBR 0612") << int(LineKind::Other) << none << QByteArray();
        QTest::newRow("longer word")
            << QByteArray("NMBRX = 1") << int(LineKind::Other) << none << QByteArray();
        QTest::newRow("RINGING is not RING")
            << QByteArray("RINGING") << int(LineKind::Other) << none << QByteArray();
    }
    void classifies() {
        QFETCH(QByteArray, line);
        QFETCH(int, kind);
        QFETCH(int, field);
        QFETCH(QByteArray, value);
        const ModemLine m = classifyModemLine(ViewOf(line));
        QCOMPARE(int(m.kind), kind);
        // Field and value are compared only for rows whose kind is Field.
        if (field >= 0) {
            QCOMPARE(int(m.field), field);
            QCOMPARE(QByteArray(m.value.data(), static_cast<qsizetype>(m.value.size())), value);
        }
    }

    void blockMakesCaller_data() {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("wantNumber");
        QTest::addColumn<QByteArray>("wantName");
        QTest::addColumn<int>("flags");
        // Each row is one block of a number and a name. "P" and "o" are markers only when they are
        // the whole value, and lower case counts. Values are cut to MaxCallerNumber and
        // MaxCallerName, and control bytes such as 0x01, 0x1b and 0x7f are removed. Two empty
        // values give UNKNOWN.
        const int both = LINECALLPARTYID_ADDRESS | LINECALLPARTYID_NAME;
        QTest::newRow("both") << QByteArray("0612") << QByteArray("AB") << QByteArray("0612")
                              << QByteArray("AB") << both;
        QTest::newRow("P number") << QByteArray("P") << QByteArray() << QByteArray() << QByteArray()
                                  << int(LINECALLPARTYID_BLOCKED);
        // An out-of-area name adds OUTOFAREA next to ADDRESS. The number is kept and the name
        // comes back empty.
        QTest::newRow("o name, number")
            << QByteArray("0612") << QByteArray("o") << QByteArray("0612") << QByteArray()
            << int(LINECALLPARTYID_ADDRESS | LINECALLPARTYID_OUTOFAREA);
        QTest::newRow("P is a name when longer")
            << QByteArray() << QByteArray("PIET") << QByteArray() << QByteArray("PIET")
            << int(LINECALLPARTYID_NAME);
        QTest::newRow("cut to the limits")
            << QByteArray(500, '9') << QByteArray(500, 'n') << QByteArray(MaxCallerNumber, '9')
            << QByteArray(MaxCallerName, 'n') << both;
        QTest::newRow("control bytes dropped") << QByteArray("06\x01"
                                                             "12\x7f")
                                               << QByteArray("A\x1b"
                                                             "B")
                                               << QByteArray("0612") << QByteArray("AB") << both;
        QTest::newRow("empty values") << QByteArray("") << QByteArray("") << QByteArray()
                                      << QByteArray() << int(LINECALLPARTYID_UNKNOWN);
    }
    // add returns true for a field the block does not hold yet. The block is complete here once
    // both Number and Name are in.
    void blockMakesCaller() {
        QFETCH(QByteArray, number);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, wantNumber);
        QFETCH(QByteArray, wantName);
        QFETCH(int, flags);
        CallerIdBlock block;
        QVERIFY(block.add(Field::Number, ViewOf(number)));
        QVERIFY(block.add(Field::Name, ViewOf(name)));
        QVERIFY(block.complete());
        const tapi::PartyData party = block.party();
        QCOMPARE(QByteArray::fromStdString(party.number), wantNumber);
        QCOMPARE(QByteArray::fromStdString(party.name), wantName);
        QCOMPARE(party.flags, DWORD(flags));
    }

    // Date and Number without Name are not complete. A second Number is refused with false, and
    // the first number is kept unchanged.
    void repeatedFieldStartsNextBlock() {
        CallerIdBlock block;
        QVERIFY(block.add(Field::Date, "1212"));
        QVERIFY(block.add(Field::Number, "1"));
        QVERIFY(!block.complete());
        QVERIFY(!block.add(Field::Number, "2"));
        QCOMPARE(block.number(), std::string("1"));
    }
};

// Same GUI-less test main as the other modem tests.
QTEST_GUILESS_MAIN(TestModemLines)
#include "test_modem_lines.moc"
