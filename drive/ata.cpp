// Placeholder until the pass-through lands.
#include "ata.h"

#include <cerrno>

int needs_lba48(unsigned char, uint64_t, uint32_t) { return 0; }
ata_tf *tf_init(ata_tf *tf, unsigned char, uint64_t, uint32_t) { return tf; }
uint64_t tf_to_lba(const ata_tf *) { return 0; }
int is_dma(unsigned char) { return 0; }
int sg16(int, int, int, ata_tf *, void *, uint32_t, uint32_t) {
    errno = ENOSYS;
    return -1;
}
int do_drive_cmd(int, unsigned char *, uint32_t) {
    errno = ENOSYS;
    return -1;
}
