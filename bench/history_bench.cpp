// The chart's first fold of a year of minute rows, beside a floor: reading the same file
// and counting its line feeds. Target: ReadHealthData within two times the floor. The
// same over a history of half a gigabyte, with the peak resident memory of the process
// after the chart's read: it must not grow with the file. A repaint of that history
// unchanged, which must not read it again; and the first fold of an 8 GiB history that
// is nearly all hole, which must not read the hole.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "healthrules.h"
#include "painterwidget.h"
#include "plainfile.h"

namespace {

constexpr int kYearOfMinutes = 365 * 24 * 60;  // 525,600 rows

struct YearHistory {
    QTemporaryDir dir;
    QString path;
    qint64 bytes = 0;

    YearHistory() : path(dir.filePath("year_Health.csv")) {
        QByteArray content = kHistoryHeader;
        content.reserve(kYearOfMinutes * 32);
        const QDateTime start(QDate(2023, 1, 1), QTime(0, 0), Qt::UTC);  // no zone look-ups
        for (int minute = 0; minute < kYearOfMinutes; ++minute) {
            const uint64_t erase = 120 + uint64_t(minute) / 600;
            const double health = 100.0 - double(erase) / kRatedEraseCycles * 100.0;
            content += HistoryRow(start.addSecs(60 * qint64(minute)), HealthNumberText(health),
                                  QString::number(erase));
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) std::abort();
        bytes = content.size();
    }
};

const YearHistory &History() {
    static const YearHistory history;
    return history;
}

// About 512 MiB of minute rows, some 31 years, written as it is made: the benchmark
// process never holds the file.
struct LargeHistory {
    static constexpr qint64 kTargetBytes = qint64(512) << 20;
    QTemporaryDir dir;
    QString path;
    qint64 bytes = 0;

    LargeHistory() : path(dir.filePath("large_Health.csv")) {
        std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
        if (!file) std::abort();
        bytes = std::fputs(kHistoryHeader, file) >= 0 ? qint64(std::strlen(kHistoryHeader)) : 0;
        char row[64];
        for (QDate day(1990, 1, 1); bytes < kTargetBytes; day = day.addDays(1)) {
            for (int minute = 0; minute < 24 * 60; ++minute) {
                const int n = std::snprintf(row, sizeof row, "%04d,%02d,%02d,%02d:%02d,%.6g,%d\n",
                                            day.year(), day.month(), day.day(), minute / 60,
                                            minute % 60, 100.0 - day.year() % 100, minute);
                if (std::fwrite(row, 1, size_t(n), file) != size_t(n)) std::abort();
                bytes += n;
            }
        }
        if (std::fclose(file) != 0) std::abort();
    }
};

const LargeHistory &Large() {
    static const LargeHistory history;
    return history;
}

// 8 GiB: a row, a hole, a row.
struct SparseHistory {
    static constexpr qint64 kBytes = qint64(8) << 30;
    QTemporaryDir dir;
    QString path;

    SparseHistory() : path(dir.filePath("sparse_Health.csv")) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(kHistoryHeader) < 0 ||
            file.write("2021,03,25,12:00,90,0\n") < 0 || !file.resize(kBytes) ||
            !file.seek(kBytes) || file.write("\n2021,03,26,12:00,80,0\n") < 0)
            std::abort();
    }
};

// A chart of its own: its first fold of the file, as after a row was added.
int FirstFold(const QString &path, QComboBox *combo) {
    PainterWidget chart(nullptr);
    chart.DisplayByCombo = combo;
    chart.HealthCsvPath = path;
    chart.ReadHealthData();
    return chart.PointCount;
}

double PeakMiB() {
    struct rusage usage;
    return ::getrusage(RUSAGE_SELF, &usage) == 0 ? double(usage.ru_maxrss) / 1024.0 : 0.0;
}

// Runs first, before the year's history is made in memory: the peak it reports is the
// process's own and the chart's, with the file read many times its size.
void BM_ReadHealthData_Large(benchmark::State &state) {
    const LargeHistory &history = Large();
    QComboBox combo;
    combo.addItem("Day");
    const double before = PeakMiB();
    int points = 0;
    for (auto _ : state) benchmark::DoNotOptimize(points = FirstFold(history.path, &combo));
    if (points != 7) state.SkipWithError("wrong fold");
    state.SetBytesProcessed(state.iterations() * history.bytes);
    state.counters["file_MiB"] = double(history.bytes) / (1 << 20);
    state.counters["peak_rss_MiB"] = PeakMiB();
    state.counters["rss_growth_MiB"] = PeakMiB() - before;
}
BENCHMARK(BM_ReadHealthData_Large)->Unit(benchmark::kMillisecond)->Iterations(3);

long CountLines(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    static char buffer[1 << 16];
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    long lines = 0;
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        lines += std::count(buffer, buffer + n, '\n');
    ::close(fd);
    return lines;
}

void BM_ReadFloor_Large(benchmark::State &state) {
    const LargeHistory &history = Large();
    for (auto _ : state) benchmark::DoNotOptimize(CountLines(history.path));
    state.SetBytesProcessed(state.iterations() * history.bytes);
}
BENCHMARK(BM_ReadFloor_Large)->Unit(benchmark::kMillisecond)->Iterations(3);

// The page's repaint of the same half gigabyte, recording on, the file unchanged since
// the repaint before.
void BM_RepaintUnchanged_Large(benchmark::State &state) {
    const LargeHistory &history = Large();
    QCheckBox recording;
    recording.setChecked(true);
    QComboBox combo;
    combo.addItem("Day");
    PainterWidget chart(nullptr);
    chart.RecordingBox = &recording;
    chart.DisplayByCombo = &combo;
    chart.PageHealthCsvPath = &history.path;
    chart.setFixedSize(634, 236);  // as the health page makes it
    QImage image(chart.size(), QImage::Format_RGB32);
    chart.render(&image);
    for (auto _ : state) chart.render(&image);
    if (chart.PointCount != 7) state.SkipWithError("wrong fold");
    state.counters["file_MiB"] = double(history.bytes) / (1 << 20);
}
BENCHMARK(BM_RepaintUnchanged_Large)->Unit(benchmark::kMicrosecond);

void BM_FirstFold_Sparse8GiB(benchmark::State &state) {
    static const SparseHistory history;
    QComboBox combo;
    combo.addItem("Day");
    int points = 0;
    for (auto _ : state) benchmark::DoNotOptimize(points = FirstFold(history.path, &combo));
    if (points != 2) state.SkipWithError("wrong fold");
}
BENCHMARK(BM_FirstFold_Sparse8GiB)->Unit(benchmark::kMillisecond);

// Arg: DisplayByCombo index, 0 "Day", 1 "Month", 2 "Year".
void BM_ReadHealthData(benchmark::State &state) {
    const YearHistory &history = History();
    QComboBox combo;
    combo.addItems({"Day", "Month", "Year"});
    combo.setCurrentIndex(int(state.range(0)));
    int points = 0;
    for (auto _ : state) benchmark::DoNotOptimize(points = FirstFold(history.path, &combo));
    if (points != (state.range(0) == 2 ? 1 : 7)) state.SkipWithError("wrong fold");
    state.SetBytesProcessed(state.iterations() * history.bytes);
}
BENCHMARK(BM_ReadHealthData)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ReadFloor(benchmark::State &state) {
    const YearHistory &history = History();
    for (auto _ : state) benchmark::DoNotOptimize(CountLines(history.path));
    state.SetBytesProcessed(state.iterations() * history.bytes);
}
BENCHMARK(BM_ReadFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
