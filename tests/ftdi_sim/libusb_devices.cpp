// The libusb stand-in's devices, descriptors, handles and error names (libusb_standin.h).
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "libusb_standin.h"

using morlo::ftdisim::UsbBus;
using namespace morlo::ftdisim::standin;

namespace morlo::ftdisim::standin {

// Recursive because entry points call each other while holding it: libusb_get_device_list takes
// references through libusb_ref_device, which locks again. Being a local static, it is constructed
// on first use, whatever the order of static initialisation.
std::recursive_mutex &lock() {
    static std::recursive_mutex mutex;
    return mutex;
}

// Returns a reference to the pointer, so libusb_init and libusb_exit can replace it; both do so
// under lock().
libusb_context *&defaultContext() {
    static libusb_context *context = nullptr;
    return context;
}

}  // namespace morlo::ftdisim::standin

namespace {

// The count starts at 1 for the context's own list; each reference handed out comes on top.
libusb_device *newDevice(libusb_context *context, std::size_t chip) { return new libusb_device{context, chip, 1}; }

}  // namespace

extern "C" {

int libusb_init(libusb_context **context) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    // Without a bus there is nothing to simulate, and no context is created.
    if (bus() == nullptr) return LIBUSB_ERROR_OTHER;
    if (context == nullptr) {
        // Callers passing null share one context: the first call creates it, later ones only raise
        // its count, and each needs its own libusb_exit.
        if (defaultContext() == nullptr) defaultContext() = new libusb_context;
        ++defaultContext()->references;
        return 0;
    }
    *context = new libusb_context;
    (*context)->references = 1;
    return 0;
}

void libusb_exit(libusb_context *context) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    libusb_context *target = contextOr(context);
    if (target == nullptr) return;
    // Statistics are written on every exit that finds a context, not just the one that frees it.
    bus()->writeStats();
    if (--target->references > 0) return;
    // Devices go with the context whatever their counts say, so no device pointer may be used
    // after the last exit.
    for (libusb_device *device : target->devices) delete device;
    delete target;
    // Cleared so that a later init with null builds a fresh context.
    if (target == defaultContext()) defaultContext() = nullptr;
}

ssize_t libusb_get_device_list(libusb_context *context, libusb_device ***list) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    context = contextOr(context);
    if (context == nullptr || list == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
    UsbBus *usb = bus();
    // Device objects are made once per context, for every chip whether present or not, and reused
    // by later listings. A chip therefore keeps the same libusb_device pointer, and presence is
    // decided anew below at each call.
    if (context->devices.empty())
        for (std::size_t chip = 0; chip < usb->chipCount(); ++chip)
            context->devices.push_back(newDevice(context, chip));
    std::vector<libusb_device *> present;
    for (libusb_device *device : context->devices)
        if (usb->present(device->chip)) present.push_back(libusb_ref_device(device));
    *list = static_cast<libusb_device **>(std::calloc(present.size() + 1, sizeof(libusb_device *)));
    if (*list == nullptr) return LIBUSB_ERROR_NO_MEM;
    // The block was allocated one slot longer than needed and zeroed, so a null follows the last
    // device. libusb_free_device_list and the search by IDs stop at that null; an empty bus gives
    // a list holding only the null.
    std::copy(present.begin(), present.end(), *list);
    return static_cast<ssize_t>(present.size());
}

void libusb_free_device_list(libusb_device **list, int unrefDevices) {
    if (list == nullptr) return;
    // References are dropped before the array is freed, since the walk reads it. With zero they
    // stay with the caller, who must release each device later.
    if (unrefDevices)
        for (libusb_device **device = list; *device != nullptr; ++device) libusb_unref_device(*device);
    std::free(list);
}

// The devices live as long as their context; the counts are kept for the
// program's sake.
libusb_device *libusb_ref_device(libusb_device *device) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    ++device->references;
    return device;
}

void libusb_unref_device(libusb_device *device) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    // The count stops at 0 and reaching it deletes nothing; a null device is ignored.
    if (device != nullptr && device->references > 0) --device->references;
}

// Decodes the same bytes the chip sends on endpoint 0, so both routes to the descriptor agree. It
// needs neither an open handle nor a present chip.
int libusb_get_device_descriptor(libusb_device *device, libusb_device_descriptor *descriptor) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    const std::vector<uint8_t> bytes = bus()->chip(device->chip).deviceDescriptor();
    // Joins two bytes, low one first: 0x10, 0x60 gives 0x6010. It undoes put16 of the chip.
    const auto at16 = [&](std::size_t i) { return static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8)); };
    *descriptor = libusb_device_descriptor{bytes[0], bytes[1], at16(2),  bytes[4],  bytes[5],  bytes[6],  bytes[7],
                                           at16(8),  at16(10), at16(12), bytes[14], bytes[15], bytes[16], bytes[17]};
    return 0;
}

int libusb_get_config_descriptor(libusb_device *device, uint8_t index, libusb_config_descriptor **config) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    // The chips have a single configuration, number 0 here, though its configuration value is 1.
    if (index != 0) return LIBUSB_ERROR_NOT_FOUND;
    // One block: the configuration first, so that freeing it frees all.
    struct Block {
        libusb_config_descriptor config;
        libusb_interface interfaces[4];
        libusb_interface_descriptor settings[4];
        libusb_endpoint_descriptor endpoints[8];
    };
    const std::vector<uint8_t> bytes = bus()->chip(device->chip).configDescriptor();
    // Byte 4 is the interface count. The block has fixed arrays for four interfaces with two
    // endpoints each, which an FT4232H fills exactly, so a larger count is refused before anything
    // is written.
    if (bytes[4] > sizeof Block::interfaces / sizeof(libusb_interface)) return LIBUSB_ERROR_OTHER;
    auto *block = static_cast<Block *>(std::calloc(1, sizeof(Block)));
    if (block == nullptr) return LIBUSB_ERROR_NO_MEM;
    const auto at16 = [&](std::size_t i) { return static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8)); };
    libusb_config_descriptor &c = block->config;
    // The interface pointer leads into the same block, so the result must not be copied and kept
    // after the original is freed.
    c = {bytes[0], bytes[1], at16(2), bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], block->interfaces, nullptr, 0};
    // Walks the raw bytes in step with the structures. For an FT2232H, interface A starts at 9,
    // its endpoints at 18 and 25, and interface B at 32.
    std::size_t at = LIBUSB_DT_CONFIG_SIZE;
    for (uint8_t i = 0; i < c.bNumInterfaces; ++i) {
        libusb_interface_descriptor &s = block->settings[i];
        // Each interface owns two neighbouring endpoint slots: interface 1 starts at slot 2.
        s = {bytes[at],     bytes[at + 1],
             bytes[at + 2], bytes[at + 3],
             bytes[at + 4], bytes[at + 5],
             bytes[at + 6], bytes[at + 7],
             bytes[at + 8], &block->endpoints[2 * i],
             nullptr,       0};
        at += LIBUSB_DT_INTERFACE_SIZE;
        for (uint8_t e = 0; e < s.bNumEndpoints; ++e, at += LIBUSB_DT_ENDPOINT_SIZE)
            block->endpoints[2 * i + e] = {
                bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3], at16(at + 4), bytes[at + 6], 0, 0, nullptr, 0};
        // One alternate setting per interface, which is why only setting 0 can be selected later.
        block->interfaces[i] = {&block->settings[i], 1};
    }
    *config = &block->config;
    return 0;
}

// The configuration is the first member of its block, so its address is the one calloc returned
// and one free releases everything. Null is allowed.
void libusb_free_config_descriptor(libusb_config_descriptor *config) { std::free(config); }

uint8_t libusb_get_bus_number(libusb_device *) { return morlo::ftdisim::BusNumber; }

uint8_t libusb_get_device_address(libusb_device *device) { return bus()->address(device->chip); }

int libusb_get_port_numbers(libusb_device *device, uint8_t *ports, int length) {
    if (length < 1) return LIBUSB_ERROR_OVERFLOW;
    // A path of one port: each chip sits directly on the bus, and chip 0 is at port 1 because USB
    // ports count from 1.
    ports[0] = static_cast<uint8_t>(device->chip + 1);
    return 1;
}

int libusb_open(libusb_device *device, libusb_device_handle **handle) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    UsbBus *usb = bus();
    // Presence is tested before permission, so an absent chip reports NO_DEVICE even when opening
    // is denied. On either failure *handle is left untouched.
    if (!usb->present(device->chip)) return LIBUSB_ERROR_NO_DEVICE;
    if (usb->config().denyOpen) {
        errno = EACCES;  // as the device node's open leaves it
        return LIBUSB_ERROR_ACCESS;
    }
    *handle = new libusb_device_handle{libusb_ref_device(device), 0};
    // Reached only on success; the handle holds a device reference and starts with no interface
    // claimed.
    usb->opened(device->chip);
    return 0;
}

void libusb_close(libusb_device_handle *handle) {
    if (handle == nullptr) return;
    std::lock_guard<std::recursive_mutex> guard(lock());
    // Gives back the reference libusb_open took, and has to precede the delete because it reads
    // the handle. The device object itself stays with its context.
    libusb_unref_device(handle->device);
    delete handle;
    bus()->writeStats();
}

libusb_device *libusb_get_device(libusb_device_handle *handle) { return handle->device; }

libusb_device_handle *libusb_open_device_with_vid_pid(libusb_context *context, uint16_t vendorId, uint16_t productId) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    libusb_device **list = nullptr;
    if (libusb_get_device_list(context, &list) < 0) return nullptr;
    libusb_device_handle *handle = nullptr;
    // Takes the first matching device that opens. When a match fails to open, handle stays null
    // and the search goes on with the next one.
    for (libusb_device **device = list; *device != nullptr && handle == nullptr; ++device) {
        libusb_device_descriptor descriptor;
        libusb_get_device_descriptor(*device, &descriptor);
        if (descriptor.idVendor == vendorId && descriptor.idProduct == productId && libusb_open(*device, &handle) != 0)
            handle = nullptr;
    }
    // Drops the list's references only; an opened device keeps the one its handle took.
    libusb_free_device_list(list, 1);
    return handle;
}

int libusb_get_configuration(libusb_device_handle *handle, int *configuration) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    if (gone(handle)) return LIBUSB_ERROR_NO_DEVICE;
    *configuration = 1;
    return 0;
}

int libusb_set_configuration(libusb_device_handle *handle, int configuration) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    if (gone(handle)) return LIBUSB_ERROR_NO_DEVICE;
    // Accepts the value 1 and libusb's -1 for unconfigured, but records neither:
    // libusb_get_configuration goes on answering 1.
    return configuration == 1 || configuration == -1 ? 0 : LIBUSB_ERROR_NOT_FOUND;
}

int libusb_claim_interface(libusb_device_handle *handle, int interface) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    UsbBus *usb = bus();
    if (gone(handle)) return LIBUSB_ERROR_NO_DEVICE;
    // An unknown interface is reported as not found even on a busy bus, and the range check keeps
    // the shift below within the mask.
    if (interface < 0 || static_cast<std::size_t>(interface) >= usb->chip(handle->device->chip).interfaceCount())
        return LIBUSB_ERROR_NOT_FOUND;
    if (usb->config().busy) return LIBUSB_ERROR_BUSY;
    // One bit per interface: claiming interface 1 sets bit 1, value 2. Claiming again through the
    // same handle succeeds and changes nothing.
    handle->claimed |= 1u << interface;
    return 0;
}

int libusb_release_interface(libusb_device_handle *handle, int interface) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    if (gone(handle)) return LIBUSB_ERROR_NO_DEVICE;
    // The range is tested first because shifting a 32-bit value by a negative count or by 32 or
    // more is undefined. Releasing what this handle did not claim is an error.
    if (interface < 0 || interface > 31 || !(handle->claimed & (1u << interface))) return LIBUSB_ERROR_NOT_FOUND;
    handle->claimed &= ~(1u << interface);
    return 0;
}

int libusb_set_interface_alt_setting(libusb_device_handle *handle, int interface, int setting) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    if (gone(handle)) return LIBUSB_ERROR_NO_DEVICE;
    if (interface < 0 || interface > 31 || !(handle->claimed & (1u << interface)) || setting != 0)
        return LIBUSB_ERROR_NOT_FOUND;
    return 0;
}

// No kernel driver holds the simulated chips.
int libusb_detach_kernel_driver(libusb_device_handle *handle, int) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    // NOT_FOUND is how libusb says that no kernel driver was attached, so callers usually treat it
    // as harmless.
    return gone(handle) ? LIBUSB_ERROR_NO_DEVICE : LIBUSB_ERROR_NOT_FOUND;
}

int libusb_set_auto_detach_kernel_driver(libusb_device_handle *, int) { return 0; }

// A bus reset: every interface leaves its bit mode and loses its queues.
int libusb_reset_device(libusb_device_handle *handle) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    if (gone(handle)) return LIBUSB_ERROR_NO_DEVICE;
    morlo::ftdisim::FtdiChip &chip = bus()->chip(handle->device->chip);
    // Covers all interfaces, not just those claimed by this handle. Claims, the latency timer and
    // the stored bitmask survive.
    for (std::size_t i = 0; i < chip.interfaceCount(); ++i) {
        morlo::ftdisim::ChipInterface &in = chip.interfaceAt(i);
        in.bitmode = morlo::ftdisim::BitmodeReset;
        in.mpsse.resetMode();
        in.mpsse.replies().clear();
    }
    return 0;
}

int libusb_clear_halt(libusb_device_handle *handle, unsigned char) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    // No halt state is kept, so there is nothing to clear and any endpoint number is accepted.
    return gone(handle) ? LIBUSB_ERROR_NO_DEVICE : 0;
}

int libusb_get_string_descriptor_ascii(libusb_device_handle *handle, uint8_t index, unsigned char *data, int length) {
    if (index == 0 || length <= 0) return LIBUSB_ERROR_INVALID_PARAM;
    // 255 bytes is the most a descriptor's one-byte length can state.
    unsigned char descriptor[255];
    // Goes through the public control transfer, so the string takes the path a program's own
    // request would. 0x0409 is the language the chip lists under index 0.
    const int size = libusb_control_transfer(handle, LIBUSB_ENDPOINT_IN, LIBUSB_REQUEST_GET_DESCRIPTOR,
                                             static_cast<uint16_t>((LIBUSB_DT_STRING << 8) | index), 0x0409, descriptor,
                                             sizeof descriptor, 1000);
    if (size < 0) return size;
    // A descriptor that claims more bytes than arrived is refused, so the loop below never reads
    // past the received data.
    if (size < 2 || descriptor[1] != LIBUSB_DT_STRING || descriptor[0] > size) return LIBUSB_ERROR_IO;
    int out = 0;
    // Takes one UTF-16 unit per step and turns anything outside ASCII into '?'. One byte is kept
    // for the terminator: "FTDI" with length 4 yields "FTD" and returns 3.
    for (int at = 2; at + 1 < descriptor[0] && out < length - 1; at += 2)
        data[out++] = descriptor[at + 1] == 0 && descriptor[at] < 0x80 ? descriptor[at] : '?';
    data[out] = 0;
    return out;
}

// One switch can serve both enumerations because errors are negative and transfer statuses
// positive; they meet only at 0, hence the double name there.
const char *libusb_error_name(int code) {
    switch (code) {
    case LIBUSB_SUCCESS: return "LIBUSB_SUCCESS / LIBUSB_TRANSFER_COMPLETED";
    case LIBUSB_ERROR_IO: return "LIBUSB_ERROR_IO";
    case LIBUSB_ERROR_INVALID_PARAM: return "LIBUSB_ERROR_INVALID_PARAM";
    case LIBUSB_ERROR_ACCESS: return "LIBUSB_ERROR_ACCESS";
    case LIBUSB_ERROR_NO_DEVICE: return "LIBUSB_ERROR_NO_DEVICE";
    case LIBUSB_ERROR_NOT_FOUND: return "LIBUSB_ERROR_NOT_FOUND";
    case LIBUSB_ERROR_BUSY: return "LIBUSB_ERROR_BUSY";
    case LIBUSB_ERROR_TIMEOUT: return "LIBUSB_ERROR_TIMEOUT";
    case LIBUSB_ERROR_OVERFLOW: return "LIBUSB_ERROR_OVERFLOW";
    case LIBUSB_ERROR_PIPE: return "LIBUSB_ERROR_PIPE";
    case LIBUSB_ERROR_INTERRUPTED: return "LIBUSB_ERROR_INTERRUPTED";
    case LIBUSB_ERROR_NO_MEM: return "LIBUSB_ERROR_NO_MEM";
    case LIBUSB_ERROR_NOT_SUPPORTED: return "LIBUSB_ERROR_NOT_SUPPORTED";
    case LIBUSB_ERROR_OTHER: return "LIBUSB_ERROR_OTHER";
    case LIBUSB_TRANSFER_ERROR: return "LIBUSB_TRANSFER_ERROR";
    case LIBUSB_TRANSFER_TIMED_OUT: return "LIBUSB_TRANSFER_TIMED_OUT";
    case LIBUSB_TRANSFER_CANCELLED: return "LIBUSB_TRANSFER_CANCELLED";
    case LIBUSB_TRANSFER_STALL: return "LIBUSB_TRANSFER_STALL";
    case LIBUSB_TRANSFER_NO_DEVICE: return "LIBUSB_TRANSFER_NO_DEVICE";
    case LIBUSB_TRANSFER_OVERFLOW: return "LIBUSB_TRANSFER_OVERFLOW";
    default: return "**UNKNOWN**";
    }
}

// Knows error codes only: LIBUSB_ERROR_OTHER, the positive transfer statuses and unknown values
// all end in the default text.
const char *libusb_strerror(int code) {
    switch (code) {
    case LIBUSB_SUCCESS: return "Success";
    case LIBUSB_ERROR_IO: return "Input/Output Error";
    case LIBUSB_ERROR_INVALID_PARAM: return "Invalid parameter";
    case LIBUSB_ERROR_ACCESS: return "Access denied (insufficient permissions)";
    case LIBUSB_ERROR_NO_DEVICE: return "No such device (it may have been disconnected)";
    case LIBUSB_ERROR_NOT_FOUND: return "Entity not found";
    case LIBUSB_ERROR_BUSY: return "Resource busy";
    case LIBUSB_ERROR_TIMEOUT: return "Operation timed out";
    case LIBUSB_ERROR_OVERFLOW: return "Overflow";
    case LIBUSB_ERROR_PIPE: return "Pipe error";
    case LIBUSB_ERROR_INTERRUPTED: return "System call interrupted (perhaps due to signal)";
    case LIBUSB_ERROR_NO_MEM: return "Insufficient memory";
    case LIBUSB_ERROR_NOT_SUPPORTED: return "Operation not supported or unimplemented on this platform";
    default: return "Other error";
    }
}

}  // extern "C"
