// The test mail: the read callback over the message, the slot's checks, and real sends
// to an SMTP server on 127.0.0.1 that each test starts.
#include <unistd.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "capture.h"
#include "testmail.h"
#include "toolspage.h"

namespace {

const char kUser[] = "kw-user";
const char kPassword[] = "kw-Pass-1";
const MailTimeouts kTestTimeouts{3000, 10000};

QByteArray Message(const QByteArray &to, const QByteArray &from) {
    return "Date: Mon, 29 Nov 2010 21:54:29 +1100\r\nTo: " + to + " \r\nFrom: " + from +
           " \r\nSubject: Tandel Kestrelwatch v2.0.0 Alert\r\n\r\nTestMail\r\n";
}

// The Python server of tests/support, in a process of its own; see its usage.
class SmtpServer {
public:
    explicit SmtpServer(const QString &mode, const QStringList &extra = {}) {
        log_ = dir_.filePath("log.jsonl");
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start("/usr/bin/python3",
                       QStringList{KW_SMTP_SERVER, "--mode", mode, "--user", kUser, "--password",
                                   kPassword, "--log", log_} +
                           extra);
        QElapsedTimer waited;
        waited.start();
        while (!process_.canReadLine() && waited.elapsed() < 20000 &&
               process_.state() != QProcess::NotRunning)
            process_.waitForReadyRead(200);
        const QByteArray line = process_.readLine().trimmed();
        if (line.startsWith("PORT ")) port = line.mid(5).toInt();
    }
    ~SmtpServer() {
        process_.closeWriteChannel();  // the server stops at the end of its input
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    QList<QJsonObject> records(const QString &event) const {
        QList<QJsonObject> found;
        QFile file(log_);
        if (!file.open(QIODevice::ReadOnly)) return found;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QJsonObject record = QJsonDocument::fromJson(line).object();
            if (record.value("event").toString() == event) found << record;
        }
        return found;
    }
    QList<QJsonObject> messages() const { return records("message"); }
    QByteArray data(int i) const {
        return QByteArray::fromBase64(messages().at(i).value("data").toString().toLatin1());
    }

    qint64 pid() const { return process_.processId(); }

    int port = 0;

private:
    QTemporaryDir dir_;
    QString log_;
    QProcess process_;
};

// Kills a process unless stopped in time. A send held by a server that never answers
// ends when the server's end closes the connection, so a test can tell a send that
// waited too long from one that would never end.
class Watchdog {
public:
    Watchdog(qint64 pid, long msecs)
        : thread_([this, pid, msecs] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (stopping_.wait_for(lock, std::chrono::milliseconds(msecs),
                                     [this] { return stopped_; }))
                  return;
              fired_ = true;
              ::kill(static_cast<pid_t>(pid), SIGKILL);
          }) {}
    ~Watchdog() { stop(); }
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

    // True when it had to kill.
    bool stop() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        stopping_.notify_all();
        if (thread_.joinable()) thread_.join();
        return fired_;
    }

private:
    std::mutex mutex_;
    std::condition_variable stopping_;
    bool stopped_ = false;
    bool fired_ = false;
    std::thread thread_;
};

// The page with an account filled in, sent through the main window's slot.
struct MailPage : ToolsPage {
    void account(const QString &host, int port, const QString &from = "ops@example.com",
                 const QString &to = "admin@example.com") {
        menu->HostEdit->setText(host);
        menu->PortEdit->setText(QString::number(port));
        menu->FromEdit->setText(from);
        menu->ToEdit->setText(to);
        menu->IDEdit->setText(kUser);
        menu->PasswordEdit->setText(kPassword);
    }
    // The boxes shown; stderr holds what the send wrote there.
    QStringList send() {
        BoxWatcher boxes;
        CapturedStream capture(STDERR_FILENO);
        slot("SendMail");
        stderrText = capture.text();
        return boxes.titledTexts();
    }
    QByteArray stderrText;
};

// The alert box runs the event loop, which may already have taken the connection in.
bool Connected(QTcpServer &listener) {
    return listener.hasPendingConnections() || listener.waitForNewConnection(200);
}

const QStringList kSuccess{"Alert | Send mail success"};
const QStringList kFail{"Alert | Send mail Fail"};

// Sends to a server of the given mode with a short total limit, doubled for as long as
// the machine was too slow to get the message across in it, and hands the send that got
// it there to check. A send that waits on far past its limit fails the test.
using SendCheck = std::function<void(const SmtpServer &, const MailPage &, const QStringList &)>;
void SendAtShortLimits(const QString &mode, const SendCheck &check) {
    for (long total = 2000; total <= 32000; total *= 2) {
        SmtpServer server(mode);
        QVERIFY(server.port);
        MailPage page;
        page.account("127.0.0.1", server.port);
        SetMailTimeouts({kTestTimeouts.connectMs, total});
        Watchdog watchdog(server.pid(), total + 60000);
        const QStringList boxes = page.send();
        const bool waitedTooLong = watchdog.stop();
        SetMailTimeouts(kTestTimeouts);
        QVERIFY2(!waitedTooLong, "the send waited on far past its total limit");
        if (server.messages().isEmpty()) continue;
        check(server, page, boxes);
        return;
    }
    QFAIL("the message never reached the server within the limit");
}

// Delivers the whole message through the callback, size bytes at a time.
std::vector<QByteArray> Pieces(size_t size) {
    std::vector<QByteArray> pieces;
    MailReadState state;
    std::vector<char> buffer(size);
    for (size_t n; (n = payload_source(buffer.data(), 1, size, &state)) > 0;)
        pieces.emplace_back(buffer.data(), static_cast<int>(n));
    return pieces;
}

}  // namespace

class TestTestMail : public QObject {
    Q_OBJECT

private:
    MailTimeouts programTimeouts;

private slots:
    void initTestCase() {
        programTimeouts = CurrentMailTimeouts();
        SetMailTimeouts(kTestTimeouts);
    }

    // What the program allows a send: 10 seconds to connect, 30 in all.
    void timeoutsOfTheProgram() {
        QCOMPARE(programTimeouts.connectMs, 10000L);
        QCOMPARE(programTimeouts.totalMs, 30000L);
    }

    void readCallbackDeliversOneEntryPerCall_data() {
        QTest::addColumn<int>("size");
        QTest::newRow("1 byte") << 1;
        QTest::newRow("7 bytes") << 7;
        QTest::newRow("4096 bytes") << 4096;
        QTest::newRow("64 KiB") << 65536;
    }
    void readCallbackDeliversOneEntryPerCall() {
        QFETCH(int, size);
        const QByteArray from = QByteArray(9988, 'f') + "@example.com";
        SetPayloadAddresses("to@example.com", QString::fromLatin1(from));
        const std::vector<QByteArray> pieces = Pieces(size);

        // Together, the message; each piece within one entry and no larger than asked.
        std::vector<int> ends;
        int end = 0;
        for (int i = 0; i < kPayloadEntries - 1; ++i) ends.push_back(end += payload_text[i].size());
        QByteArray whole;
        size_t expectedCalls = 0;
        for (int i = 0; i < kPayloadEntries - 1; ++i)
            expectedCalls += (payload_text[i].size() + size - 1) / size;
        for (const QByteArray &piece : pieces) {
            QVERIFY(piece.size() <= size);
            const int start = whole.size();
            whole += piece;
            for (int e : ends) QVERIFY(!(start < e && whole.size() > e));
        }
        QCOMPARE(whole, Message("to@example.com", from));
        QCOMPARE(pieces.size(), expectedCalls);
    }

    void readCallbackEdges() {
        SetPayloadAddresses("t", "f");
        char buffer[512];
        MailReadState state;
        QCOMPARE(payload_source(buffer, 0, 512, &state), size_t(0));
        QCOMPARE(payload_source(buffer, 1, 0, &state), size_t(0));
        QCOMPARE(state.entry, 0);
        // A product that wraps to 0 is no empty buffer: the entry goes out whole.
        QCOMPARE(payload_source(buffer, SIZE_MAX / 2 + 1, 2, &state),
                 size_t(payload_text[0].size()));
        QCOMPARE(state.entry, 1);
        while (payload_source(buffer, 1, sizeof buffer, &state) > 0) {
        }
        QCOMPARE(payload_source(buffer, 1, sizeof buffer, &state), size_t(0));
        QCOMPARE(state.entry, kPayloadEntries - 1);
    }

    // The slot checks From and To only for being empty; blanks pass it and are refused
    // by the sender. Neither connects.
    void emptyAddresses_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("From empty") << ""
                                    << "admin@example.com" << QStringList{"Alert | Has empty"};
        QTest::newRow("To empty") << "ops@example.com"
                                  << "" << QStringList{"Alert | Has empty"};
        QTest::newRow("blanks only") << "  "
                                     << " " << kFail;
    }
    void emptyAddresses() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, expected);
        QTcpServer listener;  // never answers: a send is seen as a connection
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        MailPage page;
        page.account("127.0.0.1", listener.serverPort(), from, to);
        SetMailTimeouts({1000, 1000});
        const QStringList boxes = page.send();
        SetMailTimeouts(kTestTimeouts);
        QCOMPARE(boxes, expected);
        QVERIFY(!Connected(listener));
    }

    // An address that could leave its brackets, be cut short or be sent as <> is refused
    // before anything connects, naming the field.
    void oddAddressesAreRefusedBeforeConnecting_data() {
        QTest::addColumn<bool>("inFrom");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("fault");
        const QString ops = "ops@example.com";
        QTest::newRow("> and parameters in From")
            << true << ops + "> NOTIFY=SUCCESS ORCPT=rfc822;spy@example.com"
            << "holds < or >";
        QTest::newRow("> and a parameter in To") << false << "admin@example.com>NOTIFY=SUCCESS"
                                                 << "holds < or >";
        QTest::newRow("< in From") << true << "<" + ops << "holds < or >";
        QTest::newRow("zero in From") << true << "ops" + QString(QChar(0)) + "@example.com"
                                      << "holds a control character";
        QTest::newRow("tab in To") << false << "admin\t@example.com"
                                   << "holds a control character";
        QTest::newRow("DEL in To") << false << "admin\x7f@example.com"
                                   << "holds a control character";
        QTest::newRow("blank in From") << true << "ops @example.com"
                                       << "holds a blank";
        QTest::newRow("no-break space in To")
            << false << QString::fromUtf8("admin\u00a0@x.com") << "holds a blank";
        QTest::newRow("255 characters in From")
            << true << QString(kMaxMailAddress + 1 - 12, 'f') + "@example.com"
            << "is longer than 254 characters";
        QTest::newRow("all a line edit holds in To")
            << false << QString(32767 - 12, 't') + "@example.com"
            << "is longer than 254 characters";
    }
    void oddAddressesAreRefusedBeforeConnecting() {
        QFETCH(bool, inFrom);
        QFETCH(QString, address);
        QFETCH(QString, fault);
        SmtpServer server("plain");
        QVERIFY(server.port);
        MailPage page;
        page.account("127.0.0.1", server.port);
        (inFrom ? page.menu->FromEdit : page.menu->ToEdit)->setText(address);
        QCOMPARE((inFrom ? page.menu->FromEdit : page.menu->ToEdit)->text(), address);
        QCOMPARE(page.send(), kFail);
        const QString line =
            QString("Test mail not sent: the %1 address %2\n").arg(inFrom ? "From" : "To", fault);
        QVERIFY2(page.stderrText.contains(line.toLatin1()), page.stderrText.constData());
        QVERIFY(server.records("connection").isEmpty());
    }

    // Plain SMTP with AUTH: the server gets the exact message from the sender to the one
    // recipient, with or without a scheme in the host.
    void sendsTheMessage_data() {
        QTest::addColumn<QString>("host");
        QTest::newRow("no scheme") << "127.0.0.1";
        QTest::newRow("smtp://") << "smtp://127.0.0.1";
        QTest::newRow("SMTP:// in capitals") << "SMTP://127.0.0.1";
    }
    void sendsTheMessage() {
        QFETCH(QString, host);
        SmtpServer server("plain");
        QVERIFY(server.port);
        MailPage page;
        page.account(host, server.port);
        QCOMPARE(page.send(), kSuccess);
        QCOMPARE(server.records("auth").size(), 1);
        QVERIFY(server.records("auth").at(0).value("success").toBool());
        QCOMPARE(server.messages().size(), 1);
        QCOMPARE(server.messages().at(0).value("mail_from").toString(), QString("ops@example.com"));
        QCOMPARE(server.messages().at(0).value("rcpt_tos").toVariant().toStringList(),
                 QStringList{"admin@example.com"});
        QCOMPARE(server.data(0), Message("admin@example.com", "ops@example.com"));
        // The session ends with QUIT, answered.
        QCOMPARE(server.records("quit").size(), 1);
        QVERIFY2(page.stderrText.contains("> QUIT\r\n"), page.stderrText.constData());
        QVERIFY(page.stderrText.contains("< 221"));
    }

    void longestSenderArrivesWhole() {
        SmtpServer server("plain");
        MailPage page;
        const QString from = QString(kMaxMailAddress - 12, 'f') + "@example.com";
        page.account("127.0.0.1", server.port, from);
        QCOMPARE(page.send(), kSuccess);
        QCOMPARE(server.messages().at(0).value("mail_from").toString(), from);
        QCOMPARE(server.data(0), Message("admin@example.com", from.toLatin1()));
    }

    void twoSendsInARow() {
        SmtpServer server("plain");
        MailPage page;
        page.account("127.0.0.1", server.port, "first@example.com", "one@example.com");
        QCOMPARE(page.send(), kSuccess);
        page.menu->FromEdit->setText("second@example.com");
        page.menu->ToEdit->setText("two@example.com");
        QCOMPARE(page.send(), kSuccess);
        QCOMPARE(server.messages().size(), 2);
        QCOMPARE(server.data(1), Message("two@example.com", "second@example.com"));
        QCOMPARE(server.messages().at(1).value("rcpt_tos").toVariant().toStringList(),
                 QStringList{"two@example.com"});
    }

    // A line break in an address adds neither a header line nor an envelope command:
    // the header keeps it on one line, and the send is refused before connecting.
    void lineBreaksStayInsideTheirField() {
        SetPayloadAddresses("admin@example.com\r\nBcc: spy@example.com", "ops@example.com\nX: y");
        QCOMPARE(payload_text[1], QByteArray("To: admin@example.com  Bcc: spy@example.com \r\n"));
        QCOMPARE(payload_text[2], QByteArray("From: ops@example.com X: y \r\n"));

        SmtpServer server("plain");
        MailPage page;
        page.account("127.0.0.1", server.port, "ops@example.com\r\nRCPT TO:<spy@example.com>",
                     "admin@example.com\nRCPT TO:<spy@example.com>");
        QCOMPARE(page.send(), kFail);
        const QByteArray trace = page.stderrText;
        QVERIFY2(trace.contains("Test mail not sent: the From address holds a control character\n"),
                 trace.constData());
        QVERIFY(!trace.contains("> MAIL FROM") && !trace.contains("> RCPT TO"));
        QVERIFY(server.records("connection").isEmpty());
    }

    // libcurl's trace reaches standard error, the authentication exchange does not.
    void traceHoldsNoCredential_data() {
        QTest::addColumn<QString>("mechanism");
        QTest::newRow("PLAIN") << "PLAIN";
        QTest::newRow("LOGIN") << "LOGIN";
    }
    void traceHoldsNoCredential() {
        QFETCH(QString, mechanism);
        SmtpServer server("plain", {"--exclude", mechanism == "PLAIN" ? "LOGIN" : "PLAIN"});
        MailPage page;
        page.account("127.0.0.1", server.port);
        QCOMPARE(page.send(), kSuccess);
        QCOMPARE(server.records("auth").at(0).value("mechanism").toString(), mechanism);
        const QByteArray trace = page.stderrText;
        QVERIFY2(trace.contains("> MAIL FROM:<ops@example.com>"), trace.constData());
        QVERIFY(trace.contains("< 250"));
        const QByteArray secrets[] = {"> AUTH",
                                      "334 ",
                                      kUser,
                                      kPassword,
                                      QByteArray(kUser).toBase64(),
                                      QByteArray(kPassword).toBase64(),
                                      (QByteArray(1, '\0') + kUser + '\0' + kPassword).toBase64()};
        for (const QByteArray &secret : secrets)
            QVERIFY2(!trace.contains(secret), secret.constData());
    }

    void refusedLogin() {
        SmtpServer server("plain");
        MailPage page;
        page.account("127.0.0.1", server.port);
        page.menu->PasswordEdit->setText("wrong");
        QCOMPARE(page.send(), kFail);
        QVERIFY(page.stderrText.contains("curl_easy_perform() failed: Login denied\n"));
        QVERIFY(!page.stderrText.contains("wrong"));
        QVERIFY(server.messages().isEmpty());
    }

    void silentServerIsGivenUp() {
        SmtpServer server("silent");
        MailPage page;
        page.account("127.0.0.1", server.port);
        SetMailTimeouts({1000, 1500});
        QElapsedTimer elapsed;
        elapsed.start();
        const QStringList boxes = page.send();
        SetMailTimeouts(kTestTimeouts);
        QCOMPARE(boxes, kFail);
        QVERIFY(elapsed.elapsed() < 15000);
        QVERIFY(page.stderrText.contains("curl_easy_perform() failed: Timeout was reached\n"));
    }

    // A server that takes the message and never answers its end is given up at the total
    // limit: "Send mail Fail", not a window held for ever.
    void serverMuteAfterTheMessageIsGivenUp() {
        SendAtShortLimits("mute-after-data", [](const SmtpServer &, const MailPage &page,
                                                const QStringList &boxes) {
            QCOMPARE(boxes, kFail);
            QVERIFY2(page.stderrText.contains("curl_easy_perform() failed: Timeout was reached\n"),
                     page.stderrText.constData());
        });
    }

    // A server that took the message and never answers QUIT: QUIT is sent, the send is a
    // success, and it comes within the total limit, not after libcurl's own wait for the
    // farewell of up to two minutes.
    void serverMuteAfterQuitStillSends() {
        SendAtShortLimits("mute-after-quit", [](const SmtpServer &server, const MailPage &,
                                                const QStringList &boxes) {
            QCOMPARE(boxes, kSuccess);
            QCOMPARE(server.messages().size(), 1);
            QCOMPARE(server.data(0), Message("admin@example.com", "ops@example.com"));
            QCOMPARE(server.records("quit").size(), 1);
        });
    }

    // Where TLS cannot be had with a trusted server, nothing crosses: no login, no mail.
    void noClearTextWhenTlsFails_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("box");
        QTest::newRow("smtps, untrusted certificate") << "smtps"
                                                      << "smtps://127.0.0.1" << false;
        QTest::newRow("STARTTLS asked, untrusted certificate") << "starttls"
                                                               << "127.0.0.1" << true;
        QTest::newRow("box ticked, server without TLS") << "plain"
                                                        << "smtp://127.0.0.1" << true;
    }
    void noClearTextWhenTlsFails() {
        QFETCH(QString, mode);
        QFETCH(QString, host);
        QFETCH(bool, box);
        SmtpServer server(mode);
        QVERIFY(server.port);
        MailPage page;
        page.account(host, server.port);
        page.menu->SMTPSBox->setChecked(box);
        QCOMPARE(page.send(), kFail);
        QVERIFY(page.stderrText.contains("curl_easy_perform() failed: "));
        QVERIFY(server.records("auth").isEmpty());
        QVERIFY(server.messages().isEmpty());
    }

    // Only SMTP leaves the program, to the server the host names.
    void otherProtocolsAndPathsAreRefused_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::newRow("file") << "file://%victim#"
                              << "25";
        QTest::newRow("http") << "http://127.0.0.1"
                              << "%port";
        QTest::newRow("imap") << "imap://127.0.0.1"
                              << "%port";
        QTest::newRow("path without scheme") << "127.0.0.1/mail"
                                             << "%port";
        QTest::newRow("path after smtp://") << "smtp://127.0.0.1/"
                                            << "%port";
        QTest::newRow("fragment") << "127.0.0.1#"
                                  << "%port";
        QTest::newRow("another host in the port") << "smtp.invalid"
                                                  << "1@127.0.0.1:%port";
    }
    void otherProtocolsAndPathsAreRefused() {
        QFETCH(QString, host);
        QFETCH(QString, port);
        QTemporaryDir dir;
        const QString victim = dir.filePath("victim");
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("root:x:0:0\n");
        file.close();
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));

        MailPage page;
        page.account("", 0);
        page.menu->HostEdit->setText(QString(host).replace("%victim", victim));
        page.menu->PortEdit->setText(
            QString(port).replace("%port", QString::number(listener.serverPort())));
        QCOMPARE(page.send(), kFail);
        QVERIFY(page.stderrText.contains("Test mail not sent"));
        QVERIFY(!Connected(listener));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("root:x:0:0\n"));
    }

    void serverAddressRule_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("name") << "mail.example.com"
                              << "25" << true;
        QTest::newRow("smtps") << "smtps://mail.example.com"
                               << "465" << true;
        QTest::newRow("IPv6") << "smtp://[::1]"
                              << "25" << true;
        QTest::newRow("empty host and port go to libcurl") << ""
                                                           << "" << true;
        QTest::newRow("ftp") << "ftp://mail.example.com"
                             << "21" << false;
        QTest::newRow("query") << "mail.example.com?x"
                               << "25" << false;
        QTest::newRow("blank") << "mail .example.com"
                               << "25" << false;
        QTest::newRow("line break") << "mail.example.com\n"
                                    << "25" << false;
        QTest::newRow("port with a path") << "mail.example.com"
                                          << "25/x" << false;
    }
    void serverAddressRule() {
        QFETCH(QString, host);
        QFETCH(QString, port);
        QTEST(IsMailServerAddress(host, port), "accepted");
    }
};

QTEST_MAIN(TestTestMail)
#include "test_testmail.moc"
