// One start-up to the window shown, in a process of its own, reporting "name value" lines
// to stdout for bench_startup's launcher: the moments in CLOCK_MONOTONIC nanoseconds
// ("entered", "app", "built", "shown"), the peak resident set when shown
// ("peak_at_shown_kib"), whether libcurl and Qt's X11 OpenGL integration were mapped then
// ("libcurl_mapped", "gl_integration_mapped") and the text of each message box answered
// ("box").
#pragma once

#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <memory>

int64_t MonotonicNs();

// Runs atLaunch first, before the application object, as main() may; builds the window
// with build once the application exists, shows it and reports once its first paint is
// over; extra writes lines of its own to the report. Each modal message box is answered
// with its default button once it has been drawn, as a person would press it. 0 on
// success.
int RunStartupCase(char *program, const std::function<std::unique_ptr<QMainWindow>()> &build,
                   const std::function<void()> &extra = {},
                   const std::function<void()> &atLaunch = {});
