// libcurl, loaded when the first mail is sent rather than with the program: only the
// test mail uses it, and it pulls in some 5 MiB of libraries. The functions the mail
// calls are defined here under libcurl's own names and hand each call to the library's
// own. When the library cannot be loaded, curl_easy_init gives no handle, which the mail
// reports as such, and the rest are never reached with a handle.
#define CURL_DISABLE_TYPECHECK  // the checks' macros would rename the definitions below
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>

namespace {

struct Curl {
    CURL *(*easyInit)() = nullptr;
    void (*easyCleanup)(CURL *) = nullptr;
    CURLcode (*easySetopt)(CURL *, CURLoption, ...) = nullptr;
    CURLcode (*easyGetinfo)(CURL *, CURLINFO, ...) = nullptr;
    CURLcode (*easyPerform)(CURL *) = nullptr;
    const char *(*easyStrerror)(CURLcode) = nullptr;
    curl_slist *(*slistAppend)(curl_slist *, const char *) = nullptr;
    void (*slistFreeAll)(curl_slist *) = nullptr;
    bool loaded = false;
};

template <typename F>
bool Bind(void *library, const char *name, F *function) {
    *function = reinterpret_cast<F>(::dlsym(library, name));
    return *function != nullptr;
}

Curl Load() {
    Curl curl;
    // By its soname, from the system's library directories; kept loaded once loaded.
    void *library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "cannot load libcurl: %s\n", ::dlerror());
        return curl;
    }
    curl.loaded = Bind(library, "curl_easy_init", &curl.easyInit) &&
                  Bind(library, "curl_easy_cleanup", &curl.easyCleanup) &&
                  Bind(library, "curl_easy_setopt", &curl.easySetopt) &&
                  Bind(library, "curl_easy_getinfo", &curl.easyGetinfo) &&
                  Bind(library, "curl_easy_perform", &curl.easyPerform) &&
                  Bind(library, "curl_easy_strerror", &curl.easyStrerror) &&
                  Bind(library, "curl_slist_append", &curl.slistAppend) &&
                  Bind(library, "curl_slist_free_all", &curl.slistFreeAll);
    if (!curl.loaded) std::fprintf(stderr, "libcurl lacks a function the mail needs\n");
    return curl;
}

const Curl &Library() {
    static const Curl curl = Load();
    return curl;
}

}  // namespace

extern "C" {

CURL *curl_easy_init() { return Library().loaded ? Library().easyInit() : nullptr; }

void curl_easy_cleanup(CURL *handle) {
    if (Library().loaded) Library().easyCleanup(handle);
}

// libcurl's own signatures end their named parameters with an enum, which va_start takes
// as the int it is promoted to: its underlying type is int.
#ifdef __clang__
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif

// libcurl takes one value after the option, of the type its number range names.
CURLcode curl_easy_setopt(CURL *handle, CURLoption option, ...) {
    if (!Library().loaded) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    CURLcode result;
    // curl_off_t is long on some targets only, so the long and offset branches stay apart.
    // NOLINTNEXTLINE(bugprone-branch-clone)
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        result = Library().easySetopt(handle, option, va_arg(args, long));
    } else if (option >= CURLOPTTYPE_FUNCTIONPOINT && option < CURLOPTTYPE_OFF_T) {
        using Function = void (*)();
        result = Library().easySetopt(handle, option, va_arg(args, Function));
    } else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) {
        result = Library().easySetopt(handle, option, va_arg(args, curl_off_t));
    } else {  // object pointers and blobs
        result = Library().easySetopt(handle, option, va_arg(args, void *));
    }
    va_end(args);
    return result;
}

// Every kind of information is written through a pointer.
CURLcode curl_easy_getinfo(CURL *handle, CURLINFO info, ...) {
    if (!Library().loaded) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, info);
    void *out = va_arg(args, void *);
    va_end(args);
    return Library().easyGetinfo(handle, info, out);
}

#ifdef __clang__
#pragma clang diagnostic pop
#endif

CURLcode curl_easy_perform(CURL *handle) {
    return Library().loaded ? Library().easyPerform(handle) : CURLE_FAILED_INIT;
}

const char *curl_easy_strerror(CURLcode code) {
    return Library().loaded ? Library().easyStrerror(code) : "libcurl not loaded";
}

curl_slist *curl_slist_append(curl_slist *list, const char *text) {
    return Library().loaded ? Library().slistAppend(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist *list) {
    if (Library().loaded) Library().slistFreeAll(list);
}

}  // extern "C"
