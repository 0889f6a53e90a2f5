// Reading a fuzzer's input as a fixed layout: fields in order, zeros past the end, so that
// every input, however short, means something and seeds can be written field by field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

class FuzzInput {
public:
    FuzzInput(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    // n bytes into out; the part past the input's end is zeroed.
    void bytes(void *out, size_t n) {
        const size_t have = pos_ < size_ ? (size_ - pos_ < n ? size_ - pos_ : n) : 0;
        if (have) std::memcpy(out, data_ + pos_, have);
        std::memset(static_cast<unsigned char *>(out) + have, 0, n - have);
        pos_ += n;
    }
    uint8_t byte() {
        uint8_t b;
        bytes(&b, 1);
        return b;
    }
    uint16_t word() {
        const uint16_t low = byte();
        return static_cast<uint16_t>(low | byte() << 8);
    }
    int32_t int32() {
        uint32_t v = word();
        v |= uint32_t(word()) << 16;
        int32_t out;
        std::memcpy(&out, &v, sizeof out);
        return out;
    }
    // The rest of the input, unconsumed.
    const uint8_t *rest() const { return pos_ < size_ ? data_ + pos_ : data_ + size_; }
    size_t restSize() const { return pos_ < size_ ? size_ - pos_ : 0; }

private:
    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
};

// A property of the code under test failed: crash, so that the fuzzer keeps the input.
#define FUZZ_CHECK(cond)                                         \
    do {                                                         \
        if (!(cond)) FuzzCheckFailed(#cond, __FILE__, __LINE__); \
    } while (0)

// The sanitizers' report channel, which stays open when libFuzzer closes stderr
// (-close_fd_mask); absent from a build without sanitizers.
extern "C" void __sanitizer_report_error_summary(const char *summary) __attribute__((weak));

[[noreturn]] inline void FuzzCheckFailed(const char *what, const char *file, int line) {
    char message[512];
    std::snprintf(message, sizeof message, "%s:%d: check failed: %s", file, line, what);
    std::fprintf(stderr, "%s\n", message);
    if (__sanitizer_report_error_summary) __sanitizer_report_error_summary(message);
    std::abort();
}
