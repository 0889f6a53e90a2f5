// sg16's judging of a completion and what do_drive_cmd and the drive reads make of it,
// with the kernel played by this file's ioctl hook from the fuzzer's input.
#include <scsi/sg.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "ata.h"
#include "completion.h"
#include "drivereads.h"
#include "fuzzinput.h"
#include "sysio.h"

namespace {

using fuzz_sg::Completion;

FuzzInput *gInput = nullptr;
Completion gLast;  // the completion that answered the latest ioctl

// Each ioctl consumes one fixed-size record in this order: flags, errno pick, status, two-byte
// host, two-byte driver, the sense bytes and the fill byte. An exhausted input gives all zeros.
Completion ReadCompletion(FuzzInput &in) {
    Completion c;
    c.flags = in.byte();
    c.errnoPick = in.byte();
    c.status = in.byte();
    c.host = in.word();
    c.driver = in.word();
    in.bytes(c.sense, sizeof c.sense);
    c.fill = in.byte();
    return c;
}

// The pick byte is taken modulo the table size, so every byte names a listed errno. With a
// four-entry table, a pick of 6 gives entry 2. The -1 return matches a failing ioctl.
int Fail(const Completion &c) {
    constexpr int n = int(sizeof fuzz_sg::kErrnos / sizeof fuzz_sg::kErrnos[0]);
    errno = fuzz_sg::kErrnos[c.errnoPick % n];
    return -1;
}

// What a careful kernel checks of a request, and where it writes its answer: everything
// the request claims as its own is touched, so a buffer shorter than claimed is caught.
int AnswerSgIo(sg_io_hdr_t *io, const Completion &c) {
    // The request must be a 16-byte CDB with opcode 0x85, ATA PASS-THROUGH(16), and a sense buffer
    // of exactly kSenseBytes.
    FUZZ_CHECK(io->interface_id == 'S');
    FUZZ_CHECK(io->cmd_len == 16 && io->cmdp && io->cmdp[0] == 0x85);
    FUZZ_CHECK(io->mx_sb_len == ata::kSenseBytes && io->sbp);
    FUZZ_CHECK(io->timeout > 0);
    const bool none = io->dxfer_direction == SG_DXFER_NONE;
    FUZZ_CHECK(none || io->dxfer_direction == SG_DXFER_FROM_DEV ||
               io->dxfer_direction == SG_DXFER_TO_DEV);
    // A direction of none must come with both a zero length and a null pointer, and any other
    // direction with neither.
    FUZZ_CHECK(none == (io->dxfer_len == 0));
    FUZZ_CHECK(none == (io->dxferp == nullptr));
    // A failure returns before any buffer is touched, as a rejected ioctl would.
    if (c.flags & fuzz_sg::kIoctlFails) return Fail(c);

    auto *area = static_cast<unsigned char *>(io->dxferp);
    if (io->dxfer_direction == SG_DXFER_FROM_DEV) {
        // The whole claimed length is written, so a data buffer shorter than dxfer_len trips the
        // sanitizer.
        std::memset(area, c.fill, io->dxfer_len);
    } else if (io->dxfer_direction == SG_DXFER_TO_DEV) {
        // Every byte of an outgoing buffer is read for the same reason. The sum itself is
        // discarded.
        unsigned sum = 0;
        for (unsigned i = 0; i < io->dxfer_len; ++i) sum += area[i];
        (void)sum;
    }
    std::memcpy(io->sbp, c.sense, io->mx_sb_len);
    // The full sense length is reported as written, so the caller judges the whole fuzzed sense
    // buffer.
    io->sb_len_wr = io->mx_sb_len;
    io->status = c.status;
    io->host_status = c.host;
    io->driver_status = c.driver;
    return 0;
}

int AnswerDriveCmd(unsigned char *args, const Completion &c) {
    if (c.flags & fuzz_sg::kIoctlFails) return Fail(c);
    // args[3] is the sector count. 512 bytes per sector are filled after the four-byte header,
    // then the status and two sense bytes go into args[0..2].
    const unsigned sectors = args[3];
    std::memset(args + 4, c.fill, 512u * sectors);
    args[0] = c.status;
    args[1] = c.sense[0];
    args[2] = c.sense[1];
    return 0;
}

int Hook(int, unsigned long request, void *arg) {
    // Every ioctl consumes a new completion, whatever its request. Any request other than SG_IO
    // must be the drive-command one.
    gLast = ReadCompletion(*gInput);
    if (request == ata::kSgIo) return AnswerSgIo(static_cast<sg_io_hdr_t *>(arg), gLast);
    FUZZ_CHECK(request == ata::kHdioDriveCmd);
    return AnswerDriveCmd(static_cast<unsigned char *>(arg), gLast);
}

// A completion that sg16 may call done.
bool Acceptable(const Completion &c) {
    if (c.flags & fuzz_sg::kIoctlFails) return false;
    if (c.status != 0x00 && c.status != 0x02) return false;
    if (c.host != 0) return false;
    if (c.driver == 0) return true;
    if (c.driver != 0x08) return false;
    // Besides plain success, the completion must carry descriptor-format sense (0x72) whose first
    // descriptor, at byte 8, has type 0x09 and length at least 0x0C. Byte 7, the additional
    // length, must be at least 14 so the descriptor fits: 8 + 14 = 22 bytes.
    return c.sense[0] == 0x72 && c.sense[7] >= 14 && c.sense[8] == 0x09 && c.sense[9] >= 0x0C;
}

void CallSg16(FuzzInput &in) {
    const int rw = in.byte() & 1;
    const int dma = in.byte() & 1;
    ata_tf tf;
    in.bytes(&tf, sizeof tf);
    const uint32_t length = in.word() % (fuzz_sg::kMaxData + 1);
    std::vector<unsigned char> area(length);
    errno = 0;
    // A zero length passes a null buffer, which AnswerSgIo requires for a request with no
    // transfer.
    const int rc = sg16(-1, rw, dma, &tf, length ? area.data() : nullptr, length, 0);
    FUZZ_CHECK(rc == 0 || rc == -1);
    if (rc == -1) FUZZ_CHECK(errno != 0);
    // sg16 succeeds exactly when the completion of its latest ioctl is acceptable.
    FUZZ_CHECK((rc == 0) == Acceptable(gLast));
}

void CallDriveCmd(FuzzInput &in) {
    unsigned char header[4];
    in.bytes(header, sizeof header);
    header[3] %= fuzz_sg::kMaxSectors + 1;
    // The buffer is exactly as long as AnswerDriveCmd writes. For example, 2 sectors give 4 + 1024
    // = 1028 bytes.
    std::vector<unsigned char> args(4 + 512u * header[3]);
    std::memcpy(args.data(), header, sizeof header);
    errno = 0;
    const int rc = do_drive_cmd(-1, args.data(), 0);
    FUZZ_CHECK(rc == 0 || rc == -1);
    if (rc == -1) FUZZ_CHECK(errno != 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The hook is installed once, so every drive read in the process reaches Hook instead of a
    // kernel.
    drive_io::SetIoctlHook(Hook);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput in(data, size);
    gInput = &in;
    switch (in.byte() % fuzz_sg::kEntries) {
        case fuzz_sg::kSg16:
            CallSg16(in);
            break;
        case fuzz_sg::kDriveCmd:
            CallDriveCmd(in);
            break;
        case fuzz_sg::kIdentify:
            // The fd -1 never reaches a kernel, because the hook answers in its place.
            get_identify_data(-1);
            break;
        case fuzz_sg::kSmartData:
            get_SMART_data(-1);
            break;
        case fuzz_sg::kSmartThresholds:
            get_SMART_Threshold(-1);
            break;
    }
    // Cleared so that no ioctl outside a run reads a finished input.
    gInput = nullptr;
    return 0;
}
