#pragma once

// Texts users type into logins, passwords and paths that config.cfg could change on the way back:
// its code page (Windows-1252), and its reader's stripping of blanks and one pair of quotes
// around a value. The rows of a _data table with one column, "text".

#include <QString>
#include <QTest>

namespace texttest {

inline void AddTypedTextRows() {
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("admin");
    QTest::newRow("blanks around") << QStringLiteral("  pw  ");
    QTest::newRow("in double quotes") << QStringLiteral("\"pw\"");
    QTest::newRow("in single quotes") << QStringLiteral("'pw'");
    QTest::newRow("one quote") << QStringLiteral("\"pw");
    QTest::newRow("equals sign and semicolon") << QStringLiteral("a=b;c");
    QTest::newRow("in the code page") << QStringLiteral(u"caf\u00e9 \u20ac5 ?");
    QTest::newRow("outside the code page") << QStringLiteral(u"za\u017c\u00f3\u0142\u0107 \u0436");
    QTest::newRow("outside the basic plane") << QStringLiteral(u"pw\U0001F511");
    QTest::newRow("begins with the marker") << QStringLiteral("utf8:abc");
}

} // namespace texttest
