// Partition tables as libblkid reads them, and the free space of a drive's
// mounted partitions.
#pragma once

#include <QString>
#include <cstdint>

struct PartitionScan {
    bool opened = false;    // libblkid could open the node
    bool hasTable = false;  // it found a partition table
    int count = 0;          // partitions in that table
};
PartitionScan ScanPartitions(const char *path);

// Node of partition i of a drive: the drive path followed by i ("/dev/sda", 2 -> "/dev/sda2").
QString PartitionPath(const QString &drivePath, int i);

// Total minus used KiB, summed over the partitions that are mounted; 0 when nothing
// is known (no node, no partition table, no partitions). Safe on any thread.
uint64_t MountedFreeCapacity(const char *path);
