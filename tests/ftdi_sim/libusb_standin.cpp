// The libusb-1.0 stand-in: a shared library with libusb-1.0's SONAME and ABI
// (Debian's public libusb.h) that shows the simulated chips of usb_bus.h as
// the only devices on the bus. Put its folder first on LD_LIBRARY_PATH and
// every program that uses libusb-1.0, directly or through another library,
// talks to the simulated chips. Its variables are in standin_config.h.
//
// It answers the calls the FTDI clients of our tests import: device lists
// and descriptors, open and close, configuration, interfaces and kernel
// drivers (there are none), control and bulk transfers, synchronous and
// asynchronous. An asynchronous transfer is done when the program handles
// events: all OUT and control transfers waiting first, then the IN transfers,
// as a chip that answers at once would; a callback that submits again is
// served by the next call. A bulk OUT moves as far as the chip has room and
// waits for reads to make room for the rest, up to its timeout (0: 60 s): an
// asynchronous one stays in flight (the later ones to its endpoint wait
// behind it) and ends LIBUSB_TRANSFER_TIMED_OUT, a synchronous one fails with
// LIBUSB_ERROR_TIMEOUT, with the bytes moved, as on a real bus. One lock guards everything, so
// threads may share a context; a synchronous write lets go of it while it
// waits.
#include <libusb-1.0/libusb.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "usb_bus.h"

using morlo::ftdisim::UsbBus;
using morlo::ftdisim::UsbRequest;
using morlo::ftdisim::UsbTransferType;

// Holds the queue of transfers that the event calls serve. Calls with a null context share one
// object of this type, counted in references, while a context made for the caller starts with a
// count of 1.
struct libusb_context {
    int references = 0;
    std::vector<libusb_device *> devices;  // one per chip, made on first listing
    // Transfers submitted but not yet completed. handleEvents swaps this queue out, serves it, and
    // puts unfinished writes back at its front, so order in here is order of service among the
    // writes to an endpoint.
    std::vector<struct TransferBox *> pending;
};

struct libusb_device {
    // The way from a handle to its queue: libusb_submit_transfer appends to the pending list of
    // this context, so the program must handle events on the same one.
    libusb_context *context;
    // The index by which UsbBus knows the chip; it also gives the port number, chip + 1.
    std::size_t chip;
    int references;
};

struct libusb_device_handle {
    libusb_device *device;
    uint32_t claimed;  // bit n: interface n
};

// A transfer with what the stand-in keeps beside it; the public part comes
// last because of its trailing isochronous descriptors.
struct TransferBox {
    // True from submission until just before the callback. While it is set, a second submission
    // gets LIBUSB_ERROR_BUSY; while it is clear, there is nothing to cancel.
    bool pending;
    bool cancelled;
    uint64_t urbId;
    std::size_t outDone;    // the bytes of a bulk OUT the chip took so far
    // Kept as a bare integer, like the other fields, because the box comes from calloc and no
    // constructor runs on it.
    int64_t deadlineTicks;  // steady clock ticks: when a bulk OUT without room times out
    libusb_transfer transfer;
};

namespace {

// Recursive because callbacks run with the lock held and may submit or cancel, and because some
// entry points call others, as libusb_open_device_with_vid_pid does with the list, descriptor and
// open calls.
std::recursive_mutex lock;
libusb_context *defaultContext = nullptr;

// Drops the error text and returns whatever instance gives. libusb_init checks for null; the other
// callers use the pointer unchecked, so they depend on an earlier libusb_init that succeeded.
UsbBus *bus() {
    std::string error;
    return UsbBus::instance(&error);
}

// Still null when the caller passes none and no default context is open, so callers have to test
// the result.
libusb_context *contextOr(libusb_context *context) { return context != nullptr ? context : defaultContext; }

// Steps back from the public struct to the start of the box around it. This is valid just for
// transfers from libusb_alloc_transfer, since a libusb_transfer built elsewhere has no box in
// front of it.
TransferBox *boxOf(libusb_transfer *transfer) {
    return reinterpret_cast<TransferBox *>(reinterpret_cast<char *>(transfer) - offsetof(TransferBox, transfer));
}

bool gone(libusb_device_handle *handle) { return !bus()->present(handle->device->chip); }

// The request of a transfer buffer: a control transfer's setup packet leads its buffer.
UsbRequest requestOf(const libusb_transfer *transfer, uint64_t urbId) {
    UsbRequest request;
    request.urbId = urbId;
    request.endpoint = transfer->endpoint;
    request.length = transfer->length;
    request.data = transfer->buffer;
    if (transfer->type == LIBUSB_TRANSFER_TYPE_CONTROL) {
        request.type = UsbTransferType::Control;
        request.setup = transfer->buffer;
        request.data = transfer->buffer + LIBUSB_CONTROL_SETUP_SIZE;
        // The request counts the data stage alone: a transfer of length 10 has 8 setup bytes and
        // gives length 2. It cannot go negative, as libusb_submit_transfer refuses control
        // transfers shorter than the setup packet.
        request.length = transfer->length - LIBUSB_CONTROL_SETUP_SIZE;
    }
    return request;
}

// The end of a transfer's timeout (0: the longest wait the stand-in allows).
std::chrono::steady_clock::time_point deadlineOf(unsigned int timeoutMs) {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs != 0 ? timeoutMs : 60000);
}

// Turns a byte count or a negative libusb error into the status a callback sees. Zero and positive
// results are COMPLETED; a negative code without a case of its own becomes the general
// TRANSFER_ERROR.
libusb_transfer_status statusOf(int result) {
    switch (result) {
    case LIBUSB_ERROR_TIMEOUT: return LIBUSB_TRANSFER_TIMED_OUT;
    case LIBUSB_ERROR_NO_DEVICE: return LIBUSB_TRANSFER_NO_DEVICE;
    case LIBUSB_ERROR_PIPE: return LIBUSB_TRANSFER_STALL;
    case LIBUSB_ERROR_OVERFLOW: return LIBUSB_TRANSFER_OVERFLOW;
    default: return result < 0 ? LIBUSB_TRANSFER_ERROR : LIBUSB_TRANSFER_COMPLETED;
    }
}

// The direction is the top bit of the endpoint address: 0x02 is OUT, 0x81 is IN. Only transfers
// for which this is true can stay in flight after being served or be held behind another.
bool isBulkOut(const libusb_transfer *transfer) {
    return transfer->type == LIBUSB_TRANSFER_TYPE_BULK && (transfer->endpoint & LIBUSB_ENDPOINT_IN) == 0;
}

// Serves a transfer in flight: false when it stays in flight (a bulk OUT the
// chip had no room for), true when it completed and its callback ran.
bool serve(TransferBox *box) {
    libusb_transfer *transfer = &box->transfer;
    const std::size_t chip = transfer->dev_handle->device->chip;
    const UsbRequest request = requestOf(transfer, box->urbId);
    // Cancellation is looked at before any data moves, so a cancelled transfer passes no more
    // bytes, but still reports those the chip took in earlier rounds.
    if (box->cancelled) {
        box->pending = false;
        bus()->cancelled(chip, request);
        transfer->status = LIBUSB_TRANSFER_CANCELLED;
        transfer->actual_length = static_cast<int>(box->outDone);
    } else {
        int result;
        if (isBulkOut(transfer)) {
            // The bytes already taken are passed along, so each round continues where the last one
            // stopped. With length 600 and 512 taken at first, outDone is 512 and the next offer
            // is for the remaining 88.
            result = bus()->offer(chip, request, box->outDone);
            if (result >= 0) {
                box->outDone += static_cast<std::size_t>(result);
                // The time is compared only after the offer, so a write that is filled up in this
                // very round completes even if its deadline has passed.
                const bool late = std::chrono::steady_clock::now().time_since_epoch().count() >= box->deadlineTicks;
                if (box->outDone == static_cast<std::size_t>(request.length))
                    result = request.length;
                else if (late)
                    result = LIBUSB_ERROR_TIMEOUT;
                else
                    return false;
            }
            // Reached once per write, with the full length or an error. A write that stays in
            // flight has returned above, so the bus is not told of an end that has not come.
            bus()->finish(chip, request, result);
        } else {
            result = bus()->complete(chip, request);
        }
        // Must be cleared before the callback runs, or a callback that submits the same transfer
        // again would get LIBUSB_ERROR_BUSY.
        box->pending = false;
        transfer->status = statusOf(result);
        // For a write that timed out, result is negative and outDone supplies the partial count.
        // For reads and control transfers outDone is still 0, so an error reports 0 bytes.
        transfer->actual_length = result > 0 ? result : static_cast<int>(box->outDone);
        // Turns a short but otherwise good transfer into an error: 10 bytes for a request of 64
        // fails, yet actual_length still says 10. A negative result keeps the status it was given
        // above.
        if ((transfer->flags & LIBUSB_TRANSFER_SHORT_NOT_OK) && result >= 0 && result < request.length)
            transfer->status = LIBUSB_TRANSFER_ERROR;
    }
    // Copied first because the callback may free the transfer, after which its fields can no
    // longer be read.
    const uint8_t flags = transfer->flags;
    if (transfer->callback != nullptr) transfer->callback(transfer);
    if (flags & LIBUSB_TRANSFER_FREE_BUFFER) std::free(transfer->buffer);
    if (flags & LIBUSB_TRANSFER_FREE_TRANSFER) libusb_free_transfer(transfer);
    return true;
}

// Runs one round over the transfers in flight and returns 0 whether or not any of them completed.
// Callbacks run on the calling thread with the lock held. Programs wait by calling again, not by
// blocking in here.
int handleEvents(libusb_context *context, const timeval *timeout, int *completed) {
    std::unique_lock<std::recursive_mutex> guard(lock);
    context = contextOr(context);
    if (context == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
    // The flag is read once, on entry, and not written here: it belongs to the program, whose
    // callback normally sets it. If it is already set, the call returns without serving anything.
    if (completed != nullptr && *completed) return 0;
    if (context->pending.empty()) {
        // Nothing can complete: wait a little of the time given, as for an event that does not come.
        guard.unlock();
        // At most 1 ms, whatever the caller allows: a timeout of 5 s sleeps 1000 µs, one of 200 µs
        // sleeps 200, and zero does not wait. The lock is released first, so that another thread
        // can submit meanwhile.
        const long micros = timeout == nullptr ? 1000
                                               : std::min<long>(1000, timeout->tv_sec * 1000000 + timeout->tv_usec);
        std::this_thread::sleep_for(std::chrono::microseconds(micros));
        return 0;
    }
    std::vector<TransferBox *> batch;
    // Takes the queue away before serving it. A callback that submits appends to the emptied
    // queue, so it neither disturbs the loop over the batch nor extends it without end.
    batch.swap(context->pending);
    // Writes go first so that reads in the same batch can find the replies to them. The type is
    // tested too because a control read also has the IN bit set. Being stable, the partition keeps
    // submission order within both groups: IN a, OUT b, control c becomes b, c, a.
    std::stable_partition(batch.begin(), batch.end(), [](const TransferBox *box) {
        return (box->transfer.endpoint & LIBUSB_ENDPOINT_IN) == 0 || box->transfer.type == LIBUSB_TRANSFER_TYPE_CONTROL;
    });
    // A write still in flight keeps its place, and the writes behind it to its endpoint wait.
    std::vector<TransferBox *> waiting;
    std::vector<unsigned char> heldEndpoints;
    for (TransferBox *box : batch) {
        // Read before serve, because the callback may free the transfer. The box is used again
        // below only if it was held or serve returned false, and in both cases its callback has
        // not run.
        const unsigned char endpoint = box->transfer.endpoint;
        const bool held = isBulkOut(&box->transfer) &&
                          std::find(heldEndpoints.begin(), heldEndpoints.end(), endpoint) != heldEndpoints.end();
        // A held write is not offered at all, since its bytes would overtake those of the write
        // before it. If a write to 0x02 stays in flight, the next one to 0x02 is held, while one
        // to 0x04 is still served.
        if (held || !serve(box)) {
            waiting.push_back(box);
            if (isBulkOut(&box->transfer)) heldEndpoints.push_back(endpoint);
        }
    }
    // Unfinished writes go in front of whatever the callbacks submitted during this round, because
    // they are older and their bytes must reach the endpoint first.
    context->pending.insert(context->pending.begin(), waiting.begin(), waiting.end());
    return 0;
}

// The count starts at 1 for the context's own hold, on top of the references that lists and
// handles take.
libusb_device *newDevice(libusb_context *context, std::size_t chip) { return new libusb_device{context, chip, 1}; }

}  // namespace

extern "C" {

// The bus is tried first, so a failure leaves no context behind. Calls with a null pointer share
// the default context: two of them leave references at 2, and it takes two libusb_exit calls to
// delete it.
int libusb_init(libusb_context **context) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (bus() == nullptr) return LIBUSB_ERROR_OTHER;
    if (context == nullptr) {
        if (defaultContext == nullptr) defaultContext = new libusb_context;
        ++defaultContext->references;
        return 0;
    }
    *context = new libusb_context;
    (*context)->references = 1;
    return 0;
}

void libusb_exit(libusb_context *context) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    libusb_context *target = contextOr(context);
    if (target == nullptr) return;
    // Written on every exit, even while other references keep the context alive.
    bus()->writeStats();
    if (--target->references > 0) return;
    // Deletes the devices whatever their counts say, so no device pointer or handle may be used
    // after the last exit of its context.
    for (libusb_device *device : target->devices) delete device;
    delete target;
    // Lets a later libusb_init with a null pointer make a fresh default context instead of using
    // the deleted one.
    if (target == defaultContext) defaultContext = nullptr;
}

// Makes the device objects once and hands out the same pointers in later lists, so a program can
// compare them between listings. Chips that are not present are left out, but keep their object
// and index.
ssize_t libusb_get_device_list(libusb_context *context, libusb_device ***list) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    context = contextOr(context);
    if (context == nullptr || list == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
    UsbBus *usb = bus();
    if (context->devices.empty())
        for (std::size_t chip = 0; chip < usb->chipCount(); ++chip)
            context->devices.push_back(newDevice(context, chip));
    std::vector<libusb_device *> present;
    for (libusb_device *device : context->devices)
        if (usb->present(device->chip)) present.push_back(libusb_ref_device(device));
    *list = static_cast<libusb_device **>(std::calloc(present.size() + 1, sizeof(libusb_device *)));
    if (*list == nullptr) return LIBUSB_ERROR_NO_MEM;
    std::copy(present.begin(), present.end(), *list);
    return static_cast<ssize_t>(present.size());
}

void libusb_free_device_list(libusb_device **list, int unrefDevices) {
    if (list == nullptr) return;
    // Gives back the references that libusb_get_device_list took. A program that passes 0 keeps
    // them and has to drop them itself.
    if (unrefDevices)
        for (libusb_device **device = list; *device != nullptr; ++device) libusb_unref_device(*device);
    std::free(list);
}

// The devices live as long as their context; the counts are kept for the
// program's sake.
libusb_device *libusb_ref_device(libusb_device *device) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    ++device->references;
    return device;
}

void libusb_unref_device(libusb_device *device) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    // Stops at zero and deletes nothing; libusb_exit does that.
    if (device != nullptr && device->references > 0) --device->references;
}

int libusb_get_device_descriptor(libusb_device *device, libusb_device_descriptor *descriptor) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    const std::vector<uint8_t> bytes = bus()->chip(device->chip).deviceDescriptor();
    // Descriptors are little-endian on the wire: bytes 0x03, 0x04 become 0x0403. Building the
    // value from bytes works on any host and needs no alignment.
    const auto at16 = [&](std::size_t i) { return static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8)); };
    *descriptor = libusb_device_descriptor{bytes[0], bytes[1], at16(2),  bytes[4],  bytes[5],  bytes[6],  bytes[7],
                                           at16(8),  at16(10), at16(12), bytes[14], bytes[15], bytes[16], bytes[17]};
    return 0;
}

// Parses the chip's raw descriptor bytes into libusb's linked structs. There is a single
// configuration, index 0.
int libusb_get_config_descriptor(libusb_device *device, uint8_t index, libusb_config_descriptor **config) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (index != 0) return LIBUSB_ERROR_NOT_FOUND;
    // One block: the configuration first, so that freeing it frees all.
    struct Block {
        libusb_config_descriptor config;
        libusb_interface interfaces[4];
        libusb_interface_descriptor settings[4];
        libusb_endpoint_descriptor endpoints[8];
    };
    const std::vector<uint8_t> bytes = bus()->chip(device->chip).configDescriptor();
    // Byte 4 is bNumInterfaces; it is checked before anything is allocated, as the block has room
    // for four interfaces.
    if (bytes[4] > sizeof Block::interfaces / sizeof(libusb_interface)) return LIBUSB_ERROR_OTHER;
    auto *block = static_cast<Block *>(std::calloc(1, sizeof(Block)));
    if (block == nullptr) return LIBUSB_ERROR_NO_MEM;
    const auto at16 = [&](std::size_t i) { return static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8)); };
    libusb_config_descriptor &c = block->config;
    c = {bytes[0], bytes[1], at16(2), bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], block->interfaces, nullptr, 0};
    std::size_t at = LIBUSB_DT_CONFIG_SIZE;
    for (uint8_t i = 0; i < c.bNumInterfaces; ++i) {
        libusb_interface_descriptor &s = block->settings[i];
        // Each interface owns two endpoint slots, so interface 1 starts at endpoints[2]. The
        // layout relies on no interface having more than two endpoints.
        s = {bytes[at],     bytes[at + 1],
             bytes[at + 2], bytes[at + 3],
             bytes[at + 4], bytes[at + 5],
             bytes[at + 6], bytes[at + 7],
             bytes[at + 8], &block->endpoints[2 * i],
             nullptr,       0};
        // The walk expects each interface descriptor to be followed directly by its endpoints.
        // With two endpoints, the first interface is at 9, its endpoints at 18 and 25, and the
        // next interface at 32.
        at += LIBUSB_DT_INTERFACE_SIZE;
        for (uint8_t e = 0; e < s.bNumEndpoints; ++e, at += LIBUSB_DT_ENDPOINT_SIZE)
            block->endpoints[2 * i + e] = {
                bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3], at16(at + 4), bytes[at + 6], 0, 0, nullptr, 0};
        block->interfaces[i] = {&block->settings[i], 1};
    }
    *config = &block->config;
    return 0;
}

void libusb_free_config_descriptor(libusb_config_descriptor *config) { std::free(config); }

uint8_t libusb_get_bus_number(libusb_device *) { return morlo::ftdisim::BusNumber; }

uint8_t libusb_get_device_address(libusb_device *device) { return bus()->address(device->chip); }

// A path of one hop: every chip hangs directly on the root, chip 0 at port 1. Writes one byte, so
// a buffer without room for it is refused.
int libusb_get_port_numbers(libusb_device *device, uint8_t *ports, int length) {
    if (length < 1) return LIBUSB_ERROR_OVERFLOW;
    ports[0] = static_cast<uint8_t>(device->chip + 1);
    return 1;
}

int libusb_open(libusb_device *device, libusb_device_handle **handle) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    UsbBus *usb = bus();
    if (!usb->present(device->chip)) return LIBUSB_ERROR_NO_DEVICE;
    // Comes after the presence check, so an absent chip reports NO_DEVICE even when opening is
    // denied. No handle is made and no reference taken in either case.
    if (usb->config().denyOpen) {
        errno = EACCES;  // as the device node's open leaves it
        return LIBUSB_ERROR_ACCESS;
    }
    *handle = new libusb_device_handle{libusb_ref_device(device), 0};
    usb->opened(device->chip);
    return 0;
}

// Claims are bits in the handle, so they vanish with it and need no release first. A null handle
// is ignored.
void libusb_close(libusb_device_handle *handle) {
    if (handle == nullptr) return;
    std::lock_guard<std::recursive_mutex> guard(lock);
    libusb_unref_device(handle->device);
    delete handle;
    bus()->writeStats();
}

libusb_device *libusb_get_device(libusb_device_handle *handle) { return handle->device; }

// Opens the first device with matching ids that lets itself be opened: if one fails, handle stays
// null and the search goes on. Null covers both no match and no success.
libusb_device_handle *libusb_open_device_with_vid_pid(libusb_context *context, uint16_t vendorId, uint16_t productId) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    libusb_device **list = nullptr;
    if (libusb_get_device_list(context, &list) < 0) return nullptr;
    libusb_device_handle *handle = nullptr;
    for (libusb_device **device = list; *device != nullptr && handle == nullptr; ++device) {
        libusb_device_descriptor descriptor;
        libusb_get_device_descriptor(*device, &descriptor);
        if (descriptor.idVendor == vendorId && descriptor.idProduct == productId && libusb_open(*device, &handle) != 0)
            handle = nullptr;
    }
    // Dropping the list's references does not touch the opened device's own one, which libusb_open
    // took for the handle.
    libusb_free_device_list(list, 1);
    return handle;
}

int libusb_get_configuration(libusb_device_handle *handle, int *configuration) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (gone(handle)) return LIBUSB_ERROR_NO_DEVICE;
    *configuration = 1;
    return 0;
}

int libusb_set_configuration(libusb_device_handle *handle, int configuration) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (gone(handle)) return LIBUSB_ERROR_NO_DEVICE;
    // Accepts 1, the one configuration, and -1, libusb's value for unconfigured. Nothing is
    // stored, so libusb_get_configuration reports 1 after either.
    return configuration == 1 || configuration == -1 ? 0 : LIBUSB_ERROR_NOT_FOUND;
}

int libusb_claim_interface(libusb_device_handle *handle, int interface) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    UsbBus *usb = bus();
    if (gone(handle)) return LIBUSB_ERROR_NO_DEVICE;
    if (interface < 0 || static_cast<std::size_t>(interface) >= usb->chip(handle->device->chip).interfaceCount())
        return LIBUSB_ERROR_NOT_FOUND;
    if (usb->config().busy) return LIBUSB_ERROR_BUSY;
    // Claiming again is harmless, as the bit is already set. Interfaces 0 and 1 together give
    // claimed == 3. The bits are per handle, so another handle's claims are not seen here.
    handle->claimed |= 1u << interface;
    return 0;
}

int libusb_release_interface(libusb_device_handle *handle, int interface) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (gone(handle)) return LIBUSB_ERROR_NO_DEVICE;
    // The range test must come before the shift, because shifting a 32-bit value by 32 or more is
    // undefined.
    if (interface < 0 || interface > 31 || !(handle->claimed & (1u << interface))) return LIBUSB_ERROR_NOT_FOUND;
    handle->claimed &= ~(1u << interface);
    return 0;
}

int libusb_set_interface_alt_setting(libusb_device_handle *handle, int interface, int setting) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (gone(handle)) return LIBUSB_ERROR_NO_DEVICE;
    // Alternate setting 0 is the only one, and the interface must be claimed through this handle
    // first.
    if (interface < 0 || interface > 31 || !(handle->claimed & (1u << interface)) || setting != 0)
        return LIBUSB_ERROR_NOT_FOUND;
    return 0;
}

// No kernel driver holds the simulated chips.
int libusb_detach_kernel_driver(libusb_device_handle *handle, int) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    return gone(handle) ? LIBUSB_ERROR_NO_DEVICE : LIBUSB_ERROR_NOT_FOUND;
}

// Succeeds without doing anything: with no driver to detach, later claims behave the same either
// way.
int libusb_set_auto_detach_kernel_driver(libusb_device_handle *, int) { return 0; }

// A bus reset: every interface leaves its bit mode and loses its queues.
int libusb_reset_device(libusb_device_handle *handle) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (gone(handle)) return LIBUSB_ERROR_NO_DEVICE;
    morlo::ftdisim::FtdiChip &chip = bus()->chip(handle->device->chip);
    for (std::size_t i = 0; i < chip.interfaceCount(); ++i) {
        morlo::ftdisim::ChipInterface &in = chip.interfaceAt(i);
        in.bitmode = morlo::ftdisim::BitmodeReset;
        in.mpsse.resetMode();
        in.mpsse.replies().clear();
    }
    return 0;
}

int libusb_clear_halt(libusb_device_handle *handle, unsigned char) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    return gone(handle) ? LIBUSB_ERROR_NO_DEVICE : 0;
}

// Packs the arguments into a setup packet and completes the request at once under the lock, so the
// timeout is not used. Returns the bus's result directly: a byte count or a negative error.
int libusb_control_transfer(libusb_device_handle *handle, uint8_t requestType, uint8_t request, uint16_t value,
                            uint16_t index, unsigned char *data, uint16_t length, unsigned int) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    // Wire order is little-endian: a value of 0x0302 is stored as 0x02, 0x03. The array lives on
    // this stack frame, which is long enough because complete runs before the return.
    const uint8_t setup[LIBUSB_CONTROL_SETUP_SIZE] = {requestType,
                                                      request,
                                                      static_cast<uint8_t>(value),
                                                      static_cast<uint8_t>(value >> 8),
                                                      static_cast<uint8_t>(index),
                                                      static_cast<uint8_t>(index >> 8),
                                                      static_cast<uint8_t>(length),
                                                      static_cast<uint8_t>(length >> 8)};
    UsbRequest usb;
    usb.urbId = bus()->nextUrbId();
    usb.type = UsbTransferType::Control;
    usb.endpoint = requestType & LIBUSB_ENDPOINT_IN;
    usb.setup = setup;
    usb.data = data;
    usb.length = length;
    bus()->submit(handle->device->chip, usb);
    return bus()->complete(handle->device->chip, usb);
}

// Submits one request and, for a write, offers it repeatedly until it is taken, fails or times
// out. A read is completed at once with what the bus gives, so the timeout matters for writes
// only.
int libusb_bulk_transfer(libusb_device_handle *handle, unsigned char endpoint, unsigned char *data, int length,
                         int *transferred, unsigned int timeout) {
    std::unique_lock<std::recursive_mutex> guard(lock);
    const std::size_t chip = handle->device->chip;
    UsbRequest usb;
    usb.urbId = bus()->nextUrbId();
    usb.endpoint = endpoint;
    usb.data = data;
    usb.length = length;
    bus()->submit(chip, usb);
    int result = 0;
    std::size_t done = 0;
    if (endpoint & LIBUSB_ENDPOINT_IN) {
        result = bus()->complete(chip, usb);
        done = result > 0 ? static_cast<std::size_t>(result) : 0;
    } else {
        // Wait for room as long as the timeout allows, letting other threads read meanwhile.
        const auto deadline = deadlineOf(timeout);
        for (;;) {
            // At least one offer is made before the clock is read, however short the timeout. A
            // write of length 0 that the bus accepts ends here too, as done already equals length.
            result = bus()->offer(chip, usb, done);
            if (result < 0) break;
            done += static_cast<std::size_t>(result);
            if (done == static_cast<std::size_t>(length)) {
                result = length;
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                result = LIBUSB_ERROR_TIMEOUT;
                break;
            }
            // The lock has to be free during the sleep, or no other thread could read and so make
            // room. It is taken again before the bus is touched.
            guard.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            guard.lock();
        }
        bus()->finish(chip, usb, result);
    }
    // Set on failure as well, so a write that timed out after 512 of 600 bytes reports 512 along
    // with the error.
    if (transferred != nullptr) *transferred = static_cast<int>(done);
    return result < 0 ? result : 0;
}

// Fetches the descriptor by a control transfer and narrows its UTF-16 text to ASCII. Returns the
// number of characters without the closing zero. Index 0 is refused because USB keeps the language
// list there, not text.
int libusb_get_string_descriptor_ascii(libusb_device_handle *handle, uint8_t index, unsigned char *data, int length) {
    if (index == 0 || length <= 0) return LIBUSB_ERROR_INVALID_PARAM;
    unsigned char descriptor[255];
    const int size = libusb_control_transfer(handle, LIBUSB_ENDPOINT_IN, LIBUSB_REQUEST_GET_DESCRIPTOR,
                                             static_cast<uint16_t>((LIBUSB_DT_STRING << 8) | index), 0x0409, descriptor,
                                             sizeof descriptor, 1000);
    if (size < 0) return size;
    // The descriptor's own length may not exceed what arrived; otherwise the loop below would read
    // bytes that were never filled in.
    if (size < 2 || descriptor[1] != LIBUSB_DT_STRING || descriptor[0] > size) return LIBUSB_ERROR_IO;
    int out = 0;
    // Text starts after the two header bytes, two bytes per character. One place in data is kept
    // for the zero: a buffer of 4 gets at most 3 characters. Anything outside ASCII becomes '?'.
    for (int at = 2; at + 1 < descriptor[0] && out < length - 1; at += 2)
        data[out++] = descriptor[at + 1] == 0 && descriptor[at] < 0x80 ? descriptor[at] : '?';
    data[out] = 0;
    return out;
}

libusb_transfer *libusb_alloc_transfer(int isoPackets) {
    if (isoPackets < 0) return nullptr;
    const std::size_t size = sizeof(TransferBox) +
                             static_cast<std::size_t>(isoPackets) * sizeof(libusb_iso_packet_descriptor);
    // Zeroed memory is the valid idle state: not pending, not cancelled, no flags, no callback.
    // The isochronous descriptors fit behind the box, though libusb_submit_transfer refuses such
    // transfers.
    auto *box = static_cast<TransferBox *>(std::calloc(1, size));
    if (box == nullptr) return nullptr;
    box->transfer.num_iso_packets = isoPackets;
    return &box->transfer;
}

void libusb_free_transfer(libusb_transfer *transfer) {
    if (transfer == nullptr) return;
    if (transfer->flags & LIBUSB_TRANSFER_FREE_BUFFER) std::free(transfer->buffer);
    // The heap block begins at the box, not at the public struct, so that is the address to free.
    std::free(boxOf(transfer));
}

// Checks everything before changing the box, so a refused transfer is not queued and its callback
// will not run. An accepted one moves no data through offer or complete until events are handled.
int libusb_submit_transfer(libusb_transfer *transfer) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    TransferBox *box = boxOf(transfer);
    if (box->pending) return LIBUSB_ERROR_BUSY;
    libusb_device_handle *handle = transfer->dev_handle;
    if (handle == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
    if (gone(handle)) return LIBUSB_ERROR_NO_DEVICE;
    if (transfer->type != LIBUSB_TRANSFER_TYPE_BULK && transfer->type != LIBUSB_TRANSFER_TYPE_CONTROL)
        return LIBUSB_ERROR_NOT_SUPPORTED;
    if (transfer->type == LIBUSB_TRANSFER_TYPE_CONTROL &&
        transfer->length < static_cast<int>(LIBUSB_CONTROL_SETUP_SIZE))
        return LIBUSB_ERROR_INVALID_PARAM;
    box->pending = true;
    box->cancelled = false;
    // A transfer may be submitted many times, so progress, deadline and request id start afresh
    // each time; a leftover outDone would skip the first bytes of the next write.
    box->outDone = 0;
    box->deadlineTicks = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             deadlineOf(transfer->timeout).time_since_epoch())
                             .count();
    box->urbId = bus()->nextUrbId();
    bus()->submit(handle->device->chip, requestOf(transfer, box->urbId));
    handle->device->context->pending.push_back(box);
    return 0;
}

// Only marks the transfer; the callback comes from a later event call, with
// LIBUSB_TRANSFER_CANCELLED. The buffer and transfer must stay valid until then. A second cancel
// gets LIBUSB_ERROR_NOT_FOUND.
int libusb_cancel_transfer(libusb_transfer *transfer) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    TransferBox *box = boxOf(transfer);
    if (!box->pending || box->cancelled) return LIBUSB_ERROR_NOT_FOUND;
    box->cancelled = true;
    return 0;
}

int libusb_handle_events_timeout_completed(libusb_context *context, struct timeval *timeout, int *completed) {
    return handleEvents(context, timeout, completed);
}

int libusb_handle_events_timeout(libusb_context *context, struct timeval *timeout) {
    return handleEvents(context, timeout, nullptr);
}

int libusb_handle_events_completed(libusb_context *context, int *completed) {
    // Without a timeout, handleEvents waits about 1 ms when idle and returns 0, so the caller has
    // to loop on its completed flag.
    return handleEvents(context, nullptr, completed);
}

// One switch serves errors and transfer statuses, as errors are negative and statuses positive.
// They meet only at 0, hence the double name there.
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

// Knows error codes only: a positive transfer status falls to the default, as LIBUSB_ERROR_OTHER
// does. The strings are literals and must not be freed.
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
