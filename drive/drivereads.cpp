// Placeholder until the drive reads land.
#include "drivereads.h"

std::unique_ptr<IdentifyData> GetIdentifyData(const char *) { return nullptr; }
std::unique_ptr<SMARTData> GetSMARTData(const char *) { return nullptr; }
std::unique_ptr<SMARTThreshold> GetSMARTThreshold(const char *) { return nullptr; }
std::unique_ptr<IdentifyData> get_identify_data(int) { return nullptr; }
std::unique_ptr<SMARTData> get_SMART_data(int) { return nullptr; }
std::unique_ptr<SMARTThreshold> get_SMART_Threshold(int) { return nullptr; }
QString PrintIdentify(const unsigned char *, int) { return QString(); }
QString PrintIdentify(const unsigned char *, int, int) { return QString(); }
uint64_t GetSMARTValue(const unsigned char *, unsigned char, int, int) { return 0; }
