/*
 * Writes USB events to a pcap file as fixed binary headers followed by the captured bytes. open()
 * puts the file header in place and must succeed before record() has any effect; record() then
 * appends one packet per event.
 */
#include "usbmon_capture.h"

#include <sys/time.h>

#include <cstring>

namespace morlo::ftdisim {
namespace {

constexpr uint32_t PcapMagic = 0xA1B2C3D4;
constexpr uint32_t LinkTypeUsbLinuxMmapped = 220;
constexpr uint32_t SnapLength = 0x40000;

#pragma pack(push, 1)
// These structs are written straight from memory, so field order and packing are the file format.
// Values go out in host byte order, which a reader recognises from the magic.
struct PcapFileHeader {
    uint32_t magic;
    uint16_t versionMajor, versionMinor;
    int32_t thisZone;
    uint32_t sigFigs, snapLength, linkType;
};
struct PcapRecordHeader {
    uint32_t seconds, microseconds, capturedLength, originalLength;
};
// The kernel's struct usbmon_packet with the memory-mapped interface's tail.
struct UsbmonHeader {
    uint64_t id;
    uint8_t type, transferType, endpoint, device;
    uint16_t bus;
    char setupFlag, dataFlag;
    int64_t seconds;
    int32_t microseconds;
    int32_t status;
    uint32_t length, capturedLength;
    uint8_t setup[8];
    int32_t interval, startFrame;
    uint32_t transferFlags, isoDescriptors;
};
#pragma pack(pop)
static_assert(sizeof(UsbmonHeader) == 64, "usbmon header is 64 bytes");

}  // namespace

UsbmonCapture::~UsbmonCapture() {
    if (file_ != nullptr) std::fclose(file_);
}

bool UsbmonCapture::open(const std::string &path) {
    // Reopening closes the previous capture first. If the new file cannot be created, file_ is
    // left null and record() does nothing.
    if (file_ != nullptr) std::fclose(file_);
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) return false;
    const PcapFileHeader header = {PcapMagic, 2, 4, 0, 0, SnapLength, LinkTypeUsbLinuxMmapped};
    std::fwrite(&header, sizeof header, 1, file_);
    std::fflush(file_);
    return true;
}

void UsbmonCapture::record(const UsbmonEvent &event) {
    if (file_ == nullptr) return;
    timeval now{};
    gettimeofday(&now, nullptr);
    UsbmonHeader usb{};
    usb.id = event.urbId;
    usb.type = static_cast<uint8_t>(event.kind);
    usb.transferType = static_cast<uint8_t>(event.type);
    usb.endpoint = event.endpoint;
    usb.device = event.device;
    usb.bus = event.bus;
    // Zero means the setup bytes are present; '-' marks them absent, and the zero-initialised
    // field is left as it is.
    usb.setupFlag = event.setup != nullptr ? 0 : '-';
    // Data present (0), or the direction it would have had ('<' in, '>' out).
    usb.dataFlag = event.dataLength != 0 ? 0 : ((event.endpoint & 0x80) ? '<' : '>');
    usb.seconds = now.tv_sec;
    usb.microseconds = static_cast<int32_t>(now.tv_usec);
    usb.status = event.status;
    usb.length = event.length;
    usb.capturedLength = event.dataLength;
    if (event.setup != nullptr) std::memcpy(usb.setup, event.setup, sizeof usb.setup);
    // Both lengths cover the 64-byte header plus the data, so an event with 2 data bytes gives 66.
    // They must equal what is written after this record header, or a reader would look for the
    // next record at the wrong offset.
    const PcapRecordHeader record = {static_cast<uint32_t>(now.tv_sec), static_cast<uint32_t>(now.tv_usec),
                                     static_cast<uint32_t>(sizeof usb + event.dataLength),
                                     static_cast<uint32_t>(sizeof usb + event.dataLength)};
    std::fwrite(&record, sizeof record, 1, file_);
    std::fwrite(&usb, sizeof usb, 1, file_);
    if (event.dataLength != 0) std::fwrite(event.data, 1, event.dataLength, file_);
    std::fflush(file_);
}

}  // namespace morlo::ftdisim
