// The locale's text codec for one scope of a test.
#pragma once

#include <QTextCodec>

// Sets the locale's codec and puts the one before back when the scope ends, also when a
// failed check returns from the test function in between: the codec is process-wide, and
// the tests after it must not run in it.
class LocaleCodecScope {
public:
    explicit LocaleCodecScope(const char *name) : saved_(QTextCodec::codecForLocale()) {
        QTextCodec::setCodecForLocale(QTextCodec::codecForName(name));
    }
    ~LocaleCodecScope() { QTextCodec::setCodecForLocale(saved_); }
    LocaleCodecScope(const LocaleCodecScope &) = delete;
    LocaleCodecScope &operator=(const LocaleCodecScope &) = delete;

private:
    QTextCodec *const saved_;
};
