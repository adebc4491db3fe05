// What users paste into "IP-nr telefoon:" and the host[:port] the poller asks.

#include "app/core/phone_address.h"

#include <QTest>

class TestPhoneAddress : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clean_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("host");
        QTest::newRow("plain address") << u"192.168.1.20"_qs << u"192.168.1.20"_qs;
        QTest::newRow("address with port") << u"192.168.1.20:8080"_qs << u"192.168.1.20:8080"_qs;
        QTest::newRow("pasted URL") << u"http://192.168.1.20/"_qs << u"192.168.1.20"_qs;
        QTest::newRow("scheme in capitals, port, page path")
            << u"HTTP://192.168.1.20:8080/admin/spacfg.xml"_qs << u"192.168.1.20:8080"_qs;
        QTest::newRow("https and a query")
            << u"https://phone.office.lan/admin/?x=1#top"_qs << u"phone.office.lan"_qs;
        QTest::newRow("trailing slash only") << u"192.168.1.20/"_qs << u"192.168.1.20"_qs;
        QTest::newRow("query without path") << u"192.168.1.20?a=b"_qs << u"192.168.1.20"_qs;
        QTest::newRow("blanks around") << u"  \t192.168.1.20 \r\n"_qs << u"192.168.1.20"_qs;
        QTest::newRow("user information")
            << u"http://admin:secret@192.168.1.20/"_qs << u"192.168.1.20"_qs;
        QTest::newRow("backslash path") << u"192.168.1.20\\admin"_qs << u"192.168.1.20"_qs;
        QTest::newRow("IPv6 with port") << u"http://[fe80::1]:8080/"_qs << u"[fe80::1]:8080"_qs;
        QTest::newRow("host name") << u"spa504g"_qs << u"spa504g"_qs;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("scheme only") << u"http://"_qs << QString();
        QTest::newRow("colon in a host is no scheme") << u"host:80/x"_qs << u"host:80"_qs;
    }
    void clean() {
        QFETCH(QString, typed);
        QFETCH(QString, host);
        QCOMPARE(PhoneAddress::clean(typed), host);
    }
};

QTEST_APPLESS_MAIN(TestPhoneAddress)
#include "test_phone_address.moc"
