// The chart's read of a year of minute rows, beside a floor: reading the same file and
// counting its line feeds. Target: ReadHealthData within three times the floor.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

#include "healthrules.h"
#include "painterwidget.h"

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

// Arg: DisplayByCombo index, 0 "Day", 1 "Month", 2 "Year".
void BM_ReadHealthData(benchmark::State &state) {
    const YearHistory &history = History();
    QComboBox combo;
    combo.addItems({"Day", "Month", "Year"});
    combo.setCurrentIndex(int(state.range(0)));
    PainterWidget chart(nullptr);
    chart.DisplayByCombo = &combo;
    chart.HealthCsvPath = history.path;
    for (auto _ : state) {
        chart.ReadHealthData();
        benchmark::DoNotOptimize(chart.PointCount);
    }
    if (chart.PointCount != (state.range(0) == 2 ? 1 : 7)) state.SkipWithError("wrong fold");
    state.SetBytesProcessed(state.iterations() * history.bytes);
}
BENCHMARK(BM_ReadHealthData)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ReadFloor(benchmark::State &state) {
    const YearHistory &history = History();
    const QByteArray name = QFile::encodeName(history.path);
    static char buffer[1 << 16];
    for (auto _ : state) {
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        long lines = 0;
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            lines += std::count(buffer, buffer + n, '\n');
        ::close(fd);
        benchmark::DoNotOptimize(lines);
    }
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
