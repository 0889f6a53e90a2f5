// The test mail: one fixed message sent through libcurl to the account on the tools page.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>

// The message, one entry per line; the last, null, entry marks its end. Entries 1, 2, 3
// and 5 are filled by each send.
constexpr int kPayloadEntries = 8;
extern QByteArray payload_text[kPayloadEntries];

// Where the read callback stands: the next entry, and how much of it has gone out.
struct MailReadState {
    int entry = 0;
    size_t delivered = 0;
};

// libcurl's read callback over payload_text; userdata is a MailReadState. Each call hands
// out bytes of one entry only, at most size * nitems of them; 0 at the end.
size_t payload_source(char *buffer, size_t size, size_t nitems, void *userdata);

// Fills the send's own entries: the To and From lines, the subject and the body.
void SetPayloadAddresses(const QString &to, const QString &from);

struct MailAccount {
    QString from;
    QString to;
    QString host;  // optionally led by smtp:// or smtps://
    QString port;
    QString user;
    QString password;
    bool requireTls = false;  // the "SMTPS / SSL" box
};

// The longest From or To address sent; RFC 5321 allows 256 with the brackets.
constexpr int kMaxMailAddress = 254;

enum class MailResult {
    NoHandle,  // libcurl gave no handle: nothing happened
    Refused,   // the host or port would leave SMTP or name a path, or an address holds
               // a bracket, blank or control character or is too long: nothing sent
    Failed,    // the transfer failed
    Sent,
};

// Sends the message (blocking) and writes libcurl's trace, without the authentication
// exchange, and any failure line to standard error. After the message is taken, QUIT is
// sent and its answer waited for about a second at most, within the total limit.
MailResult SendTestMail(const MailAccount &account);

// True when host is a server name or address, led by nothing or by smtp:// or smtps://
// (any case), and port is empty or decimal digits: the URL then stays an SMTP server.
bool IsMailServerAddress(const QString &host, const QString &port);

// Time a send may take: to connect, and in all, so that a silent server cannot hold the
// window. Tests shorten them; the program keeps the defaults.
struct MailTimeouts {
    long connectMs = 10000;
    long totalMs = 30000;
};
const MailTimeouts &CurrentMailTimeouts();
void SetMailTimeouts(const MailTimeouts &timeouts);
