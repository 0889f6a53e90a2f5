// libcurl is loaded with the first mail handle, not with the program, and every call
// reaches the library with its argument intact.
#include <curl/curl.h>

#include <QFile>
#include <QtTest>

namespace {

bool LibcurlMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libcurl");
}

size_t NoRead(char *, size_t, size_t, void *) { return 0; }

}  // namespace

class TestCurlOnDemand : public QObject {
    Q_OBJECT

private slots:
    void loadedWithTheFirstHandle() {
        QVERIFY(!LibcurlMapped());
        CURL *handle = curl_easy_init();
        QVERIFY(handle);
        QVERIFY(LibcurlMapped());
        curl_easy_cleanup(handle);
    }

    // One option of each kind of value; the library's answers show what it received.
    void callsReachTheLibrary() {
        CURL *handle = curl_easy_init();
        QVERIFY(handle);
        QCOMPARE(curl_easy_setopt(handle, CURLOPT_URL, "smtp://127.0.0.1:1"), CURLE_OK);
        QCOMPARE(curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, 1000L), CURLE_OK);
        QCOMPARE(curl_easy_setopt(handle, CURLOPT_READFUNCTION, NoRead), CURLE_OK);
        QCOMPARE(curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, curl_off_t(1) << 40),
                 CURLE_OK);
        // Out of range for a long option: refused, so the value arrived as given.
        QCOMPARE(curl_easy_setopt(handle, CURLOPT_MAXREDIRS, -2L), CURLE_BAD_FUNCTION_ARGUMENT);
        QCOMPARE(curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "nonsense"),
                 CURLE_UNSUPPORTED_PROTOCOL);

        char *url = nullptr;
        QCOMPARE(curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &url), CURLE_OK);
        QCOMPARE(QByteArray(url), QByteArray("smtp://127.0.0.1:1"));
        long code = -1;
        QCOMPARE(curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code), CURLE_OK);
        QCOMPARE(code, 0L);

        curl_slist *list = curl_slist_append(nullptr, "<a@example.org>");
        QVERIFY(list);
        QCOMPARE(QByteArray(list->data), QByteArray("<a@example.org>"));
        curl_slist_free_all(list);
        QCOMPARE(QByteArray(curl_easy_strerror(CURLE_COULDNT_CONNECT)),
                 QByteArray("Couldn't connect to server"));
        curl_easy_cleanup(handle);
    }
};

QTEST_APPLESS_MAIN(TestCurlOnDemand)
#include "test_curlondemand.moc"
