#include "healthrecoder.h"

HealthRecoder::HealthRecoder() = default;

HealthRecoder::~HealthRecoder() {
    if (isRunning()) {
        RequestStop();
        wait();
    }
}

void HealthRecoder::SetSettings(const RecorderSettings &) {}

void HealthRecoder::AlertClosed() {}

void HealthRecoder::RequestStop() {
    StopRequested = true;
}

void HealthRecoder::run() {}
