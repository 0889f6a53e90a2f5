// bench_startup's floor: a bare 800 x 600 QMainWindow shown, in a program that links Qt
// Widgets alone.
#include <QMainWindow>

#include "startupcase.h"

int main(int, char **argv) {
    return RunStartupCase(argv[0], [] {
        auto window = std::make_unique<QMainWindow>();
        window->resize(800, 600);
        return window;
    });
}
