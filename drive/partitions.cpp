/*
 * Probes a drive node with libblkid for its partition table and sums the space of the partitions
 * mounted from it. Each partition's node is found by appending its number to the drive path.
 */
#include "partitions.h"

#include <blkid/blkid.h>

#include "devices.h"

PartitionScan ScanPartitions(const char *path) {
    PartitionScan scan;
    blkid_probe probe = blkid_new_probe_from_filename(path);
    if (!probe) return scan;
    scan.opened = true;
    if (blkid_partlist list = blkid_probe_get_partitions(probe)) {
        scan.hasTable = true;
        scan.count = blkid_partlist_numof_partitions(list);
    }
    // The count is read before the probe is freed, since the partition list belongs to the probe.
    blkid_free_probe(probe);
    return scan;
}

QString PartitionPath(const QString &drivePath, int i) {
    return drivePath + QString::number(i);
}

uint64_t MountedFreeCapacity(const char *path) {
    const PartitionScan scan = ScanPartitions(path);
    if (!scan.hasTable || scan.count < 1) return 0;

    const QString drive = QString::fromLocal8Bit(path);
    uint64_t totalSum = 0, usedSum = 0;
    for (int i = 1; i <= scan.count; ++i) {
        uint64_t available = 0, used = 0, total = 0;
        GetSpace(PartitionPath(drive, i).toLocal8Bit().constData(), &available, &used, &total);
        if (total == 0) continue;  // not mounted
        totalSum += total;
        usedSum += used;
    }
    // With two mounted partitions of 100 and 50 KiB that use 40 and 10, this gives 150 - 50 = 100.
    return totalSum - usedSum;
}
