#include "testmail.h"

#include <curl/curl.h>

#include <QRegularExpression>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "settingslines.h"

QByteArray payload_text[kPayloadEntries] = {
    QByteArray("Date: Mon, 29 Nov 2010 21:54:29 +1100\r\n"),
    QByteArray("To:  \r\n"),
    QByteArray("From:  \r\n"),
    QByteArray("Subject: Tandel Kestrelwatch v2.0.0 Alert\r\n"),
    QByteArray("\r\n"),
    QByteArray("TestMail"),
    QByteArray("\r\n"),
    QByteArray(),  // end mark
};

namespace {

MailTimeouts gTimeouts;

using Clock = std::chrono::steady_clock;

// How long the answer to QUIT is waited for. libcurl waits for it in slices of a second
// and asks the progress callback between them, so this is also the most a wait can run
// past its end; the transfer's own limit leaves that much of the total free for it.
constexpr long kQuitWaitMs = 1000;

struct CurlHandleDeleter {
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
struct CurlListDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

// What the trace and the progress callback share during one send.
struct SendState {
    bool inAuthentication = false;
    Clock::time_point transferEnd;             // the transfer's own limit
    std::optional<Clock::time_point> quitEnd;  // set once QUIT has gone out
};

bool StartsWithNoCase(const char *data, size_t size, const char *prefix) {
    const size_t n = std::strlen(prefix);
    if (size < n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::toupper(static_cast<unsigned char>(data[i])) != prefix[i]) return false;
    }
    return true;
}

void Trace(const char *prefix, const char *data, size_t size) {
    std::fputs(prefix, stderr);
    std::fwrite(data, 1, size, stderr);
}

// The verbose trace as libcurl itself would print it, but with the authentication
// exchange left out: the AUTH command carries the encoded user name and password, and
// the client's answers to the server's 334 challenges carry them too.
int TraceCallback(CURL *, curl_infotype type, char *data, size_t size, void *userdata) {
    auto *state = static_cast<SendState *>(userdata);
    switch (type) {
        case CURLINFO_TEXT:
            Trace("* ", data, size);
            break;
        case CURLINFO_HEADER_OUT:
            // The trace is always on, so every command passes here: QUIT starts its wait.
            if (StartsWithNoCase(data, size, "QUIT"))
                state->quitEnd = std::min(Clock::now() + std::chrono::milliseconds(kQuitWaitMs),
                                          state->transferEnd);
            if (StartsWithNoCase(data, size, "AUTH ")) {
                state->inAuthentication = true;
                std::fputs("* (authentication exchange not shown)\n", stderr);
            }
            if (!state->inAuthentication) Trace("> ", data, size);
            break;
        case CURLINFO_HEADER_IN:
            // A challenge continues the exchange; any other reply ends it.
            if (state->inAuthentication && StartsWithNoCase(data, size, "334")) break;
            state->inAuthentication = false;
            Trace("< ", data, size);
            break;
        default:  // message and TLS bytes: left out, as libcurl's own trace does
            break;
    }
    return 0;
}

// libcurl waits for the answer to QUIT without the total limit, up to minutes from a
// server that has stopped answering; a non-zero return ends that wait. By then the
// server has taken the message, so the send's result stays as it was.
int ProgressCallback(void *userdata, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto *state = static_cast<const SendState *>(userdata);
    return state->quitEnd && Clock::now() >= *state->quitEnd ? 1 : 0;
}

// Empty when the address may stand between the brackets of MAIL FROM or RCPT TO as it
// is; else what is wrong with it. A bracket or a blank would end the path and add
// parameters, a zero would cut it short, and libcurl sends an over-long one as <>.
const char *AddressFault(const QString &address) {
    if (address.size() > kMaxMailAddress) return "is longer than 254 characters";
    for (const QChar c : address) {
        if (c.category() == QChar::Other_Control) return "holds a control character";
        if (c.isSpace()) return "holds a blank";
        if (c == QLatin1Char('<') || c == QLatin1Char('>')) return "holds < or >";
    }
    return nullptr;
}

bool AddressesAccepted(const MailAccount &account) {
    const struct {
        const char *field;
        const QString &address;
    } fields[] = {{"From", account.from}, {"To", account.to}};
    for (const auto &field : fields) {
        if (const char *fault = AddressFault(field.address)) {
            std::fprintf(stderr, "Test mail not sent: the %s address %s\n", field.field, fault);
            return false;
        }
    }
    return true;
}

}  // namespace

size_t payload_source(char *buffer, size_t size, size_t nitems, void *userdata) {
    auto *state = static_cast<MailReadState *>(userdata);
    if (size == 0 || nitems == 0) return 0;
    const size_t room = nitems > SIZE_MAX / size ? SIZE_MAX : size * nitems;
    // An empty entry would read as the end of the message: pass over it.
    while (state->entry < kPayloadEntries && !payload_text[state->entry].isNull() &&
           payload_text[state->entry].isEmpty())
        ++state->entry;
    if (state->entry >= kPayloadEntries || payload_text[state->entry].isNull()) return 0;

    const QByteArray &line = payload_text[state->entry];
    const size_t left = static_cast<size_t>(line.size()) - state->delivered;
    const size_t n = std::min(left, room);
    std::memcpy(buffer, line.constData() + state->delivered, n);
    state->delivered += n;
    if (state->delivered == static_cast<size_t>(line.size())) {
        ++state->entry;
        state->delivered = 0;
    }
    return n;
}

void SetPayloadAddresses(const QString &to, const QString &from) {
    payload_text[1] = "To: " + SingleLine(to).toLocal8Bit() + " \r\n";
    payload_text[2] = "From: " + SingleLine(from).toLocal8Bit() + " \r\n";
    payload_text[3] = "Subject: Tandel Kestrelwatch v2.0.0 Alert\r\n";
    payload_text[5] = "TestMail";
}

bool IsMailServerAddress(const QString &host, const QString &port) {
    static const QRegularExpression kScheme(QStringLiteral("\\A([A-Za-z][A-Za-z0-9+.-]*)://"));
    static const QRegularExpression kServer(QStringLiteral("\\A[^/?#\\\\\\s\\x00-\\x1f\\x7f]*\\z"));
    static const QRegularExpression kPort(QStringLiteral("\\A[0-9]*\\z"));
    QString server = host;
    const QRegularExpressionMatch scheme = kScheme.match(host);
    if (scheme.hasMatch()) {
        const QString name = scheme.captured(1).toLower();
        if (name != QLatin1String("smtp") && name != QLatin1String("smtps")) return false;
        server = host.mid(scheme.capturedLength());
    }
    return kServer.match(server).hasMatch() && kPort.match(port).hasMatch();
}

const MailTimeouts &CurrentMailTimeouts() {
    return gTimeouts;
}

void SetMailTimeouts(const MailTimeouts &timeouts) {
    gTimeouts = timeouts;
}

MailResult SendTestMail(const MailAccount &account) {
    const std::unique_ptr<CURL, CurlHandleDeleter> curl(curl_easy_init());
    if (!curl) return MailResult::NoHandle;
    if (!IsMailServerAddress(account.host, account.port)) {
        std::fputs(
            "Test mail not sent: the host must be a server name, optionally led by "
            "smtp:// or smtps://, and the port a number\n",
            stderr);
        return MailResult::Refused;
    }
    if (!AddressesAccepted(account)) return MailResult::Refused;

    // Line breaks become blanks, so that no field adds a header or an envelope command.
    const QByteArray user = account.user.toLocal8Bit();
    const QByteArray password = account.password.toLocal8Bit();
    const QByteArray url = (account.host + ':' + account.port).toLocal8Bit();
    const QByteArray from = SingleLine(account.from).toLocal8Bit();
    const QByteArray to = SingleLine(account.to).toLocal8Bit();
    const std::unique_ptr<curl_slist, CurlListDeleter> recipients(
        curl_slist_append(nullptr, to.constData()));
    if (!recipients) return MailResult::NoHandle;
    SetPayloadAddresses(account.to, account.from);
    MailReadState readState;
    SendState sendState;
    // The answer to QUIT is waited for inside the total, and the transfer is never left
    // without a limit (0 would mean none).
    const long quitReserveMs = std::min(kQuitWaitMs, gTimeouts.totalMs / 2);
    const long transferMs = std::max(gTimeouts.totalMs - quitReserveMs, 1L);
    sendState.transferEnd = Clock::now() + std::chrono::milliseconds(transferMs);

    CURL *h = curl.get();
    curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(h, CURLOPT_READFUNCTION, payload_source);
    curl_easy_setopt(h, CURLOPT_READDATA, &readState);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, TraceCallback);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &sendState);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, ProgressCallback);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &sendState);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    // The connection ends inside the transfer, with QUIT under the callback's bound,
    // not when the handle is freed.
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    // Only SMTP leaves the program, whatever the host text says; no scheme means smtp.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(h, CURLOPT_DEFAULT_PROTOCOL, "smtp");
    // An unreachable or silent server must not hold the window for ever.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, gTimeouts.connectMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, transferMs);
    // Asked for TLS: TLS or nothing, so the password never crosses in clear.
    if (account.requireTls) curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));

    const CURLcode res = curl_easy_perform(h);
    if (res != CURLE_OK) {
        std::fprintf(stderr, "curl_easy_perform() failed: %s\n", curl_easy_strerror(res));
        return MailResult::Failed;
    }
    return MailResult::Sent;
}
