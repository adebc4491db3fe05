#include "app/core/number_forms.h"
#include "app/core/options.h"
#include "app/core/phonebook_model.h"
#include "tests/support/typed_texts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestNumberForms : public QObject {
    Q_OBJECT
private:
    static QByteArray readFile(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private Q_SLOTS:
    // Every form a caller's number arrives in, against every form it may be stored in.
    void formsAgainstEntries_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("same");
        const QStringList mobile{u"+31612345678"_qs,       u"0031612345678"_qs,
                                 u"0612345678"_qs,         u"06-12 34 56 78"_qs,
                                 u"+31 (0)6 1234 5678"_qs, u"(06) 12.34.56.78"_qs};
        for (const QString& number : mobile)
            for (const QString& entry : mobile)
                QTest::addRow("%s = %s", qPrintable(number), qPrintable(entry))
                    << number << entry << true;
        const QStringList landline{u"+31201234567"_qs, u"020-1234567"_qs, u"0031 20 123 45 67"_qs};
        for (const QString& number : landline)
            for (const QString& entry : landline)
                QTest::addRow("%s = %s", qPrintable(number), qPrintable(entry))
                    << number << entry << true;

        // Must not match.
        QTest::newRow("other country, +") << u"+32612345678"_qs << u"0612345678"_qs << false;
        QTest::newRow("other country, 00") << u"0032612345678"_qs << u"+31612345678"_qs << false;
        QTest::newRow("a digit fewer") << u"+3161234567"_qs << u"+31612345678"_qs << false;
        QTest::newRow("other subscriber") << u"0612345679"_qs << u"+31612345678"_qs << false;
        QTest::newRow("mobile vs landline") << u"0612345678"_qs << u"0201234567"_qs << false;
        QTest::newRow("too short, national") << u"0612"_qs << u"+31612"_qs << false;
        QTest::newRow("too short, six digits") << u"0612345"_qs << u"+31612345"_qs << false;
        QTest::newRow("service number 112") << u"112"_qs << u"+31112"_qs << false;
        QTest::newRow("service number 14020") << u"14020"_qs << u"014020"_qs << false;
        QTest::newRow("internal extension") << u"201"_qs << u"0201"_qs << false;
        QTest::newRow("a name") << u"Jansen"_qs << u"Jansen"_qs << false;
        QTest::newRow("letters in the number") << u"06-CALLME12"_qs << u"06-CALLME12"_qs << false;
        QTest::newRow("plus inside") << u"06+12345678"_qs << u"0612345678"_qs << false;
        QTest::newRow("empty") << QString() << QString() << false;
        QTest::newRow("no-value marker") << u"  "_qs << u"  "_qs << false;
        QTest::newRow("more than fifteen digits")
            << u"+3161234567890123"_qs << u"0061234567890123"_qs << false;
        QTest::newRow("country code then zero") << u"+0612345678"_qs << u"0612345678"_qs << false;
    }
    void formsAgainstEntries() {
        QFETCH(QString, number);
        QFETCH(QString, entry);
        QFETCH(bool, same);
        const DiallingPlan netherlands;
        QCOMPARE(NumberForms::sameSubscriber(number, entry, netherlands), same);
        QCOMPARE(NumberForms::sameSubscriber(entry, number, netherlands), same);
    }

    // The trunk prefix and country code come from the plan: a Belgian office places "0470..."
    // in country 32, and a plan without trunk prefix places nothing nationally.
    void planDecidesTheCountry() {
        const DiallingPlan belgium{u"32"_qs, u"0"_qs};
        QVERIFY(NumberForms::sameSubscriber(u"0470123456", u"+32470123456", belgium));
        QVERIFY(!NumberForms::sameSubscriber(u"0470123456", u"+31470123456", belgium));
        const DiallingPlan noTrunk{u"39"_qs, QString()};
        QCOMPARE(NumberForms::international(u"0612345678", noTrunk), QString());
        QCOMPARE(NumberForms::international(u"+39 06 1234 5678", noTrunk), u"390612345678"_qs);
    }

    // The phonebook: a number written the same always wins (the upper of several), another
    // form only when none is written the same; the option off keeps exact matching.
    void phonebookLookup() {
        PhonebookModel book;
        book.setCell(0, PhonebookModel::ColNumber, u"06-12 34 56 78"_qs);
        book.setCell(0, PhonebookModel::ColName, u"Jansen"_qs);
        book.setCell(1, PhonebookModel::ColNumber, u"+31612345678"_qs);
        book.setCell(1, PhonebookModel::ColName, u"Exact"_qs);
        book.setCell(2, PhonebookModel::ColNumber, u"0201234567"_qs);
        book.setCell(2, PhonebookModel::ColName, u"Kantoor"_qs);
        const DiallingPlan plan;
        QCOMPARE(book.LookupName(u"+31612345678"_qs, plan), std::optional(u"Exact"_qs));
        QCOMPARE(book.LookupName(u"0031612345678"_qs, plan), std::optional(u"Jansen"_qs));
        QCOMPARE(book.LookupName(u"+31201234567"_qs, plan), std::optional(u"Kantoor"_qs));
        QCOMPARE(book.LookupName(u"+32201234567"_qs, plan), std::nullopt);
        QCOMPARE(book.LookupName(u"0031612345678"_qs), std::nullopt);
        // The no-value marker still finds an empty entry, as before.
        QCOMPARE(book.LookupName(u"  "_qs, plan), std::optional(QString()));
    }

    // config.cfg without "Opties" reads the defaults and is written back untouched; changed
    // options go into their own section after "Settings".
    void optionsSection() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"config.cfg"_qs);
        const QByteArray old = "[Settings]\r\nURL=10.0.0.1\r\nINTERVAL=2\r\n";
        writeFile(path, old);
        Options options;
        QVERIFY(options.load(path));
        QCOMPARE(options, Options{});
        QVERIFY(options.save(path));
        QCOMPARE(readFile(path), old);

        options.nummersgelijk = false;
        options.landcode = u"32"_qs;
        options.telefoongebruiker = u"admin"_qs;
        QVERIFY(options.save(path));
        QCOMPARE(readFile(path), old + "[Opties]\r\nopnieuwproberen=1\r\nnummersgelijk=0\r\n"
                                       "landcode=32\r\ntrunkprefix=0\r\nlijnnaam=1\r\n"
                                       "telefoongebruiker=admin\r\ntelefoonwachtwoord=\r\n");
        Options back;
        QVERIFY(back.load(path));
        QCOMPARE(back, options);
    }

    // The phone's login as typed, whatever config.cfg's code page and its reader's trimming of
    // blanks and quotes would make of it; a login that fits stays readable in the file.
    void phoneLoginComesBackAsItWas_data() { texttest::AddTypedTextRows(); }
    void phoneLoginComesBackAsItWas() {
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"config.cfg"_qs);
        writeFile(path, "[Settings]\r\nURL=10.0.0.1\r\n");
        Options options;
        options.telefoongebruiker = text;
        options.telefoonwachtwoord = text;
        QVERIFY(options.save(path));
        Options back;
        QVERIFY(back.load(path));
        QCOMPARE(back.telefoongebruiker, text);
        QCOMPARE(back.telefoonwachtwoord, text);
        if (qstrcmp(QTest::currentDataTag(), "plain") == 0)
            QVERIFY(readFile(path).contains("\r\ntelefoonwachtwoord=admin\r\n"));
    }

    void optionValues_data() {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QString>("landcode");
        QTest::addColumn<QString>("trunkprefix");
        QTest::newRow("plus") << QByteArray("landcode=+49\r\n") << u"49"_qs << u"0"_qs;
        QTest::newRow("double zero") << QByteArray("landcode=0044\r\n") << u"44"_qs << u"0"_qs;
        QTest::newRow("not a code") << QByteArray("landcode=NL\r\n") << u"31"_qs << u"0"_qs;
        QTest::newRow("too long") << QByteArray("landcode=1234\r\n") << u"31"_qs << u"0"_qs;
        QTest::newRow("no trunk prefix") << QByteArray("trunkprefix=\r\n") << u"31"_qs << QString();
        QTest::newRow("bad trunk prefix") << QByteArray("trunkprefix=x\r\n") << u"31"_qs << u"0"_qs;
    }
    void optionValues() {
        QFETCH(QByteArray, section);
        QFETCH(QString, landcode);
        QFETCH(QString, trunkprefix);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"config.cfg"_qs);
        writeFile(path, "[Settings]\r\n[Opties]\r\n" + section);
        Options options;
        QVERIFY(options.load(path));
        QCOMPARE(options.landcode, landcode);
        QCOMPARE(options.trunkprefix, trunkprefix);
    }
};

QTEST_GUILESS_MAIN(TestNumberForms)
#include "test_number_forms.moc"
