// Turning a typed server address into the server URL, and which hosts may be
// spoken to over plain http.

#include "server/APIClient.h"

#include <QTest>

namespace {

// Expected for input that yields no usable host or names a scheme other than http and https. The
// test compares the whole text, so a change of wording in APIClient has to be made here too.
const QString kAddressText = QStringLiteral("Enter your Kestrelmoor server's address, like https://time.example.com.");

QString httpsText(const QString &host)
{
    return QStringLiteral("Use https:// for %1. The desktop app only uses plain http for local addresses.").arg(host);
}

} // namespace

// Qt Test pairs each slot with the _data slot of the same name and runs it once for each row. A
// new case therefore needs only a new row, unless it checks something the columns cannot express.
class ServerAddressTest : public QObject {
    Q_OBJECT

private slots:
    void normalizeServer_data()
    {
        // A row fills either url or error and leaves the other empty. The test slot relies on this
        // to tell which outcome was expected.
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("url");   // empty when refused
        QTest::addColumn<QString>("error"); // the refusal's text

        const auto accepts = [](const char *name, const QString &input, const QString &url) {
            QTest::newRow(name) << input << url << QString();
        };
        const auto refuses = [](const char *name, const QString &input, const QString &error) {
            QTest::newRow(name) << input << QString() << error;
        };
        accepts("public name, blanks and slash", QStringLiteral("  time.example.com/ \n"),
                QStringLiteral("https://time.example.com"));
        // With no scheme typed, the host decides: local ones get http, the others https. This
        // input could also be parsed as a URL whose scheme is "mybox", so the port form has to be
        // recognised before that reading is taken.
        accepts("machine name with port", QStringLiteral("mybox:8080"), QStringLiteral("http://mybox:8080"));
        accepts("name under .local", QStringLiteral("tracker.local"), QStringLiteral("http://tracker.local"));
        accepts("private IPv4 with port", QStringLiteral("192.168.1.20:3000"), QStringLiteral("http://192.168.1.20:3000"));
        accepts("loopback IPv6 with port", QStringLiteral("[::1]:8080"), QStringLiteral("http://[::1]:8080"));
        accepts("link-local IPv6", QStringLiteral("[fe80::1]:8080"), QStringLiteral("http://[fe80::1]:8080"));
        accepts("unique local IPv6", QStringLiteral("[fd12:3456::1]"), QStringLiteral("http://[fd12:3456::1]"));
        accepts("public IPv4 gets https", QStringLiteral("8.8.8.8:8443"), QStringLiteral("https://8.8.8.8:8443"));
        accepts("public IPv6 gets https", QStringLiteral("[2001:db8::1]:8080"),
                QStringLiteral("https://[2001:db8::1]:8080"));
        // 256 does not fit in one byte, so this is no IPv4 address. It is then an ordinary dotted
        // name, which counts as public and gets https.
        accepts("four parts above 255 are a name", QStringLiteral("256.1.1.1"), QStringLiteral("https://256.1.1.1"));
        accepts("all trailing slashes go, the path stays", QStringLiteral("https://time.example.com/tracker///"),
                QStringLiteral("https://time.example.com/tracker"));
        accepts("http to loopback", QStringLiteral("http://127.0.0.1:8080"), QStringLiteral("http://127.0.0.1:8080"));
        accepts("http to localhost", QStringLiteral("http://localhost:3000"), QStringLiteral("http://localhost:3000"));
        accepts("http to 10/8", QStringLiteral("http://10.1.2.3"), QStringLiteral("http://10.1.2.3"));
        // A /12 leaves the second number running from 16 to 31, so 172.31 is the last block inside
        // and 172.32, refused below, the first outside.
        accepts("http to 172.16/12", QStringLiteral("http://172.31.255.1"), QStringLiteral("http://172.31.255.1"));
        accepts("http to shared 100.64/10", QStringLiteral("http://100.100.1.1"), QStringLiteral("http://100.100.1.1"));
        accepts("http to link-local", QStringLiteral("http://169.254.10.1"), QStringLiteral("http://169.254.10.1"));
        accepts("http to a machine name", QStringLiteral("http://mybox"), QStringLiteral("http://mybox"));
        accepts("upper-case scheme", QStringLiteral("HTTPS://Time.Example.com"), QStringLiteral("https://time.example.com"));

        refuses("http to a public name", QStringLiteral("http://time.example.com"), httpsText(QStringLiteral("time.example.com")));
        refuses("http to a public IPv4", QStringLiteral("http://8.8.8.8"), httpsText(QStringLiteral("8.8.8.8")));
        refuses("http just outside 172.16/12", QStringLiteral("http://172.32.0.1"), httpsText(QStringLiteral("172.32.0.1")));
        refuses("http just outside 100.64/10", QStringLiteral("http://100.128.0.1"), httpsText(QStringLiteral("100.128.0.1")));
        refuses("http to a public IPv6", QStringLiteral("http://[2001:db8::1]"), httpsText(QStringLiteral("2001:db8::1")));
        refuses("http to a mapped public IPv4", QStringLiteral("http://[::ffff:8.8.8.8]"),
                httpsText(QStringLiteral("::ffff:8.8.8.8")));
        // The URL parser reads a leading zero as octal: this is 8.0.0.1, not 10.0.0.1.
        refuses("http to an octal-looking address", QStringLiteral("http://010.0.0.1"), httpsText(QStringLiteral("8.0.0.1")));
        refuses("other scheme", QStringLiteral("ftp://files.example.com"), kAddressText);
        refuses("empty", QString(), kAddressText);
        refuses("blanks only", QStringLiteral("   \t"), kAddressText);
        refuses("slashes only", QStringLiteral("///"), kAddressText);
        refuses("no host", QStringLiteral("https://:8080"), kAddressText);
        refuses("a space in the host", QStringLiteral("time example.com"), kAddressText);
        refuses("two dots in a row", QStringLiteral("1.2..3.4"), kAddressText);
        // A scheme typed alone, or with a slash too few, names no host.
        refuses("https alone", QStringLiteral("https://"), kAddressText);
        refuses("http alone", QStringLiteral("http://"), kAddressText);
        refuses("scheme and colon", QStringLiteral("https:"), kAddressText);
        // Blanks and slashes are trimmed from typed addresses. What is left here, "HTTPS:", must
        // not be taken for a host named https.
        refuses("upper-case scheme alone", QStringLiteral(" HTTPS:/// "), kAddressText);
        refuses("one slash too few", QStringLiteral("http:/x"), kAddressText);
        // This has the same shape as mybox:8080 above, but the word before the colon is a scheme,
        // so it is not read as a machine and its port.
        refuses("scheme with a port", QStringLiteral("https:443"), kAddressText);
        refuses("host named like the scheme", QStringLiteral("https://http"), kAddressText);
    }
    void normalizeServer()
    {
        QFETCH(QString, input);
        QFETCH(QString, url);
        QFETCH(QString, error);
        try {
            const QUrl normalized = APIClient::normalizeServer(input);
            // Checked before the URL so that a wrongly accepted address fails with the URL it
            // became, not with a bare mismatch against an empty string.
            QVERIFY2(error.isEmpty(), qPrintable(QStringLiteral("accepted as ") + normalized.toString()));
            QCOMPARE(normalized.toString(), url);
        } catch (const APIError &e) {
            // The mirror of the check above: a row that expected a URL fails here and shows the
            // refusal's text.
            QVERIFY2(url.isEmpty(), qPrintable(QStringLiteral("refused: ") + e.text()));
            QCOMPARE(e.kind(), APIError::Kind::Server);
            // No HTTP reply has status 0, so a refused address can be told from an error a server
            // answered with.
            QCOMPARE(e.status(), 0);
            QCOMPARE(e.text(), error);
        }
    }

    void isLocalAddress_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("local");
        const QList<std::pair<const char *, bool>> rows{
            {"localhost", true},         {"MyBox.", true},           {"printer.local", true},
            {"Printer.LOCAL.", true},    {"example.com", false},     {"local", true},
            {"notlocal.com", false},     {"[::1]", true},            {"::1", true},
            {"fe80::1", true},           {"febf::1", true},          {"fec0::1", false},
            {"fc00::1", true},           {"fdff::1", true},          {"2001:db8::1", false},
            {"::", false},               {"::ffff:10.0.0.1", true},  {"::ffff:8.8.8.8", false},
            {"not:an:address", false},   {"127.0.0.1", true},        {"127.255.0.9", true},
            {"10.0.0.1", true},          {"8.8.8.8", false},         {"0.0.0.0", false},
            {"172.15.255.255", false},   {"172.16.0.0", true},       {"172.31.255.255", true},
            {"172.32.0.0", false},       {"192.168.0.1", true},      {"192.169.0.1", false},
            {"100.63.255.255", false},   {"100.64.0.0", true},       {"100.127.255.255", true},
            {"100.128.0.0", false},      {"169.254.0.1", true},      {"169.255.0.1", false},
            {"10..0.0.1", true},         {"1.2..3.4", false},        {"256.0.0.1", false},
            {"1.2.3.4.5", false},        {"", false},                {"[]", false},
            {"...", false},
        };
        // The host doubles as the row's name in the test output; the empty one gets a label so
        // that its row can still be identified.
        for (const auto &[host, local] : rows)
            QTest::newRow(host[0] ? host : "(empty)") << QString::fromLatin1(host) << local;
    }
    void isLocalAddress()
    {
        QFETCH(QString, host);
        QFETCH(bool, local);
        QCOMPARE(APIClient::isLocalAddress(host), local);
    }
};

// Creates a QCoreApplication, so this test runs without a display.
QTEST_GUILESS_MAIN(ServerAddressTest)
#include "tst_serveraddress.moc"
